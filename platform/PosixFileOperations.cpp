#include "platform/PosixFileOperations.h"

#include "engine/PathSeparator.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <unistd.h>

int PosixSyscalls::openPath(const char *path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

int PosixSyscalls::closeFd(int fd)
{
    return ::close(fd);
}

int PosixSyscalls::statFd(int fd, struct stat *st)
{
    return ::fstat(fd, st);
}

int PosixSyscalls::statPath(const char *path, struct stat *st)
{
    return ::stat(path, st);
}

int PosixSyscalls::mayWrite(const char *path)
{
    return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS);
}

int PosixSyscalls::makeDir(const char *path, mode_t mode)
{
    return ::mkdir(path, mode);
}

int PosixSyscalls::renamePath(const char *from, const char *to)
{
    return ::rename(from, to);
}

int PosixSyscalls::exchangePaths(const char *first, const char *second)
{
    return ::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
}

int PosixSyscalls::unlinkPath(const char *path)
{
    return ::unlink(path);
}

int PosixSyscalls::cloneFile(int targetFd, int sourceFd)
{
    return ::ioctl(targetFd, FICLONE, sourceFd);
}

ssize_t PosixSyscalls::copyRange(int sourceFd, off_t *sourceOffset, int targetFd, size_t length)
{
    return ::copy_file_range(sourceFd, sourceOffset, targetFd, nullptr, length, 0);
}

ssize_t PosixSyscalls::sendFile(int targetFd, int sourceFd, off_t *sourceOffset, size_t length)
{
    return ::sendfile(targetFd, sourceFd, sourceOffset, length);
}

ssize_t PosixSyscalls::readAt(int fd, void *buffer, size_t length, off_t offset)
{
    return ::pread(fd, buffer, length, offset);
}

ssize_t PosixSyscalls::writeSome(int fd, const void *buffer, size_t length)
{
    return ::write(fd, buffer, length);
}

int PosixSyscalls::changeMode(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

int PosixSyscalls::setTimes(int fd, const struct timespec times[2])
{
    return ::futimens(fd, times);
}

namespace {

constexpr size_t kMaxChunk = size_t(1) << 30;
constexpr size_t kBufferSize = size_t(256) << 10;
constexpr int kTargetFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;

// Names with a ".." component could reach outside the output folder, and a NUL would cut the
// name short at the system boundary: neither is ever passed on.
bool isUsablePath(const QString &path)
{
    return !path.isEmpty() && !path.contains(QChar(0)) && !hasParentComponent(path);
}

// The file system does not offer this way of copying; the next one will do.
bool isRefusal(int error)
{
    return error == EXDEV || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS ||
        error == EINVAL || error == ENOTTY;
}

mode_t permissionBits(const struct stat &st)
{
    return st.st_mode & 0777;
}

} // namespace

PosixFileOperations::PosixFileOperations(PosixSyscalls *syscalls) : m_sys(syscalls)
{
    if (!m_sys) {
        m_ownSys = std::make_unique<PosixSyscalls>();
        m_sys = m_ownSys.get();
    }
}

PosixFileOperations::~PosixFileOperations()
{
    closeRunSource();
}

FileStatus PosixFileOperations::makeFolder(const QString &path)
{
    if (!isUsablePath(path))
        return FileStatus::of(FileProblem::OutsideOutputFolder);
    if (m_sys->makeDir(QFile::encodeName(path).constData(), 0777) != 0)
        return FileStatus::fromErrno(errno);
    return FileStatus::success();
}

qint64 PosixFileOperations::beginRun(const QString &source, const QString &outputFolder)
{
    Q_UNUSED(outputFolder)
    closeRunSource();
    m_inRun = true;
    m_runSourceName = source;
    m_runSourceError = openSource(QFile::encodeName(source), m_runSource);
    return m_runSourceError == 0 ? qint64(m_runSource.st.st_size) : 0;
}

void PosixFileOperations::endRun()
{
    closeRunSource();
}

void PosixFileOperations::closeRunSource()
{
    if (m_runSource.fd >= 0)
        m_sys->closeFd(m_runSource.fd);
    m_runSource = Source();
    m_inRun = false;
    m_runSourceName.clear();
    m_runSourceError = 0;
    m_firstDataPath = DataPath::Clone;
    m_canExchange = true;
}

// Gives 0 with the source open and checked, or the errno that makes it unusable.
int PosixFileOperations::openSource(const QByteArray &path, Source &source)
{
    source = Source();
    if (path.isEmpty() || path.contains('\0'))
        return ENOENT;
    // Non-blocking, so a FIFO or a device given as the source cannot hang the run in open().
    int fd;
    do {
        fd = m_sys->openPath(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    struct stat st;
    int error = 0;
    if (m_sys->statFd(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode)) // only a regular file's bytes make a copy
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (error != 0) {
        m_sys->closeFd(fd);
        return error;
    }
    source.fd = fd;
    source.st = st;
    return 0;
}

FileStatus PosixFileOperations::copyFile(const QString &source, const QString &target,
                                         CopyControl *control)
{
    Q_UNUSED(control)
    if (!isUsablePath(target))
        return FileStatus::of(FileProblem::OutsideOutputFolder);
    const QByteArray targetPath = QFile::encodeName(target);
    if (m_inRun && source == m_runSourceName) {
        if (m_runSourceError != 0)
            return FileStatus::fromErrno(m_runSourceError);
        return copyTo(targetPath, m_runSource) ? FileStatus::success()
                                               : FileStatus::fromErrno(errno);
    }

    Source own;
    if (const int error = openSource(QFile::encodeName(source), own); error != 0)
        return FileStatus::fromErrno(error);
    const bool copied = copyTo(targetPath, own);
    const int error = errno;
    m_sys->closeFd(own.fd);
    return copied ? FileStatus::success() : FileStatus::fromErrno(error);
}

bool PosixFileOperations::copyTo(const QByteArray &target, const Source &source)
{
    // A new target is the common case and costs one open; only an existing name takes the
    // slower way through a temporary file.
    int fd;
    do {
        fd = m_sys->openPath(target.constData(), kTargetFlags, permissionBits(source.st));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == EEXIST && replaceExisting(target, source);
    if (fillAndClose(fd, source))
        return true;
    m_sys->unlinkPath(target.constData());
    return false;
}

bool PosixFileOperations::replaceExisting(const QByteArray &target, const Source &source)
{
    struct stat existing;
    if (m_sys->statPath(target.constData(), &existing) == 0) {
        if (existing.st_dev == source.st.st_dev && existing.st_ino == source.st.st_ino)
            return false; // the target is the source itself
        if (S_ISDIR(existing.st_mode))
            return false;
        // A file the user may not write is protected, as the read-only attribute protects it on
        // Windows: the copy fails rather than put a new file in its place.
        if (m_sys->mayWrite(target.constData()) != 0 && (errno == EACCES || errno == EPERM))
            return false;
    }

    // One name serves every replacement, since each temporary is gone before the next one is
    // made; a name that some other file holds is given up for a fresh one.
    const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (m_temporaryName.isEmpty()) {
            m_temporaryName = ".klovix-" +
                QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        }
        const QByteArray temporary = folder + m_temporaryName;
        const int fd =
            m_sys->openPath(temporary.constData(), kTargetFlags, permissionBits(source.st));
        if (fd < 0) {
            if (errno == EEXIST)
                m_temporaryName.clear();
            if (errno == EEXIST || errno == EINTR)
                continue;
            return false;
        }
        if (fillAndClose(fd, source) && putInPlace(temporary, target))
            return true;
        m_sys->unlinkPath(temporary.constData());
        return false;
    }
    return false;
}

// Swapping the two names and then removing the old file under the temporary name replaces the
// target as atomically as a rename over it does. Unlike that rename, it does not make ext4 write
// the new data out at once, which for many small files costs more than the copy itself; the new
// data reaches the disk with the next writeback, as a new target's does.
bool PosixFileOperations::putInPlace(const QByteArray &temporary, const QByteArray &target)
{
    if (m_canExchange) {
        if (m_sys->exchangePaths(temporary.constData(), target.constData()) == 0) {
            if (m_sys->unlinkPath(temporary.constData()) == 0)
                return true;
            // Whatever came out from under the target name goes back there.
            m_sys->exchangePaths(temporary.constData(), target.constData());
            return false;
        }
        if (isRefusal(errno))
            m_canExchange = false;
        else if (errno != ENOENT) // gone meanwhile: the rename below puts the copy there
            return false;
    }
    return m_sys->renamePath(temporary.constData(), target.constData()) == 0;
}

bool PosixFileOperations::fillAndClose(int targetFd, const Source &source)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st.st_mtim};
    bool ok = copyData(targetFd, source) && setMode(targetFd, permissionBits(source.st)) &&
        m_sys->setTimes(targetFd, times) == 0;
    // close() reports late write errors on some file systems; EINTR still closes on Linux.
    if (m_sys->closeFd(targetFd) != 0 && errno != EINTR)
        ok = false;
    return ok;
}

// The file was created with the wanted bits, so the umask or a default ACL of the folder is all
// that can have changed them; looking costs less than changing, which the file system journals.
bool PosixFileOperations::setMode(int fd, mode_t mode)
{
    struct stat st;
    if (m_sys->statFd(fd, &st) == 0 && (st.st_mode & 07777) == mode)
        return true;
    return m_sys->changeMode(fd, mode) == 0;
}

bool PosixFileOperations::copyData(int targetFd, const Source &source)
{
    const off_t size = source.st.st_size;
    if (size <= 0)
        return true;

    DataPath path = m_firstDataPath;
    if (path == DataPath::Clone) {
        // A clone shares the source's blocks: instant, and no extra space on btrfs or XFS.
        if (m_sys->cloneFile(targetFd, source.fd) == 0)
            return true;
        if (isRefusal(errno))
            m_firstDataPath = DataPath::CopyRange;
        path = DataPath::CopyRange;
    }

    off_t offset = 0;
    while (offset < size) {
        const size_t chunk = size_t(std::min<off_t>(size - offset, off_t(kMaxChunk)));
        ssize_t done = 0;
        switch (path) {
        case DataPath::Clone: // not reached: a failed clone leaves the target untouched
        case DataPath::CopyRange:
            done = m_sys->copyRange(source.fd, &offset, targetFd, chunk);
            break;
        case DataPath::SendFile:
            done = m_sys->sendFile(targetFd, source.fd, &offset, chunk);
            break;
        case DataPath::ReadWrite: {
            if (!m_buffer)
                m_buffer = std::make_unique<char[]>(kBufferSize);
            done = m_sys->readAt(source.fd, m_buffer.get(), std::min(chunk, kBufferSize), offset);
            for (ssize_t written = 0; done > 0 && written < done;) {
                const ssize_t n =
                    m_sys->writeSome(targetFd, m_buffer.get() + written, size_t(done - written));
                if (n > 0)
                    written += n;
                else if (n == 0 || errno != EINTR)
                    return false;
            }
            if (done > 0)
                offset += done;
            else if (done == 0)
                return true; // the source ended early: it was cut while we copied
            break;
        }
        }
        if (done > 0)
            continue;
        if (done < 0 && errno == EINTR)
            continue;
        if (path == DataPath::ReadWrite || (done < 0 && !isRefusal(errno)))
            return false;
        // Refused, or an early end that plain reads will confirm: go on the slower way from here.
        path = path == DataPath::SendFile ? DataPath::ReadWrite : DataPath::SendFile;
        if (done < 0)
            m_firstDataPath = path;
    }
    return true;
}
