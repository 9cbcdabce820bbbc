#include "linux/LinuxSyscalls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#include <unistd.h>

int LinuxSyscalls::openAt(int dirFd, const char *path, int flags, mode_t mode)
{
    return ::openat(dirFd, path, flags, mode);
}

int LinuxSyscalls::openBeneath(int dirFd, const char *path, int flags, unsigned long long resolve)
{
#ifdef SYS_openat2
    struct open_how how
    {
    };
    how.flags = unsigned(flags);
    how.resolve = resolve;
    return int(::syscall(SYS_openat2, dirFd, path, &how, sizeof how));
#else
    (void)dirFd;
    (void)path;
    (void)flags;
    (void)resolve;
    errno = ENOSYS;
    return -1;
#endif
}

int LinuxSyscalls::closeFd(int fd)
{
    return ::close(fd);
}

int LinuxSyscalls::statFd(int fd, struct stat *st)
{
    return ::fstat(fd, st);
}

int LinuxSyscalls::statAt(int dirFd, const char *path, struct stat *st, int flags)
{
    return ::fstatat(dirFd, path, st, flags);
}

int LinuxSyscalls::statFileSystem(int fd, struct statfs *st)
{
    return ::fstatfs(fd, st);
}

int LinuxSyscalls::mayWriteAt(int dirFd, const char *name)
{
    return ::faccessat(dirFd, name, W_OK, AT_EACCESS);
}

int LinuxSyscalls::makeDirAt(int dirFd, const char *name, mode_t mode)
{
    return ::mkdirat(dirFd, name, mode);
}

int LinuxSyscalls::linkAt(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    return ::linkat(fromDir, from, toDir, to, flags);
}

int LinuxSyscalls::renameAt(int fromDir, const char *from, int toDir, const char *to,
                            unsigned int flags)
{
    return ::renameat2(fromDir, from, toDir, to, flags);
}

int LinuxSyscalls::unlinkAt(int dirFd, const char *name)
{
    return ::unlinkat(dirFd, name, 0);
}

int LinuxSyscalls::cloneRange(int targetFd, int sourceFd, off_t offset, off_t length)
{
    struct file_clone_range range
    {
    };
    range.src_fd = sourceFd;
    range.src_offset = __u64(offset);
    range.src_length = __u64(length);
    range.dest_offset = __u64(offset);
    return ::ioctl(targetFd, FICLONERANGE, &range);
}

ssize_t LinuxSyscalls::copyRange(int sourceFd, off_t *sourceOffset, int targetFd,
                                 off_t *targetOffset, size_t length)
{
    return ::copy_file_range(sourceFd, sourceOffset, targetFd, targetOffset, length, 0);
}

ssize_t LinuxSyscalls::sendFile(int targetFd, int sourceFd, off_t *sourceOffset, size_t length)
{
    return ::sendfile(targetFd, sourceFd, sourceOffset, length);
}

ssize_t LinuxSyscalls::readAt(int fd, void *buffer, size_t length, off_t offset)
{
    return ::pread(fd, buffer, length, offset);
}

ssize_t LinuxSyscalls::readFd(int fd, void *buffer, size_t length)
{
    return ::read(fd, buffer, length);
}

ssize_t LinuxSyscalls::writeAt(int fd, const void *buffer, size_t length, off_t offset)
{
    return ::pwrite(fd, buffer, length, offset);
}

off_t LinuxSyscalls::seekFd(int fd, off_t offset, int whence)
{
    return ::lseek(fd, offset, whence);
}

int LinuxSyscalls::truncateFd(int fd, off_t length)
{
    return ::ftruncate(fd, length);
}

int LinuxSyscalls::changeMode(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

int LinuxSyscalls::setTimes(int fd, const struct timespec times[2])
{
    return ::futimens(fd, times);
}

struct timespec LinuxSyscalls::wallClock()
{
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

int LinuxSyscalls::dataSync(int fd)
{
    return ::fdatasync(fd);
}

int LinuxSyscalls::listsName(int dirFd, const char *name)
{
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    DIR *folder = ::fdopendir(fd);
    if (!folder) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    int found = 0;
    errno = 0;
    while (const dirent *entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, name) == 0) {
            found = 1;
            break;
        }
    }
    const int error = errno;
    ::closedir(folder);
    if (found == 0 && error != 0) {
        errno = error;
        return -1;
    }
    return found;
}

int LinuxSyscalls::syncFileSystem(int fd)
{
    return ::syncfs(fd);
}

long long LinuxSyscalls::unwrittenBytes()
{
    // Read in one call into a buffer of our own: the file is small, and stdio would allocate.
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    long long total = 0;
    int found = 0;
    for (const char *key : {"\nDirty:", "\nWriteback:"}) {
        const char *line = std::strstr(text, key);
        if (!line)
            continue;
        total += std::strtoll(line + std::strlen(key), nullptr, 10) * 1024; // given in kB
        ++found;
    }
    return found == 2 ? total : -1;
}
