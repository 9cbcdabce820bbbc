#include "linux/NewFile.h"

#include "linux/SyscallHelpers.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fcntl.h>

namespace {

constexpr int kPlaceAttempts = 16; // other programs may take and free the name meanwhile

// Held while one of this program's files has a temporary name, so that a kill at any moment
// leaves at most one such name behind, whatever the number of copying threads. Where the file
// system has no unnamed files, a copy holds it from its start, and copies there go one at a time.
std::mutex g_naming;

} // namespace

void LearnedWays::reset()
{
    firstData = DataWay::Clone;
    unnamedFiles = true;
    exchange = true;
    noReplace = true;
    linkThroughProc = false;
}

QByteArray temporaryName()
{
    QByteArray random = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    return ".klovix-" + random.rightJustified(13, '0') + ".tmp";
}

namespace {

// Whether a copy may replace what stands under the name.
FileStatus examineExisting(LinuxSyscalls &sys, int folderFd, const QByteArray &name,
                           const struct stat &st, const OriginalFile &source)
{
    if (S_ISLNK(st.st_mode)) {
        // The link goes and the copy takes its place, unless it leads to the source or a folder:
        // replacing those would not be what the name seems to promise.
        struct stat to;
        if (sys.statAt(folderFd, name.constData(), &to, 0) == 0) {
            if (source.is(to))
                return FileStatus::of(FileProblem::TargetIsSource);
            if (S_ISDIR(to.st_mode))
                return FileStatus::fromErrno(EISDIR);
        }
        return FileStatus::success();
    }
    if (S_ISDIR(st.st_mode))
        return FileStatus::fromErrno(EISDIR);
    if (!S_ISREG(st.st_mode))
        return FileStatus::of(FileProblem::TargetNotAFile);
    if (source.is(st))
        return FileStatus::of(FileProblem::TargetIsSource);
    // A file the user may not write is protected, as the read-only attribute protects it on
    // Windows: the copy fails rather than put a new file in its place.
    if (sys.mayWriteAt(folderFd, name.constData()) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return FileStatus::fromErrno(errno);
    return FileStatus::success();
}

} // namespace

TargetCheck examineTarget(LinuxSyscalls &sys, int folderFd, const QByteArray &name,
                          const OriginalFile &source)
{
    struct stat st;
    if (sys.statAt(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {errno == ENOENT ? FileStatus::success() : FileStatus::fromErrno(errno), false};
    return {examineExisting(sys, folderFd, name, st, source), true};
}

NewFile::~NewFile()
{
    if (m_placed)
        return;
    if (!m_temporary.isEmpty())
        removeOwn(m_temporary);
    if (m_fd >= 0)
        m_abandoned.close(m_fd); // an unnamed file ends there
}

int NewFile::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

FileStatus NewFile::create(mode_t mode)
{
    if (m_ways.unnamedFiles.load(std::memory_order_relaxed)) {
        m_fd = openRetrying(m_sys, m_folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            m_unnamed = true;
            return FileStatus::success();
        }
        if (!refusesUnnamedFile(errno))
            return FileStatus::fromErrno(errno);
        m_ways.unnamedFiles.store(false, std::memory_order_relaxed);
    }
    m_namingTurn = std::unique_lock<std::mutex>(g_naming);
    for (int attempt = 0; attempt < kPlaceAttempts; ++attempt) {
        const QByteArray temporary = temporaryName();
        m_fd = m_sys.openAt(m_folderFd, temporary.constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (m_fd < 0 && (errno == EEXIST || errno == EINTR))
            continue;
        if (m_fd < 0)
            return FileStatus::fromErrno(errno);
        m_temporary = temporary;
        if (m_sys.statFd(m_fd, &m_own) != 0)
            return FileStatus::fromErrno(errno);
        return FileStatus::success();
    }
    return FileStatus::fromErrno(EEXIST);
}

FileStatus NewFile::finish(const struct stat &source)
{
    // The file was made with the wanted bits, so the umask or a default ACL of the folder is all
    // that can have changed them; looking costs less than changing, which the file system
    // journals.
    const mode_t mode = source.st_mode & 0777;
    if (m_sys.statFd(m_fd, &m_own) != 0)
        return FileStatus::fromErrno(errno);
    if ((m_own.st_mode & 07777) != mode && m_sys.changeMode(m_fd, mode) != 0)
        return FileStatus::fromErrno(errno);
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
    if (m_sys.setTimes(m_fd, times) != 0)
        return FileStatus::fromErrno(errno);
    return FileStatus::success();
}

FileStatus NewFile::closeFile()
{
    const int fd = m_fd;
    m_fd = -1;
    // close() reports late write errors on some file systems; EINTR still closes on Linux.
    if (m_sys.closeFd(fd) != 0 && errno != EINTR)
        return FileStatus::fromErrno(errno);
    return FileStatus::success();
}

FileStatus NewFile::place(const OriginalFile &source, bool mayHold)
{
    if (m_unnamed)
        return placeUnnamed(source, mayHold);
    if (const FileStatus closed = closeFile(); !closed)
        return closed;
    return placeNamed(source, false);
}

// Links the unnamed file in under `name`. The direct way (AT_EMPTY_PATH) needs a privilege on
// older kernels; the way through /proc needs none but a mounted /proc.
int NewFile::linkUnnamed(const char *name)
{
    if (!m_ways.linkThroughProc.load(std::memory_order_relaxed)) {
        if (m_sys.linkAt(m_fd, "", m_folderFd, name, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return -1;
    }
    const int emptyPathError = errno;
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", m_fd);
    if (m_sys.linkAt(AT_FDCWD, proc, m_folderFd, name, AT_SYMLINK_FOLLOW) == 0) {
        m_ways.linkThroughProc.store(true, std::memory_order_relaxed);
        return 0;
    }
    if (errno == ENOENT && !m_ways.linkThroughProc.load(std::memory_order_relaxed))
        errno = emptyPathError;
    return -1;
}

FileStatus NewFile::placeHeld(const OriginalFile &source)
{
    m_synced = true;
    return placeUnnamed(source, false);
}

FileStatus NewFile::placeUnnamed(const OriginalFile &source, bool mayHold)
{
    for (int attempt = 0; attempt < kPlaceAttempts; ++attempt) {
        if (linkUnnamed(m_name.constData()) == 0) {
            m_placed = true;
            const FileStatus closed = closeFile();
            if (!closed)
                removeOwn(m_name);
            return closed;
        }
        if (errno != EEXIST)
            return FileStatus::fromErrno(errno);
        const TargetCheck target = examineTarget(m_sys, m_folderFd, m_name, source);
        if (!target.status)
            return target.status;
        if (!target.exists)
            continue; // gone meanwhile: link in as a new file
        if (mayHold && !m_synced)
            return FileStatus::of(FileProblem::Held);
        if (const FileStatus synced = syncData(); !synced)
            return synced;

        const std::lock_guard<std::mutex> lock(g_naming);
        FileStatus status = nameUnnamed();
        if (status)
            status = placeNamed(source, true);
        if (!m_placed && !m_temporary.isEmpty()) {
            removeOwn(m_temporary);
            m_temporary.clear();
        }
        return status;
    }
    return FileStatus::fromErrno(EEXIST);
}

// Gives the unnamed file a temporary name, as late as possible: just before the swap.
FileStatus NewFile::nameUnnamed()
{
    for (int attempt = 0; attempt < kPlaceAttempts; ++attempt) {
        const QByteArray temporary = temporaryName();
        if (linkUnnamed(temporary.constData()) == 0) {
            m_temporary = temporary;
            m_unnamed = false;
            // With a name the file outlives its descriptor, and close() can report late errors
            // before anything is replaced.
            return closeFile();
        }
        if (errno != EEXIST)
            return FileStatus::fromErrno(errno);
    }
    return FileStatus::fromErrno(EEXIST);
}

// Moves the file from its temporary name to its name: as a new file while the name is free
// (`taken`: it was not a moment ago), else in place of what stands there.
FileStatus NewFile::placeNamed(const OriginalFile &source, bool taken)
{
    for (int attempt = 0; attempt < kPlaceAttempts; ++attempt) {
        if (!taken) {
            const FileStatus moved = moveToFreeName();
            if (moved.ok() || moved != FileStatus::fromErrno(EEXIST))
                return moved;
        }
        taken = false;
        const TargetCheck target = examineTarget(m_sys, m_folderFd, m_name, source);
        if (!target.status)
            return target.status;
        if (!target.exists)
            continue;
        if (const FileStatus synced = syncData(); !synced)
            return synced;
        const Swap swap = swapIn(source);
        if (!swap.nameTakenAgain)
            return swap.status;
    }
    return FileStatus::fromErrno(EEXIST);
}

// Success when the file now has its name, which was free; EEXIST when it was not.
FileStatus NewFile::moveToFreeName()
{
    const char *temporary = m_temporary.constData();
    const char *name = m_name.constData();
    int result = -1;
    if (m_ways.noReplace.load(std::memory_order_relaxed)) {
        result = m_sys.renameAt(m_folderFd, temporary, m_folderFd, name, RENAME_NOREPLACE);
        if (result != 0 && !refusesNamingWay(errno))
            return FileStatus::fromErrno(errno);
        if (result != 0)
            m_ways.noReplace.store(false, std::memory_order_relaxed);
    }
    if (result != 0) {
        // A second name, then the temporary one removed: the same without replacing anything.
        result = m_sys.linkAt(m_folderFd, temporary, m_folderFd, name, 0);
        if (result == 0) {
            removeOwn(m_temporary);
        } else if (errno == EPERM || refusesNamingWay(errno)) {
            // No hard links here (FAT): look, then rename; only a race can slip in between.
            struct stat st;
            if (m_sys.statAt(m_folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                return FileStatus::fromErrno(EEXIST);
            result = m_sys.renameAt(m_folderFd, temporary, m_folderFd, name, 0);
        }
    }
    if (result != 0)
        return FileStatus::fromErrno(errno);
    m_temporary.clear();
    m_placed = true;
    return FileStatus::success();
}

// The file under its temporary name takes the place of what stands under the name. Swapping the
// two names and then removing the old file under the temporary name replaces the target as
// atomically as a rename over it does. Unlike that rename, it does not make ext4 write the new
// data out at once, which for many small files costs more than the copy itself; and it lets us
// look at what was replaced, and put it back if it turns out to be the source after all.
NewFile::Swap NewFile::swapIn(const OriginalFile &source)
{
    const char *temporary = m_temporary.constData();
    const char *name = m_name.constData();
    bool nameFree = false;
    if (m_ways.exchange.load(std::memory_order_relaxed)) {
        if (m_sys.renameAt(m_folderFd, temporary, m_folderFd, name, RENAME_EXCHANGE) == 0) {
            // Held open, the old file's data is freed only when it is closed, which the
            // abandoned files' thread does: freeing a file's blocks costs more than copying a
            // small one.
            const int oldFd =
                m_sys.openAt(m_folderFd, temporary, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
            struct stat old;
            const bool looked = oldFd >= 0
                ? m_sys.statFd(oldFd, &old) == 0
                : m_sys.statAt(m_folderFd, temporary, &old, AT_SYMLINK_NOFOLLOW) == 0;
            // The source, put under the name since we looked, or a name that the file system
            // takes for the source's own: it goes back, untouched.
            const bool hitSource = looked && (source.is(old) || source.pathNames(m_own));
            if (!looked || hitSource || m_sys.unlinkAt(m_folderFd, temporary) != 0) {
                const int error = errno;
                m_sys.renameAt(m_folderFd, temporary, m_folderFd, name, RENAME_EXCHANGE);
                if (oldFd >= 0)
                    m_sys.closeFd(oldFd);
                return {hitSource ? FileStatus::of(FileProblem::TargetIsSource)
                                  : FileStatus::fromErrno(error)};
            }
            if (oldFd >= 0)
                m_abandoned.close(oldFd);
            m_temporary.clear();
            m_placed = true;
            m_replacedFile = true;
            return {FileStatus::success()};
        }
        if (errno == ENOENT) {
            // The name was freed meanwhile: the copy goes in as a new file.
            if (m_sys.renameAt(m_folderFd, temporary, m_folderFd, name, RENAME_NOREPLACE) == 0) {
                m_temporary.clear();
                m_placed = true;
                return {FileStatus::success()};
            }
            if (errno == EEXIST)
                return {FileStatus::success(), true};
            if (!refusesNamingWay(errno))
                return {FileStatus::fromErrno(errno)};
            nameFree = true;
        } else if (refusesNamingWay(errno)) {
            m_ways.exchange.store(false, std::memory_order_relaxed);
        } else {
            return {FileStatus::fromErrno(errno)};
        }
    }
    if (m_sys.renameAt(m_folderFd, temporary, m_folderFd, name, 0) != 0)
        return {FileStatus::fromErrno(errno)};
    m_temporary.clear();
    m_placed = true;
    m_replacedFile = !nameFree;
    return {FileStatus::success()};
}

// A file replaced before its successor's data is on the device would be lost to a power cut or a
// medium pulled out in between: the name could then lead to an empty file. Once per copy, just
// before the first swap.
FileStatus NewFile::syncData()
{
    if (m_synced)
        return FileStatus::success();
    int fd = m_fd;
    if (fd < 0) {
        fd =
            m_sys.openAt(m_folderFd, m_temporary.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0)
            return FileStatus::fromErrno(errno);
    }
    int result;
    do {
        result = m_sys.dataSync(fd);
    } while (result != 0 && errno == EINTR);
    const int error = errno;
    if (fd != m_fd)
        m_sys.closeFd(fd);
    if (result != 0)
        return FileStatus::fromErrno(error);
    m_synced = true;
    return FileStatus::success();
}

void NewFile::removeOwn(const QByteArray &name)
{
    struct stat st;
    if (m_sys.statAt(m_folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // Some file systems (exFAT through FUSE) number a file anew once a rename of it failed; a
    // temporary name of ours that still holds a regular file of our file's size is taken to be
    // ours, as nobody else makes such names.
    const bool ours = sameFile(st, m_own) ||
        (name == m_temporary && st.st_dev == m_own.st_dev && S_ISREG(st.st_mode) &&
         st.st_size == m_own.st_size);
    if (ours)
        m_sys.unlinkAt(m_folderFd, name.constData());
}
