/*
 * Most of these pass their arguments straight to the Linux call and leave errno as it set it, so a
 * test can derive and replace any one of them. A few do more. listsName scans a folder for an
 * exact spelling, and folderPath reads the descriptor's link under /proc. Other helpers use the
 * mount table and sysfs to find the block device behind a file system number, both for its count
 * of sectors written and for whether it is a fixed disk. No call keeps state between calls.
 */
#include "linux/LinuxSyscalls.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

int LinuxSyscalls::openAt(int dirFd, const char *path, int flags, mode_t mode)
{
    return ::openat(dirFd, path, flags, mode);
}

int LinuxSyscalls::openBeneath(int dirFd, const char *path, int flags, unsigned long long resolve)
{
#ifdef SYS_openat2
    // Zeroed, so the mode and any field not set here are 0; the struct's size goes with it so the
    // kernel knows which fields it holds.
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
    // Built without the call's number, this fails just as a kernel without openat2 would, so
    // callers need only one way to handle it.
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
    // Zeroed, and the target offset equals the source's, so the cloned range lands where it lay in
    // the source.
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
    // copy_file_range takes no flags yet; 0 is the only value it accepts.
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

ssize_t LinuxSyscalls::getAttribute(int fd, const char *name, void *value, size_t size)
{
    return ::fgetxattr(fd, name, value, size);
}

int LinuxSyscalls::setAttribute(int fd, const char *name, const void *value, size_t size)
{
    return ::fsetxattr(fd, name, value, size, 0);
}

int LinuxSyscalls::setTimes(int fd, const struct timespec times[2])
{
    return ::futimens(fd, times);
}

struct timespec LinuxSyscalls::wallClock()
{
    // Zeroed, so the time is 0 should clock_gettime leave it unset.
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
    // A fresh descriptor for the same folder, so that readdir gets its own position and closedir
    // closes only this one, never dirFd.
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    DIR *folder = ::fdopendir(fd);
    if (!folder) {
        // close may change errno; the fdopendir error is the one reported.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    int found = 0;
    // readdir returns null both at the end and on failure; only a cleared errno tells the two
    // apart.
    errno = 0;
    while (const dirent *entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, name) == 0) {
            found = 1;
            break;
        }
    }
    const int error = errno;
    ::closedir(folder);
    // A match found before a read error still counts; the error matters only when nothing was
    // found.
    if (found == 0 && error != 0) {
        errno = error;
        return -1;
    }
    return found;
}

ssize_t LinuxSyscalls::folderPath(int fd, char *buffer, size_t size)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink neither ends the text with a null nor says when it cut it short; the caller goes by
    // the returned length.
    const ssize_t length = ::readlink(link, buffer, size);
    // A length that fills the whole buffer may be a cut path, so it is refused rather than
    // returned.
    if (length >= 0 && size_t(length) >= size) {
        errno = ENAMETOOLONG; // cut short
        return -1;
    }
    return length;
}

int LinuxSyscalls::syncFileSystem(int fd)
{
    return ::syncfs(fd);
}

namespace {

// A small system file read in one call into a buffer of our own: stdio would allocate.
bool readSmallFile(const char *path, char *text, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t n;
    do {
        // One read of at most size - 1 bytes, leaving room for the terminator; a longer file is
        // cut to that, and EINTR is retried.
        n = ::read(fd, text, size - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    // An empty file counts as unreadable, as does a read error.
    if (n <= 0)
        return false;
    text[n] = '\0';
    return true;
}

// A path as the mount table writes it, with "\040" for a space and the like, made whole in place.
void unescapeMountPath(char *path)
{
    char *out = path;
    for (const char *in = path; *in; ++out) {
        // Only a backslash and three octal digits with the first 0 to 3, so the byte fits: "\040"
        // gives 0*64 + 4*8 + 0 = 32, a space. Writing in place is sound since out never passes in.
        if (in[0] == '\\' && in[1] >= '0' && in[1] <= '3' && in[2] >= '0' && in[2] <= '7' &&
            in[3] >= '0' && in[3] <= '7') {
            *out = char((in[1] - '0') * 64 + (in[2] - '0') * 8 + (in[3] - '0'));
            in += 4;
        } else {
            *out = *in++;
        }
    }
    *out = '\0';
}

// The mount source of the file system numbered `device`, from the mount table, when it is a
// block device: btrfs and FUSE file systems number themselves, not after their device. btrfs
// numbers each subvolume apart from the number in the table, so there the files of a mount are
// known by its mount point's number.
bool mountSourceDevice(dev_t device, dev_t &source)
{
    FILE *table = std::fopen("/proc/self/mountinfo", "re");
    if (!table)
        return false;
    char *line = nullptr;
    size_t capacity = 0;
    bool found = false;
    while (!found && ::getline(&line, &capacity, table) > 0) {
        // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
        unsigned major = 0, minor = 0;
        char mountPoint[512];
        // Fields: mount id, parent id, major:minor, root, mount point; %s stops at whitespace,
        // which is why the table escapes spaces.
        if (std::sscanf(line, "%*d %*d %u:%u %*s %511s", &major, &minor, mountPoint) != 3)
            continue;
        // A varying number of optional fields comes before " - ", so the type and mount source are
        // read after it.
        const char *rest = std::strstr(line, " - ");
        char type[64], mountSource[512];
        if (!rest || std::sscanf(rest, " - %63s %511s", type, mountSource) != 2)
            continue;
        bool same = makedev(major, minor) == device;
        if (!same && std::strcmp(type, "btrfs") == 0) {
            unescapeMountPath(mountPoint);
            struct stat at;
            // For btrfs the table's number is not the subvolume's, so the mount point is stat'ed
            // and its number compared.
            same = ::stat(mountPoint, &at) == 0 && at.st_dev == device;
        }
        if (!same)
            continue;
        unescapeMountPath(mountSource);
        struct stat st;
        // Only an absolute path to a block device counts; st_rdev is the device it names, not the
        // one holding the node.
        if (mountSource[0] == '/' && ::stat(mountSource, &st) == 0 && S_ISBLK(st.st_mode)) {
            source = st.st_rdev;
            found = true;
        }
    }
    std::free(line);
    std::fclose(table);
    return found;
}

long long sectorsWrittenBy(dev_t device)
{
    char path[64];
    std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/stat", major(device), minor(device));
    char text[512];
    if (!readSmallFile(path, text, sizeof text))
        return -1;
    // reads, merged reads, sectors read, ms reading, writes, merged writes, sectors written, …
    unsigned long long fields[7];
    // The seventh field of the device's stat file is sectors written; fewer than seven fields
    // means an unknown layout.
    if (std::sscanf(text, "%llu %llu %llu %llu %llu %llu %llu", &fields[0], &fields[1], &fields[2],
                    &fields[3], &fields[4], &fields[5], &fields[6]) != 7)
        return -1;
    return (long long)fields[6];
}

} // namespace

namespace {

std::string blockDevicePath(dev_t device)
{
    char path[64];
    std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u", major(device), minor(device));
    return path;
}

// A block device's sysfs folder names the way to it: ".../usb2/2-1/.../block/sdb",
// ".../ata1/host0/.../block/sda", ".../nvme/nvme0/nvme0n1", ".../virtio1/block/vda", and
// "/sys/devices/virtual/block/loop0" for a device of the kernel's own making.
bool fixedBlockDevice(const std::string &sysPath, int depth)
{
    char resolved[PATH_MAX];
    // realpath turns the /sys/dev/block link into the /sys/devices path that names the transport;
    // the depth bound ends long chains of slaves.
    if (depth > 4 || !::realpath(sysPath.c_str(), resolved))
        return false;
    std::string path = resolved;
    struct stat st;
    // A partition's folder sits inside its disk's, and the disk's folder has the removable flag
    // and the transport.
    if (::stat((path + "/partition").c_str(), &st) == 0)
        path.erase(path.rfind('/')); // a partition's disk holds it
    // Device-mapper and RAID devices are made of others, each of which must be fixed.
    if (DIR *slaves = ::opendir((path + "/slaves").c_str())) {
        bool any = false;
        bool all = true;
        while (const dirent *entry = ::readdir(slaves)) {
            if (entry->d_name[0] == '.')
                continue;
            any = true;
            // Every member must be fixed. An empty slaves folder sets no member, so the device is
            // judged by its own path.
            all = all && fixedBlockDevice(path + "/slaves/" + entry->d_name, depth + 1);
        }
        ::closedir(slaves);
        if (any)
            return all;
    }
    char removable[16];
    // An unreadable flag counts as removable, as does any value but 0.
    if (!readSmallFile((path + "/removable").c_str(), removable, sizeof removable) ||
        removable[0] != '0')
        return false;
    // Carried transports are looked for first, so a path naming both, as a USB bridge to a SATA
    // disk may, is taken as carried.
    for (const char *carried : {"/usb", "/mmc", "/memstick", "/firewire"}) {
        if (path.find(carried) != std::string::npos)
            return false;
    }
    for (const char *fixed : {"/ata", "/nvme", "/virtio", "/end_device-", "/sas_"}) {
        if (path.find(fixed) != std::string::npos)
            return true;
    }
    // Anything else, such as a loop device under /sys/devices/virtual, counts as not fixed.
    return false;
}

} // namespace

bool LinuxSyscalls::isFixedDisk(dev_t device)
{
    struct stat st;
    // A device with its own sysfs entry is judged directly; btrfs and FUSE numbers have none and
    // go through the mount table.
    if (::stat(blockDevicePath(device).c_str(), &st) == 0)
        return fixedBlockDevice(blockDevicePath(device), 0);
    dev_t source = 0;
    return mountSourceDevice(device, source) && fixedBlockDevice(blockDevicePath(source), 0);
}

int LinuxSyscalls::dropCachedPages(int fd)
{
    // posix_fadvise returns its error rather than setting errno, so it is moved into errno like
    // the others; a length of 0 means up to the file's end.
    const int error = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

long long LinuxSyscalls::deviceSectorsWritten(dev_t device)
{
    // Looked up afresh each time, a few times a second at most: a device number may name another
    // file system once a stick is pulled out and another one put in.
    if (const long long sectors = sectorsWrittenBy(device); sectors >= 0)
        return sectors;
    dev_t source = 0;
    // The same fallback as isFixedDisk, for file systems numbered apart from their device.
    return mountSourceDevice(device, source) ? sectorsWrittenBy(source) : -1;
}

long long LinuxSyscalls::openFileLimit(long long wanted)
{
    struct rlimit limit;
    // 0 when the limit cannot even be read.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const auto asked = rlim_t(wanted);
    // Raised only when the soft limit is finite, below what is wanted, and the hard limit leaves
    // room above it.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < asked &&
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > limit.rlim_cur)) {
        struct rlimit raised = limit;
        // With a soft limit of 1024, a hard limit of 4096 and 10000 wanted, the limit becomes
        // 4096; with no hard limit it becomes 10000.
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? asked : std::min(asked, limit.rlim_max);
        // When setrlimit fails, the limit as it was is returned.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? -1 : (long long)limit.rlim_cur;
}
