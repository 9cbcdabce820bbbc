#pragma once

#include "linux/DataCopier.h"
#include "linux/LinuxSyscalls.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

// Real calls, except those a test scripts: a way of copying or of naming files that the file
// system "does not offer", short or interrupted transfers, one call that fails once a number of
// bytes is written, a clock that says whether the source's last change is long past, write-outs
// that fail or take their time, and what the device says it has written.
class ScriptedSyscalls : public LinuxSyscalls
{
public:
    enum class Call {
        None,
        OpenTarget,
        CopyRange,
        SendFile,
        Write,
        ChangeMode,
        SetTimes,
        Close,
        Exchange,
        Rename,
        Link
    };

    int cloneError = 0;
    int copyRangeError = 0;
    bool copyRangeEndsEarly = false; // returns 0 as if the source ended
    int sendFileError = 0;

    // The file system offers `fastest` and the slower ways only.
    void offerWaysFrom(DataWay fastest)
    {
        cloneError = fastest > DataWay::Clone ? EOPNOTSUPP : 0;
        copyRangeError = fastest > DataWay::CopyRange ? EXDEV : 0;
        sendFileError = fastest > DataWay::SendFile ? EINVAL : 0;
    }
    int exchangeError = 0;
    int noReplaceError = 0; // RENAME_NOREPLACE
    int unnamedError = 0; // O_TMPFILE
    int hardLinkError = 0; // a second name for a named file (EPERM on FAT)
    int openat2Error = 0;
    int mayWriteError = 0; // what the permission check says of an existing target
    int setAttributeError = 0; // an extended attribute (an access list) that is not taken
    size_t maxChunk = 0; // 0: no limit
    bool interruptEveryOtherCall = false;
    Call failing = Call::None;
    int failError = 0;
    qint64 failAfterBytes = 0;
    // By default every source counts as just changed, so that it is read from the file for each
    // copy; settled, a small source is held in memory.
    bool sourceSettled = false;
    // Where the wall clock stands instead, when set.
    struct timespec clockAt
    {
    };

    int takenAfterExisting = 0; // temporary names that another file takes first
    int makeDirError = 0; // what making a folder meets

    // The inodes that every file system says it has, and of them free (-1: the true counts).
    long long shownInodes = -1;
    long long shownFreeInodes = -1;

    // One source that the system describes as FUSE or the kernel's own file systems may: the
    // size that stat gives (-1: the true one), the file system type that fstatfs names (0: the
    // true one), and reading it failing, or giving bytes without end.
    off_t shownSourceSize = -1;
    long shownFileSystem = 0;
    int sourceReadError = 0;
    bool sourceNeverEnds = false;
    // Its times kept in whole seconds, the change time the same as the modification time, as
    // exFAT through FUSE keeps them (FAT keeps them in two seconds).
    bool coarseTimes = false;
    std::atomic<int> sourceReadsToEnd {0}; // reads of that source at its file position

    // The file under `path` is the source described above, whatever names reach it.
    bool describeWrongly(const char *path)
    {
        struct stat st;
        if (::stat(path, &st) != 0)
            return false;
        m_describedDevice = st.st_dev;
        m_describedInode = st.st_ino;
        return true;
    }

    int cloneCalls = 0;
    int sourceOpens = 0;
    int renameCalls = 0; // plain renames, which replace what stands under the name
    int unnamedOpens = 0;
    int walkOpens = 0; // folders opened one component at a time

    // Called before every rename, with its flags; may change the folder meanwhile.
    std::function<void(int dirFd, const char *from, const char *to, unsigned int flags)>
        beforeRename;

    static bool isTargetOpen(int flags)
    {
        return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    }

    int openAt(int dirFd, const char *path, int flags, mode_t mode) override
    {
        const bool target = isTargetOpen(flags);
        if (!target && !(flags & (O_PATH | O_DIRECTORY)))
            ++sourceOpens;
        if ((flags & O_PATH) && (flags & O_NOFOLLOW))
            ++walkOpens;
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            ++unnamedOpens;
            if (unnamedError)
                return failWith(unnamedError);
        }
        if ((flags & O_CREAT) && takenAfterExisting > 0 && isTemporary(path)) {
            --takenAfterExisting; // another program made a file of that name just now
            LinuxSyscalls::closeFd(LinuxSyscalls::openAt(dirFd, path, O_WRONLY | O_CREAT, 0600));
        }
        const int fd = LinuxSyscalls::openAt(dirFd, path, flags, mode);
        if (fd >= 0 && target && failing == Call::OpenTarget) {
            LinuxSyscalls::closeFd(fd);
            if (flags & O_CREAT)
                ::unlinkat(dirFd, path, 0);
            return fail();
        }
        if (fd >= 0 && target)
            m_targetFd = fd;
        if (fd >= 0 && !target && !(flags & O_PATH) && !failingSyncName.isEmpty() &&
            failingSyncName == path)
            m_failingSyncFd = fd;
        if (fd >= 0 && !target && !(flags & (O_PATH | O_DIRECTORY)) && !readBackName.isEmpty() &&
            readBackName == path)
            m_readBackFd = fd;
        return fd;
    }
    int openBeneath(int dirFd, const char *path, int flags, unsigned long long resolve) override
    {
        if (openat2Error)
            return failWith(openat2Error);
        return LinuxSyscalls::openBeneath(dirFd, path, flags, resolve);
    }
    int closeFd(int fd) override
    {
        int closing = fd; // its number may be given to another file from now on
        m_failingSyncFd.compare_exchange_strong(closing, -1);
        closing = fd;
        m_readBackFd.compare_exchange_strong(closing, -1);
        const int result = LinuxSyscalls::closeFd(fd);
        if (fd == m_targetFd && failing == Call::Close)
            return fail();
        return result;
    }
    int statFd(int fd, struct stat *st) override
    {
        const int result = LinuxSyscalls::statFd(fd, st);
        if (result == 0)
            describe(*st);
        return result;
    }
    int statAt(int dirFd, const char *path, struct stat *st, int flags) override
    {
        const int result = LinuxSyscalls::statAt(dirFd, path, st, flags);
        if (result == 0)
            describe(*st);
        return result;
    }
    int statFileSystem(int fd, struct statfs *st) override
    {
        const int result = LinuxSyscalls::statFileSystem(fd, st);
        if (result == 0 && shownFileSystem && isDescribed(fd))
            st->f_type = shownFileSystem;
        if (result == 0 && shownInodes >= 0) {
            st->f_files = fsfilcnt_t(shownInodes);
            st->f_ffree = fsfilcnt_t(shownFreeInodes);
        }
        return result;
    }
    // Called after each read of that source at an offset, which gives no more than maxChunk.
    std::function<void()> afterSourceRead;
    ssize_t readFd(int fd, void *buffer, size_t length) override
    {
        if (!isDescribed(fd))
            return LinuxSyscalls::readFd(fd, buffer, length);
        ++sourceReadsToEnd;
        if (sourceReadError)
            return failWith(sourceReadError);
        if (!sourceNeverEnds)
            return LinuxSyscalls::readFd(fd, buffer, length);
        std::memset(buffer, 'x', length);
        return ssize_t(length);
    }
    // A file opened for reading by the name `readBackName` (a copy read back from the device)
    // reads with `readBackError`, or with the byte at `readBackFlipAt` changed, or ends at
    // `readBackEndsAt`, as a failing or counterfeit stick gives it back.
    QByteArray readBackName;
    int readBackError = 0;
    off_t readBackFlipAt = -1;
    off_t readBackEndsAt = -1;
    ssize_t readAt(int fd, void *buffer, size_t length, off_t offset) override
    {
        if (afterSourceRead && isDescribed(fd)) {
            const ssize_t n = LinuxSyscalls::readAt(fd, buffer, limited(length), offset);
            const int error = errno;
            afterSourceRead();
            errno = error;
            return n;
        }
        if (fd != m_readBackFd.load())
            return LinuxSyscalls::readAt(fd, buffer, length, offset);
        if (readBackError)
            return failWith(readBackError);
        if (readBackEndsAt >= 0)
            length = size_t(std::clamp<off_t>(readBackEndsAt - offset, 0, off_t(length)));
        const ssize_t n = LinuxSyscalls::readAt(fd, buffer, length, offset);
        if (n > 0 && readBackFlipAt >= offset && readBackFlipAt < offset + n)
            static_cast<char *>(buffer)[readBackFlipAt - offset] ^= 0x20;
        return n;
    }
    // Whether the output's device counts as the machine's own fixed disk: 1 or 0; -1 as the
    // system says.
    int fixedDisk = -1;
    std::atomic<int> dropCalls {0};
    bool isFixedDisk(dev_t device) override
    {
        return fixedDisk >= 0 ? fixedDisk == 1 : LinuxSyscalls::isFixedDisk(device);
    }
    int dropCachedPages(int fd) override
    {
        ++dropCalls;
        return LinuxSyscalls::dropCachedPages(fd);
    }

    int cloneRange(int targetFd, int sourceFd, off_t offset, off_t length) override
    {
        ++cloneCalls;
        if (cloneError)
            return failWith(cloneError);
        return LinuxSyscalls::cloneRange(targetFd, sourceFd, offset, length);
    }
    ssize_t copyRange(int sourceFd, off_t *sourceOffset, int targetFd, off_t *targetOffset,
                      size_t length) override
    {
        if (copyRangeError)
            return failWith(copyRangeError);
        if (copyRangeEndsEarly)
            return 0;
        if (interrupted() || dueToFail(Call::CopyRange))
            return -1;
        return counted(LinuxSyscalls::copyRange(sourceFd, sourceOffset, targetFd, targetOffset,
                                                limited(length)));
    }
    ssize_t sendFile(int targetFd, int sourceFd, off_t *offset, size_t length) override
    {
        if (sendFileError)
            return failWith(sendFileError);
        if (interrupted() || dueToFail(Call::SendFile))
            return -1;
        return counted(LinuxSyscalls::sendFile(targetFd, sourceFd, offset, limited(length)));
    }
    ssize_t writeAt(int fd, const void *buffer, size_t length, off_t offset) override
    {
        if (interrupted() || dueToFail(Call::Write))
            return -1;
        return counted(LinuxSyscalls::writeAt(fd, buffer, limited(length), offset));
    }
    int changeMode(int fd, mode_t mode) override
    {
        return failing == Call::ChangeMode ? fail() : LinuxSyscalls::changeMode(fd, mode);
    }
    int setAttribute(int fd, const char *name, const void *value, size_t size) override
    {
        return setAttributeError ? failWith(setAttributeError)
                                 : LinuxSyscalls::setAttribute(fd, name, value, size);
    }
    int setTimes(int fd, const struct timespec times[2]) override
    {
        return failing == Call::SetTimes ? fail() : LinuxSyscalls::setTimes(fd, times);
    }
    int makeDirAt(int dirFd, const char *name, mode_t mode) override
    {
        return makeDirError ? failWith(makeDirError) : LinuxSyscalls::makeDirAt(dirFd, name, mode);
    }
    int linkAt(int fromDir, const char *from, int toDir, const char *to, int flags) override
    {
        if (takenAfterExisting > 0 && isTemporary(to)) {
            --takenAfterExisting; // another program made a file of that name just now
            LinuxSyscalls::closeFd(LinuxSyscalls::openAt(toDir, to, O_WRONLY | O_CREAT, 0600));
        }
        // A second name for a named file, not the naming of an unnamed one.
        const bool named = *from != '\0' && std::strncmp(from, "/proc/", 6) != 0;
        if (hardLinkError && named)
            return failWith(hardLinkError);
        return failing == Call::Link ? fail()
                                     : LinuxSyscalls::linkAt(fromDir, from, toDir, to, flags);
    }
    int renameAt(int fromDir, const char *from, int toDir, const char *to,
                 unsigned int flags) override
    {
        if (beforeRename)
            beforeRename(fromDir, from, to, flags);
        if (flags & RENAME_EXCHANGE) {
            if (exchangeError)
                return failWith(exchangeError);
            if (failing == Call::Exchange)
                return fail();
        } else if (flags & RENAME_NOREPLACE) {
            if (noReplaceError)
                return failWith(noReplaceError);
        } else {
            ++renameCalls;
            if (failing == Call::Rename)
                return fail();
        }
        return LinuxSyscalls::renameAt(fromDir, from, toDir, to, flags);
    }
    int mayWriteAt(int dirFd, const char *name) override
    {
        return mayWriteError ? failWith(mayWriteError) : LinuxSyscalls::mayWriteAt(dirFd, name);
    }
    struct timespec wallClock() override
    {
        if (clockAt.tv_sec != 0)
            return clockAt;
        struct timespec now = LinuxSyscalls::wallClock();
        // An hour on, every file is long settled; at the epoch, none is.
        if (sourceSettled)
            now.tv_sec += 3600;
        else
            now = {0, 0};
        return now;
    }

    // The write-outs (syncfs): each call's error in turn from `syncErrors` (0: the real call),
    // then `syncError` for every later one; what runs in each first (on the write-out's thread).
    std::vector<int> syncErrors;
    int syncError = 0;
    std::function<void()> duringSync;
    std::atomic<int> syncCalls {0};
    // fdatasync: `dataSyncError` for every descriptor, or `failingSyncError` for a descriptor
    // that was opened for reading by the name `failingSyncName` (a copy asked whether it is on
    // the device); what runs first in each call.
    int dataSyncError = 0;
    QByteArray failingSyncName;
    int failingSyncError = 0;
    std::function<void()> duringDataSync;
    std::atomic<int> dataSyncCalls {0};
    // What the block device behind a file system says it has written, in sectors, each time it is
    // asked; none given: the system's own count.
    std::function<long long(dev_t)> sectorsWritten;
    std::atomic<dev_t> sectorsAskedOf {0};

    int syncFileSystem(int fd) override
    {
        const int call = syncCalls++;
        if (duringSync)
            duringSync();
        const int error = size_t(call) < syncErrors.size() ? syncErrors[size_t(call)] : syncError;
        return error ? failWith(error) : LinuxSyscalls::syncFileSystem(fd);
    }
    int dataSync(int fd) override
    {
        ++dataSyncCalls;
        if (duringDataSync)
            duringDataSync();
        if (failingSyncError && fd == m_failingSyncFd)
            return failWith(failingSyncError);
        return dataSyncError ? failWith(dataSyncError) : LinuxSyscalls::dataSync(fd);
    }
    long long deviceSectorsWritten(dev_t device) override
    {
        sectorsAskedOf = device;
        return sectorsWritten ? sectorsWritten(device)
                              : LinuxSyscalls::deviceSectorsWritten(device);
    }

    long long openFileLimit(long long wanted) override
    {
        return fileLimit ? fileLimit : LinuxSyscalls::openFileLimit(wanted);
    }
    long long fileLimit = 0; // 0: the process's own

    static bool isTemporary(const char *name) { return std::strncmp(name, ".klovix-", 8) == 0; }

private:
    int fail() { return failWith(failError); }
    static int failWith(int error)
    {
        errno = error;
        return -1;
    }
    bool dueToFail(Call call)
    {
        if (failing != call || m_written < failAfterBytes)
            return false;
        errno = failError;
        return true;
    }
    bool interrupted()
    {
        if (!interruptEveryOtherCall || (m_calls++ % 2))
            return false;
        errno = EINTR;
        return true;
    }
    bool isDescribed(const struct stat &st) const
    {
        return m_describedInode != 0 && st.st_dev == m_describedDevice &&
            st.st_ino == m_describedInode;
    }
    void describe(struct stat &st) const
    {
        if (!isDescribed(st))
            return;
        if (shownSourceSize >= 0)
            st.st_size = shownSourceSize;
        if (coarseTimes) {
            st.st_mtim.tv_nsec = 0;
            st.st_ctim = st.st_mtim;
            st.st_atim.tv_nsec = 0;
        }
    }
    bool isDescribed(int fd)
    {
        struct stat st;
        return LinuxSyscalls::statFd(fd, &st) == 0 && isDescribed(st);
    }
    size_t limited(size_t length) const { return maxChunk ? qMin(length, maxChunk) : length; }
    ssize_t counted(ssize_t n)
    {
        if (n > 0)
            m_written += n;
        return n;
    }

    dev_t m_describedDevice = 0;
    ino_t m_describedInode = 0;
    std::atomic<int> m_targetFd {-1}; // abandoned files are closed on another thread
    std::atomic<int> m_failingSyncFd {-1};
    std::atomic<int> m_readBackFd {-1};
    qint64 m_written = 0;
    int m_calls = 0;
};
