#include "linux/SourceFile.h"

#include "engine/NameCollisions.h"
#include "linux/BeneathFolder.h"
#include "linux/SyscallHelpers.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <new>

#include <fcntl.h>
#include <linux/magic.h>

namespace {

// Only a file this small is held in memory and written from there: below it one write() from
// memory is quicker than copy_file_range; above it a write takes its time from how much of the
// page cache happens to come in large pieces, and was up to twice as slow from run to run.
constexpr off_t kHeldLimit = off_t(256) << 10;

// File times are stamped from a clock that moves in ticks of up to 10 ms: a file changed in the
// same tick as we read it could keep its times. Only a file whose last change is older than this
// is trusted to be unchanged while its times are.
constexpr long long kSettledNs = 50'000'000;

// File systems keep times to a tick of their own as well: nanoseconds (ext4, xfs, btrfs), 10 ms
// (exFAT), whole seconds (exFAT through FUSE) or two (FAT). A change within the tick of the last
// one leaves the times as they were. How long after a time a change may still not show, told by
// the time itself: one without a fraction of a second may be kept in seconds or in two.
long long unseenChangesNs(const struct timespec &time)
{
    if (time.tv_nsec == 0)
        return 2'000'000'000 + kSettledNs;
    if (time.tv_nsec % 10'000'000 == 0)
        return 10'000'000 + kSettledNs;
    return kSettledNs;
}

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Same size and times: the content is taken to be the same.
bool sameState(const struct stat &a, const struct stat &b)
{
    return sameFile(a, b) && a.st_size == b.st_size && sameTime(a.st_mtim, b.st_mtim) &&
        sameTime(a.st_ctim, b.st_ctim);
}

// Whether a file seen now is still the one seen before, as it was. A made-up size and times tell
// nothing: what was read of such a file stands for it as long as the path names that file.
bool unchanged(const struct stat &before, bool sizeMadeUp, const struct stat &now)
{
    return sizeMadeUp ? sameFile(before, now) : sameState(before, now);
}

long long nanoseconds(const struct timespec &t)
{
    return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

// Above this a file whose size says nothing of its content is not copied: all of it is held in
// memory for the run, and a kernel file that long is more likely one that never ends.
constexpr qsizetype kLargestUnsizedSource = qsizetype(64) << 20;

// The first piece that a file without a true size is read in: enough for nearly all of them.
constexpr qsizetype kFirstUnsizedRead = qsizetype(64) << 10;

// Not in <linux/magic.h>, as the kernel's configfs defines it.
constexpr __fsword_t kConfigFsMagic = 0x62656570;

// File systems whose files the kernel makes up when they are read: the size they give is 0 or a
// page whatever the content, and their times do not follow it.
bool sizesMadeUp(__fsword_t type)
{
    switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case kConfigFsMagic:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BINFMTFS_MAGIC:
        return true;
    default:
        return false;
    }
}

FileStatus typeProblem(const struct stat &st)
{
    return S_ISREG(st.st_mode) ? FileStatus::success()
                               : FileStatus::of(FileProblem::SourceNotAFile);
}

} // namespace

FileStatus sourceProblem(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return FileStatus::of(FileProblem::SourceMissing);
    return FileStatus::fromErrno(error);
}

SourceView SourceState::view() const
{
    SourceView view;
    view.fd = fd();
    view.size = size();
    // Fewer blocks than the size needs: there are holes to keep.
    view.sparse = !m_held && off_t(m_st.st_blocks) * 512 < m_st.st_size;
    view.bytes = m_held ? m_bytes.constData() : nullptr;
    return view;
}

SourcePath SourcePath::of(const QByteArray &path)
{
    const PathSplit split = splitLast(path);
    return {path, split.folder.isEmpty() ? QByteArray(".") : split.folder, split.name,
            ::foldedName(QFile::decodeName(split.name))};
}

SourceFile::Look SourceFile::open(const QByteArray &path)
{
    close();
    m_where = SourcePath::of(path);
    struct stat seen;
    if (path.isEmpty() || path.contains('\0'))
        return {{}, FileStatus::of(FileProblem::SourceMissing)};
    if (m_sys.statAt(AT_FDCWD, path.constData(), &seen, 0) != 0)
        return {{}, sourceProblem(errno)};
    if (const FileStatus status = typeProblem(seen); !status)
        return {{}, status};
    return openAfresh(seen);
}

void SourceFile::close()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_latest.reset();
    m_refusal.reset();
    m_where = {};
}

SourceFile::Look SourceFile::now()
{
    if (m_where.path.isEmpty() || m_where.path.contains('\0'))
        return {{}, FileStatus::of(FileProblem::SourceMissing)};
    // One look at the path tells whether the file we hold is still the source, as it was.
    struct stat seen;
    if (m_sys.statAt(AT_FDCWD, m_where.path.constData(), &seen, 0) != 0)
        return {{}, sourceProblem(errno)};
    if (const FileStatus status = typeProblem(seen); !status)
        return {{}, status};
    SourceSnapshot snapshot;
    std::optional<Refusal> refusal;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        snapshot = m_latest;
        refusal = m_refusal;
    }
    if (!snapshot || !unchanged(snapshot->st(), snapshot->sizeMadeUp(), seen)) {
        // Finding out again would mean reading up to the largest unsized file once more.
        if (refusal && unchanged(refusal->st, refusal->sizeMadeUp, seen))
            return {{}, refusal->status};
        return openAfresh(seen);
    }
    if (!snapshot->isHeld() && mayHold(seen)) {
        if (SourceSnapshot held = withBytes(snapshot)) {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_latest == snapshot)
                m_latest = held;
            snapshot = held;
        }
    }
    return {snapshot, FileStatus::success()};
}

SourceFile::Look SourceFile::openAfresh(const struct stat &seen)
{
    // Non-blocking, so that a FIFO put in the file's place meanwhile cannot hang the copy.
    const int fd = openRetrying(m_sys, AT_FDCWD, m_where.path.constData(),
                                O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {{}, sourceProblem(errno)};
    struct stat st;
    if (m_sys.statFd(fd, &st) != 0) {
        const int error = errno;
        m_sys.closeFd(fd);
        return {{}, FileStatus::fromErrno(error)};
    }
    SourceSnapshot state = std::make_shared<const SourceState>(m_sys, fd, st);
    if (const FileStatus status = typeProblem(st); !status)
        return {{}, status}; // the state closes the descriptor
    // With no true size there is no end to copy up to but the one that reading meets; reading an
    // empty file finds its end at once.
    if (const bool madeUp = onMadeUpFileSystem(fd); madeUp || st.st_size == 0) {
        const Look read = readToEnd(state, madeUp);
        if (!read.status) {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_refusal = Refusal {st, madeUp, read.status};
            return read;
        }
        state = read.snapshot;
    } else if (sameState(st, seen) && mayHold(st)) {
        if (SourceSnapshot held = withBytes(state))
            state = held;
    }
    const std::lock_guard<std::mutex> lock(m_lock);
    m_latest = state;
    m_refusal.reset();
    return {state, FileStatus::success()};
}

bool SourceFile::mayHold(const struct stat &st) const
{
    if (st.st_size <= 0 || st.st_size > kHeldLimit || off_t(st.st_blocks) * 512 < st.st_size)
        return false;
    return settled(st);
}

bool SourceFile::settled(const struct stat &st) const
{
    const long long now = nanoseconds(m_sys.wallClock());
    return now - nanoseconds(st.st_mtim) > unseenChangesNs(st.st_mtim) &&
        now - nanoseconds(st.st_ctim) > unseenChangesNs(st.st_ctim);
}

// Reads the whole file; held only when the file did not change while it was read.
SourceSnapshot SourceFile::withBytes(const SourceSnapshot &state) const
{
    const off_t size = state->st().st_size;
    QByteArray bytes;
    try {
        bytes.resize(qsizetype(size));
    } catch (const std::bad_alloc &) {
        return nullptr; // copied from the file instead
    }
    for (off_t done = 0; done < size;) {
        const ssize_t n = m_sys.readAt(state->fd(), bytes.data() + done, size_t(size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr;
        done += n;
    }
    struct stat after;
    if (m_sys.statFd(state->fd(), &after) != 0 || !sameState(after, state->st()))
        return nullptr;
    return std::make_shared<const SourceState>(*state, std::move(bytes));
}

// A file system that does not say what it is is taken for one whose sizes are true.
bool SourceFile::onMadeUpFileSystem(int fd) const
{
    struct statfs fs;
    return m_sys.statFileSystem(fd, &fs) == 0 && sizesMadeUp(fs.f_type);
}

// Reads a freshly opened file to its end, however long the system said it was; its position is
// still at the start, and no copy reads through it yet.
SourceFile::Look SourceFile::readToEnd(const SourceSnapshot &state, bool sizeMadeUp) const
{
    // One byte beyond the largest tells that there is more.
    const qsizetype limit = kLargestUnsizedSource + 1;
    QByteArray bytes;
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done >= limit)
                return {{}, FileStatus::fromErrno(EFBIG)};
            // Where the process may have little memory (a limit on its address space), the
            // bytes of a long file cannot be had: its copies fail, and the run goes on.
            try {
                bytes.resize(done == 0 ? kFirstUnsizedRead : std::min(done * 2, limit));
            } catch (const std::bad_alloc &) {
                return {{}, FileStatus::fromErrno(ENOMEM)};
            }
        }
        const ssize_t n =
            m_sys.readFd(state->fd(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Opened without blocking, a file that would wait for more is a stream with no end of
        // its own, not a file.
        if (n < 0 && errno == EAGAIN)
            return {{}, FileStatus::of(FileProblem::SourceNotAFile)};
        if (n < 0)
            return {{}, FileStatus::fromErrno(errno)};
        if (n == 0)
            break;
        done += n;
    }
    bytes.resize(done);
    try {
        bytes.squeeze();
    } catch (const std::bad_alloc &) {
        // kept in the larger buffer
    }
    return {std::make_shared<const SourceState>(*state, std::move(bytes), sizeMadeUp),
            FileStatus::success()};
}

FileStatus SourceFile::checkUnchanged(const SourceState &state) const
{
    struct stat st;
    if (m_sys.statFd(state.fd(), &st) != 0)
        return FileStatus::fromErrno(errno);
    if (!sameState(st, state.st()))
        return FileStatus::of(FileProblem::SourceChanged);
    // Another file put under the source's name (an editor saving) is a change as well.
    if (m_sys.statAt(AT_FDCWD, m_where.path.constData(), &st, 0) != 0 || !sameFile(st, state.st()))
        return FileStatus::of(FileProblem::SourceChanged);
    return FileStatus::success();
}
