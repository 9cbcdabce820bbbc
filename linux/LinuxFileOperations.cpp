#include "linux/LinuxFileOperations.h"

#include "engine/PathSeparator.h"
#include "linux/DataCopier.h"
#include "linux/SyscallHelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <sys/vfs.h>

namespace {

// Above this size a target that may not be replaced is found before the data is written for
// nothing; below it, looking first would cost more than it saves.
constexpr off_t kLookFirstAbove = off_t(1) << 20;

// Names with a ".." component could reach outside the output folder, and a NUL would cut the
// name short at the system boundary: neither is ever passed on.
bool isUsablePath(const QString &path)
{
    return !path.isEmpty() && !path.contains(QChar(0)) && !hasParentComponent(path);
}

// A process killed by SIGXFSZ when a copy meets the file-size limit would lose the whole run;
// ignored, the signal turns into EFBIG for that one copy. A handler someone installed stays.
void ignoreFileSizeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current
        {
        };
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore
            {
            };
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGXFSZ, &ignore, nullptr);
        }
    });
}

// Held copies wait in memory, so a batch holds no more than this before it is put in place.
constexpr qint64 kHeldBytes = qint64(256) << 20;

// Batches of 1,024 replaced 20,000 small files in 2.6 s here, of 256 in 2.8 s, all in one 2.55 s,
// against 3.0 s for writing them in place: beyond a thousand, a batch gains little.
constexpr std::size_t kMostHeld = 1024;

// Replaced files wait for the closing thread; beyond this many the copy closes its own.
constexpr std::size_t kMostWaitingToClose = 64;

// What a run may keep open beside its copies in hand, in descriptors.
struct DescriptorBudget
{
    std::size_t heldCopies = 0; // copies a batch may hold
    std::size_t waitingToClose = 0; // replaced and abandoned files handed to the closing thread
};

// Each held copy keeps a descriptor open, and a folder of its own may keep one more; each file
// that waits to be closed keeps one. All of them fit within what the process may open beside its
// other files, or a replacing run would meet "too many open files" half-way. The usual limit of
// 1,024 descriptors is a default for programs that use select(), which Klovix does not; the
// system lets a process raise it up to its hard limit, and a batch asks for what it needs.
// Where the process may open only a few files, none is held and none waits: each replacement is
// synced on its own, and each replaced file closed at once, which needs no descriptor beyond
// the copy's.
DescriptorBudget descriptorBudget(LinuxSyscalls &sys)
{
    constexpr long long kKeptFree = 64; // the program's own files, the source, the folders
    const long long open =
        sys.openFileLimit(2 * qint64(kMostHeld) + qint64(kMostWaitingToClose) + kKeptFree);
    if (open < 0)
        return {kMostHeld, kMostWaitingToClose};
    const std::size_t spare = open > kKeptFree ? std::size_t(open - kKeptFree) : 0;
    const std::size_t waiting = std::min(spare / 4, kMostWaitingToClose);
    return {std::min((spare - waiting) / 2, kMostHeld), waiting};
}

// A copy is read back in pieces this small, so that a stop lands within a fraction of a second
// even on a stick that reads a few megabytes a second; the kernel's read-ahead keeps the device
// busy between them.
constexpr size_t kCheckPiece = size_t(128) << 10;

// The adversary is a medium that keeps other bytes, not a person who crafts them: a fast digest
// does.
constexpr QCryptographicHash::Algorithm kDigest = QCryptographicHash::Md5;

bool inMemory(LinuxSyscalls &sys, int folderFd)
{
    constexpr decltype(statfs::f_type) kTmpfs = 0x01021994, kRamfs = 0x858458f6;
    struct statfs fs;
    return sys.statFileSystem(folderFd, &fs) == 0 && (fs.f_type == kTmpfs || fs.f_type == kRamfs);
}

QByteArray withoutTrailingSeparators(QByteArray path)
{
    while (path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

LinuxFileOperations::LinuxFileOperations(LinuxSyscalls *syscalls)
    : m_sysHandle(syscalls
                      ? std::shared_ptr<LinuxSyscalls>(std::shared_ptr<LinuxSyscalls>(), syscalls)
                      : std::make_shared<LinuxSyscalls>()),
      m_sys(m_sysHandle.get()),
      m_ownSys(!syscalls),
      m_abandoned(*m_sys),
      m_runSource(*m_sys)
{
    ignoreFileSizeSignal();
}

LinuxFileOperations::~LinuxFileOperations()
{
    endRun();
    // A write-out that the user stopped waiting for goes on until the device has everything;
    // the program need not stay for it. Calls given by a caller may be gone after this object,
    // so a write-out through them is waited for.
    for (const std::unique_ptr<BackgroundSync> &sync : m_leftWriting) {
        if (m_ownSys)
            sync->leave();
        else
            sync->wait();
    }
}

FileStatus LinuxFileOperations::writeOut(WriteOutControl *control)
{
    if (!m_root.isOpen())
        return FileStatus::success(); // no output folder, so nothing was made
    // Replaced files are freed by then, so their blocks do not wait to be written for nothing.
    m_abandoned.waitUntilClosed();
    std::vector<int> fds = {m_root.fd()};
    for (const auto &[device, fd] : m_otherDevices)
        fds.push_back(fd);
    const FileStatus status = waitForDevices(fds, control);
    return status.ok() ? m_devicesStatus : status;
}

// Writes out the file systems that hold `fds` on a thread of its own, and waits for it in steps
// that the control hears and may stop; a stopped write-out goes on by itself.
FileStatus LinuxFileOperations::waitForDevices(const std::vector<int> &fds,
                                               WriteOutControl *control)
{
    std::erase_if(m_leftWriting,
                  [](const std::unique_ptr<BackgroundSync> &sync) { return sync->tryFinish(); });
    auto sync = std::make_unique<BackgroundSync>(m_sysHandle);
    if (const FileStatus started = sync->start(fds); !started)
        return started;
    for (;;) {
        if (control)
            control->stillWaiting();
        if (const std::optional<FileStatus> status = sync->waitFor(std::chrono::milliseconds(50)))
            return *status;
        if (control && control->stopRequested()) {
            m_leftWriting.push_back(std::move(sync));
            return FileStatus::of(FileProblem::Cancelled);
        }
    }
}

qint64 LinuxFileOperations::deviceBytesWritten()
{
    if (m_writtenAtStart.empty())
        return -1;
    long long sectors = 0;
    bool known = false;
    for (const auto &[device, atStart] : m_writtenAtStart) {
        if (atStart < 0)
            continue;
        const long long now = m_sys->deviceSectorsWritten(device);
        if (now < atStart)
            continue; // the device went, or its count began again
        sectors += now - atStart;
        known = true;
    }
    return known ? qint64(sectors) * 512 : -1;
}

bool LinuxFileOperations::heldBatchFull() const
{
    const std::lock_guard<std::mutex> lock(m_heldLock);
    return m_held.size() >= m_heldLimit || m_heldBytes >= kHeldBytes;
}

bool LinuxFileOperations::holdsCopies() const
{
    const std::lock_guard<std::mutex> lock(m_heldLock);
    return !m_held.empty();
}

void LinuxFileOperations::hold(qint64 key, std::unique_ptr<NewFile> file, Place &place,
                               SourceSnapshot source, const QString &target)
{
    const std::lock_guard<std::mutex> lock(m_heldLock);
    // The file names itself through the descriptor that it was made with (NewFile keeps the
    // number), so that descriptor stays open with it: one of another copy into the same folder
    // would leave this one's number closed, free for the next file or folder opened. The batch
    // limit counts a folder descriptor for each copy.
    auto folder = std::make_shared<FolderHandle>(std::move(place.folder));
    m_heldBytes += qint64(source->size());
    m_held.push_back(
        {key, std::move(file), std::move(folder), place.name, std::move(source), target});
}

void LinuxFileOperations::placeHeld(HeldOutcomes &outcomes, WriteOutControl *control)
{
    std::vector<HeldCopy> held;
    {
        const std::lock_guard<std::mutex> lock(m_heldLock);
        held.swap(m_held);
        m_heldBytes = 0;
    }
    if (held.empty())
        return;
    std::sort(held.begin(), held.end(),
              [](const HeldCopy &a, const HeldCopy &b) { return a.key < b.key; });
    // One write-out per file system, through a folder of it that a held copy goes into.
    std::vector<int> fds;
    std::vector<dev_t> devices;
    for (const HeldCopy &copy : held) {
        if (std::find(devices.begin(), devices.end(), copy.file->own().st_dev) == devices.end()) {
            devices.push_back(copy.file->own().st_dev);
            fds.push_back(copy.folder->fd());
        }
    }
    const FileStatus synced = waitForDevices(fds, control);
    if (synced.problem == FileProblem::Cancelled && !m_leftWriting.empty()) {
        // Their pages are on their way to the device: closed now, they would hold this thread
        // until they are written. The write-out left behind closes them once it has returned.
        std::vector<int> dropped;
        for (HeldCopy &copy : held) {
            if (copy.file->isUnnamed())
                dropped.push_back(copy.file->release());
        }
        m_leftWriting.back()->closeWhenDone(dropped);
    }
    for (HeldCopy &copy : held) {
        if (!synced) {
            // Not on the device, or no longer waited for: the file it was to replace stays.
            outcomes.placed(copy.key, synced, false);
            continue;
        }
        const int folder = copy.folder->fd();
        const OriginalFile original(*m_sys, copy.source->st(), m_runSource.where());
        const FileStatus placed = explained(namingProblem(folder, copy.file->placeHeld(original)));
        bool replacedRunCopy = false;
        if (placed) {
            noteDevice(copy.file->own().st_dev, folder);
            replacedRunCopy = notePlaced(*copy.file, folder, copy.name, copy.target);
        }
        outcomes.placed(copy.key, placed, replacedRunCopy);
    }
}

FileStatus LinuxFileOperations::confirmOnDevice(const QString &target)
{
    const Place place = resolve(target);
    if (!place.status)
        return FileStatus::of(FileProblem::NotOnDevice);
    const int fd = m_sys->openAt(place.folder.fd(), place.name.constData(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0)
        return {FileProblem::NotOnDevice, errno};
    int result;
    do {
        result = m_sys->dataSync(fd);
    } while (result != 0 && errno == EINTR);
    const int error = errno;
    m_sys->closeFd(fd);
    if (result != 0)
        return {FileProblem::NotOnDevice, error};
    return FileStatus::success();
}

// Counted as the user may use it: a root-owned process may also use the blocks kept for root,
// so for it this says "no room" a little early, never late. A look costs a system call, and a run
// of small copies asks for every copy: after a look that found room for many more copies, the
// next looks wait until this run's own copies could have used it up (each ask starts one copy),
// a thousand asks at most, as other programs may write to the disk too.
bool LinuxFileOperations::hasRoomFor(qint64 copies, qint64 bytes)
{
    if (!m_root.isOpen() || copies <= 0)
        return true;
    if (m_asksBeforeLook.fetch_sub(1, std::memory_order_relaxed) > 0)
        return true;
    struct statfs fs;
    if (m_sys->statFileSystem(m_root.fd(), &fs) != 0)
        return true;
    const qint64 block = fs.f_frsize > 0 ? qint64(fs.f_frsize) : qint64(fs.f_bsize);
    if (block <= 0 || fs.f_blocks == 0)
        return true; // a file system that counts no blocks (FUSE, some network ones)
    // Beside its data a file may need blocks of its own: an inode table's, a folder's entry
    // block, the map of a file in many pieces (one block in 256, as a nearly full disk breaks it
    // up).
    const qint64 dataBlocks = (qMax<qint64>(bytes, 0) + block - 1) / block;
    const qint64 blocksEach = dataBlocks + dataBlocks / 256 + 4;
    qint64 fit = qint64(fs.f_bavail) / blocksEach;
    if (fs.f_files > 0)
        fit = qMin(fit, qint64(fs.f_ffree));
    // The copy in hand when looking may still take up to one copy's worth.
    m_asksBeforeLook.store(std::clamp<qint64>(fit - copies - 1, 0, 1024),
                           std::memory_order_relaxed);
    return fit >= copies;
}

bool LinuxFileOperations::checksCopies() const
{
    return m_checkCopies.load();
}

// Takes the digest of the source as the copy `key` was made from it, once per state of the
// source. Its bytes are in memory still, from the copy.
void LinuxFileOperations::noteSource(qint64 key, const SourceSnapshot &snapshot,
                                     const SourceFile &watched)
{
    const std::lock_guard<std::mutex> lock(m_digestLock);
    const auto [known, isNew] = m_digestOfSource.try_emplace(snapshot, m_digests.size());
    if (isNew)
        m_digests.push_back({digestOf(*snapshot, watched), snapshot->size()});
    if (known->second > 0)
        m_digestOfCopy[key] = known->second;
}

QByteArray LinuxFileOperations::digestOf(const SourceState &source, const SourceFile &watched) const
{
    QCryptographicHash hash(kDigest);
    const SourceView view = source.view();
    if (view.bytes) {
        hash.addData(QByteArrayView(view.bytes, qsizetype(view.size)));
        return hash.result();
    }
    const std::unique_ptr<char[]> buffer(new char[kCheckPiece]);
    for (off_t done = 0; done < view.size;) {
        const ssize_t n =
            m_sys->readAt(view.fd, buffer.get(),
                          size_t(std::min<off_t>(off_t(kCheckPiece), view.size - done)), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return QByteArray();
        hash.addData(QByteArrayView(buffer.get(), qsizetype(n)));
        done += n;
    }
    return watched.checkUnchanged(source) ? hash.result() : QByteArray();
}

FileStatus LinuxFileOperations::checkCopy(qint64 key, const QString &target, CheckControl *control)
{
    SourceDigest made;
    {
        const std::lock_guard<std::mutex> lock(m_digestLock);
        const auto other = m_digestOfCopy.find(key);
        const std::size_t which = other == m_digestOfCopy.end() ? 0 : other->second;
        if (which >= m_digests.size())
            return FileStatus::success(); // not made in this run's checked copying
        made = m_digests[which];
    }
    // What the copy was made from is no longer known: it cannot be told right or wrong.
    if (made.digest.isEmpty())
        return FileStatus::of(FileProblem::SourceChanged);
    const Place place = resolve(target);
    if (!place.status) {
        return place.status.problem == FileProblem::SystemError
            ? FileStatus {FileProblem::UnreadableOnDevice, place.status.systemError}
            : place.status;
    }
    const int fd = m_sys->openAt(place.folder.fd(), place.name.constData(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0)
        return {FileProblem::UnreadableOnDevice, errno};
    const FileStatus status = readBack(fd, made.digest, made.size, control);
    m_sys->closeFd(fd);
    return status;
}

// Reads the open copy from the device and compares it with the digest of what it was made from.
FileStatus LinuxFileOperations::readBack(int fd, const QByteArray &digest, off_t size,
                                         CheckControl *control)
{
    struct stat st;
    if (m_sys->statFd(fd, &st) != 0)
        return {FileProblem::UnreadableOnDevice, errno};
    if (st.st_size != size)
        return FileStatus::of(FileProblem::DifferentOnDevice);
    // The write-out has made its pages clean, so they can go: what is read then comes from the
    // device. Dropped after the reading too, so that a check of many copies fills no memory.
    m_sys->dropCachedPages(fd);
    const auto dropAgain = qScopeGuard([this, fd] { m_sys->dropCachedPages(fd); });
    QCryptographicHash hash(kDigest);
    const std::unique_ptr<char[]> buffer(new char[kCheckPiece]);
    for (off_t done = 0; done < size;) {
        if (control && control->stopRequested())
            return FileStatus::of(FileProblem::Cancelled);
        const ssize_t n = m_sys->readAt(
            fd, buffer.get(), size_t(std::min<off_t>(off_t(kCheckPiece), size - done)), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {FileProblem::UnreadableOnDevice, errno};
        if (n == 0)
            return FileStatus::of(FileProblem::DifferentOnDevice); // shorter than it says
        hash.addData(QByteArrayView(buffer.get(), qsizetype(n)));
        done += n;
        if (control)
            control->bytesChecked(n);
    }
    return hash.result() == digest ? FileStatus::success()
                                   : FileStatus::of(FileProblem::DifferentOnDevice);
}

qint64 LinuxFileOperations::beginRun(const QString &source, const QString &outputFolder)
{
    endRun();
    m_inRun = true;
    m_ways.reset();
    m_runSourceName = source;
    m_haveOutputFolder = !outputFolder.isEmpty();
    if (m_haveOutputFolder) {
        const QByteArray folder = QFile::encodeName(outputFolder);
        m_outputFolder = withoutTrailingSeparators(folder);
        OpenedFolder root = outputFolder.contains(QChar(0))
            ? OpenedFolder {{}, FileStatus::fromErrno(ENOENT)}
            : openFolder(*m_sys, folder);
        m_root = std::move(root.folder);
        m_rootStatus = root.status;
        struct stat st;
        if (m_root.isOpen() && m_sys->statFd(m_root.fd(), &st) == 0)
            m_rootDevice = st.st_dev;
    }
    if (m_rootDevice != 0)
        m_writtenAtStart.emplace_back(m_rootDevice, m_sys->deviceSectorsWritten(m_rootDevice));
    if (m_root.isOpen()) {
        // Whether the output folder's file system has unnamed files: the run's copies are made
        // on one thread where it has none (see allowsParallelCopies()).
        const int fd = openRetrying(*m_sys, m_root.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            m_sys->closeFd(fd);
        else if (refusesUnnamedFile(errno))
            m_ways.unnamedFiles.store(false, std::memory_order_relaxed);
    }
    const DescriptorBudget budget = descriptorBudget(*m_sys);
    m_heldLimit = budget.heldCopies;
    m_asksBeforeLook = 0;
    m_abandoned.setMostWaiting(budget.waitingToClose);
    // Sticks and cards may take every write and keep other bytes; only the machine's own disk
    // is trusted to keep what it was given. A folder in memory (tmpfs, ramfs) has no device to
    // lie: reading it back would read the same pages.
    m_checkCopies =
        m_root.isOpen() && !inMemory(*m_sys, m_root.fd()) && !m_sys->isFixedDisk(m_rootDevice);
    const SourceFile::Look first = m_runSource.open(QFile::encodeName(source));
    return first.snapshot ? qint64(first.snapshot->size()) : 0;
}

void LinuxFileOperations::endRun()
{
    {
        // Held copies that were never put in place leave the files they were to replace as
        // they are.
        const std::lock_guard<std::mutex> lock(m_heldLock);
        m_held.clear();
        m_heldBytes = 0;
    }
    m_writtenAtStart.clear();
    m_checkCopies = false;
    {
        const std::lock_guard<std::mutex> lock(m_digestLock);
        m_digests.clear();
        m_digestOfSource.clear();
        m_digestOfCopy.clear();
    }
    m_abandoned.waitUntilClosed();
    m_runSource.close();
    for (const auto &[device, fd] : m_otherDevices)
        m_sys->closeFd(fd);
    m_otherDevices.clear();
    m_devicesStatus = FileStatus::success();
    m_rootDevice = 0;
    m_root.reset();
    m_rootStatus = FileStatus::success();
    m_outputFolder.clear();
    m_haveOutputFolder = false;
    m_runSourceName.clear();
    m_made.clear();
    {
        const std::lock_guard<std::mutex> lock(m_accessLock);
        m_accessKnown = false;
    }
    m_inRun = false;
}

// In a run, a path is taken apart below the output folder and its folder resolved beneath it;
// outside one, the path's own folder is taken as it stands.
LinuxFileOperations::Place LinuxFileOperations::resolve(const QString &path) const
{
    const auto nowhere = [](FileStatus status) { return Place {{}, {}, status}; };
    if (!isUsablePath(path))
        return nowhere(FileStatus::of(FileProblem::OutsideOutputFolder));
    const QByteArray native = QFile::encodeName(path);
    PathSplit split;
    OpenedFolder opened;
    if (m_inRun && m_haveOutputFolder) {
        const qsizetype prefix = m_outputFolder.size();
        if (!native.startsWith(m_outputFolder) || (native.size() > prefix && native[prefix] != '/'))
            return nowhere(FileStatus::of(FileProblem::OutsideOutputFolder));
        if (!m_root.isOpen())
            return nowhere(m_rootStatus);
        QByteArray relative = native.mid(prefix);
        while (relative.startsWith('/'))
            relative.remove(0, 1);
        split = splitLast(relative);
        opened = openFolderBeneath(*m_sys, m_root.fd(), split.folder);
    } else {
        split = splitLast(native);
        opened = openFolder(*m_sys, split.folder);
    }
    return {std::move(opened.folder), split.name, opened.status};
}

FileStatus LinuxFileOperations::makeFolder(const QString &path)
{
    const Place place = resolve(path);
    if (!place.status)
        return explained(place.status);
    if (place.name.isEmpty() || place.name == ".")
        return FileStatus::fromErrno(EEXIST); // the output folder itself
    if (m_sys->makeDirAt(place.folder.fd(), place.name.constData(), 0777) != 0) {
        const FileStatus failed = FileStatus::fromErrno(errno);
        return explained(spaceProblem(place.folder.fd(), namingProblem(place.folder.fd(), failed)));
    }
    return FileStatus::success();
}

// A file system that does not take a name says so in the words of another failure: EINVAL, or
// ENOENT (exFAT through FUSE) although the folder is there.
FileStatus LinuxFileOperations::namingProblem(int folderFd, const FileStatus &status) const
{
    if (status.problem != FileProblem::SystemError ||
        (status.systemError != EINVAL && status.systemError != ENOENT))
        return status;
    struct stat folder;
    if (m_sys->statFd(folderFd, &folder) == 0 && folder.st_nlink > 0)
        return FileStatus::of(FileProblem::NameNotAllowed);
    return status;
}

// ENOSPC says the same whether the blocks or the inodes ran out; a disk full of small files may
// show free space and still take no new file, and "no space" would send the user to look for
// space that is there.
FileStatus LinuxFileOperations::spaceProblem(int folderFd, const FileStatus &status) const
{
    if (status.problem != FileProblem::SystemError || status.systemError != ENOSPC)
        return status;
    struct statfs fs;
    // File systems that keep no count of inodes (FAT, exFAT, btrfs) give 0 of 0.
    if (m_sys->statFileSystem(folderFd, &fs) == 0 && fs.f_files > 0 && fs.f_ffree == 0)
        return FileStatus::of(FileProblem::NoFreeInodes);
    return status;
}

// Once the output folder is removed, every copy fails with whatever the system says of a folder
// that is gone ("no such file", "no access"); the reason the user needs is that it is gone.
FileStatus LinuxFileOperations::explained(const FileStatus &status) const
{
    if (status.problem != FileProblem::SystemError || !m_inRun || !m_root.isOpen())
        return status;
    struct stat st;
    if (m_sys->statFd(m_root.fd(), &st) == 0 && st.st_nlink == 0)
        return FileStatus::of(FileProblem::OutputFolderGone);
    return status;
}

FileStatus LinuxFileOperations::copyFile(const QString &source, const QString &target,
                                         CopyControl *control)
{
    // Memory that the system will not give (a limit on the address space, say) fails this copy;
    // whatever it made goes with the objects that unwind, and the run goes on.
    try {
        return explained(copyFileHere(source, target, control));
    } catch (const std::bad_alloc &) {
        return FileStatus::fromErrno(ENOMEM);
    }
}

FileStatus LinuxFileOperations::copyFileHere(const QString &source, const QString &target,
                                             CopyControl *control)
{
    Place place = resolve(target);
    if (!place.status)
        return place.status;
    // A name that ends in a separator, or the folder itself, can only be a folder.
    if (place.name.isEmpty() || place.name == "." || target.endsWith(u'/'))
        return FileStatus::fromErrno(EISDIR);

    if (m_inRun && source == m_runSourceName) {
        const SourceFile::Look now = m_runSource.now();
        if (!now.status)
            return now.status;
        const int folder = place.folder.fd(); // a held copy takes the place with it
        const FileStatus status =
            spaceProblem(folder, copyInto(now.snapshot, m_runSource, place, target, control, true));
        // The space that this copy took is free only once its file is closed; a copy tried
        // again after a full disk must find it free.
        if (status.diskFull())
            m_abandoned.waitUntilClosed();
        return status;
    }
    SourceFile own(*m_sys);
    const SourceFile::Look opened = own.open(QFile::encodeName(source));
    FileStatus status = opened.status;
    if (status) {
        const int folder = place.folder.fd();
        status =
            spaceProblem(folder, copyInto(opened.snapshot, own, place, target, control, false));
    }
    if (!m_inRun) // no endRun() will come to wait for what this copy let go
        m_abandoned.waitUntilClosed();
    return status;
}

FileStatus LinuxFileOperations::copyInto(const SourceSnapshot &snapshot, const SourceFile &watched,
                                         Place &place, const QString &target, CopyControl *control,
                                         bool mayHold)
{
    const SourceState &source = *snapshot;
    const SourceView view = source.view();
    const int folder = place.folder.fd();
    const OriginalFile original(*m_sys, source.st(), watched.where());
    // Under the source's own name, a copy could only undo whatever was saved there meanwhile.
    if (original.isNamedBy(folder, place.name))
        return FileStatus::of(FileProblem::TargetIsSource);
    if (!view.bytes && view.size > kLookFirstAbove) {
        if (const FileStatus status = examineTarget(*m_sys, folder, place.name, original).status;
            !status)
            return status;
    }

    // Never more access than the source grants: with an access list, its owning group's bits.
    const SourceAccess access = accessOf(source);
    struct stat granted = source.st();
    granted.st_mode = (granted.st_mode & ~mode_t(0777)) | access.mode;
    auto file = std::make_unique<NewFile>(*m_sys, m_ways, m_abandoned, folder, place.name);
    if (const FileStatus status = file->create(access.mode); !status)
        return status;
    // A change shows in the source's size or times only once the tick of its times in which it
    // last changed is past (a whole second on a stick): a copy that starts sooner is compared.
    const bool timesTell = view.bytes || watched.settled(source.st());
    DataCopier copier(*m_sys, m_ways.firstData, control);
    if (const FileStatus status = copier.copy(view, file->fd()); !status)
        return status;
    // Bytes held in memory are the source as it was when the copy started; bytes read from the
    // file are that only if the file did not change while they were read.
    if (!view.bytes) {
        if (const FileStatus status = watched.checkUnchanged(source); !status)
            return status;
    }
    if (!timesTell) {
        if (const FileStatus status = copier.compare(view, file->fd()); !status)
            return status;
        if (const FileStatus status = watched.checkUnchanged(source); !status)
            return status;
    }
    if (const FileStatus status = file->finish(granted); !status)
        return status;
    giveAccess(*m_sys, file->fd(), access);
    const qint64 key = control ? control->holdKey() : -1;
    // A folder beneath the output folder may be a stick's mount point on a fixed disk.
    if (m_inRun && key >= 0 && !m_checkCopies.load() && file->own().st_dev != m_rootDevice)
        noteDevice(file->own().st_dev, folder);
    if (m_inRun && key >= 0 && m_checkCopies.load())
        noteSource(key, snapshot, watched);
    // A replacement waits until its data are on the device; many wait behind one write-out of
    // the file system, where one each would cost a journal commit per copy.
    const bool holding = mayHold && m_inRun && key >= 0 && m_heldLimit > 0 && file->isUnnamed();
    const FileStatus placed = namingProblem(folder, file->place(original, holding));
    if (placed.problem == FileProblem::Held) {
        hold(key, std::move(file), place, snapshot, target);
        return placed;
    }
    if (placed) {
        noteDevice(file->own().st_dev, folder);
        if (notePlaced(*file, folder, place.name, target) && control)
            control->replacedRunCopy();
    }
    return placed;
}

// Looked at once for the copies of one source as it is: a change of its list changes its ctime.
SourceAccess LinuxFileOperations::accessOf(const SourceState &source)
{
    const struct stat &st = source.st();
    {
        const std::lock_guard<std::mutex> lock(m_accessLock);
        if (m_accessKnown && sameFile(m_accessOf, st) && m_accessOf.st_mode == st.st_mode &&
            m_accessOf.st_ctim.tv_sec == st.st_ctim.tv_sec &&
            m_accessOf.st_ctim.tv_nsec == st.st_ctim.tv_nsec)
            return m_access;
    }
    SourceAccess access = sourceAccess(*m_sys, source.fd(), st.st_mode);
    const std::lock_guard<std::mutex> lock(m_accessLock);
    m_accessOf = st;
    m_access = access;
    m_accessKnown = true;
    return access;
}

// A copy that replaced a file under a name that this run made before, in any spelling, may have
// replaced its own run's copy: true where the disk takes the spellings for one.
bool LinuxFileOperations::notePlaced(const NewFile &file, int folderFd, const QByteArray &name,
                                     const QString &target)
{
    if (!m_inRun)
        return false;
    const bool replacedRunCopy =
        file.replacedAFile() && m_made.contains(target) && foldsWithOtherSpelling(folderFd, name);
    m_made.add(target);
    return replacedRunCopy;
}

// Whether the disk takes another spelling of the name (its letters in the other case) for the
// same name. A name without such a spelling is taken as folding, so that the run hears of it
// and tells a name repeated letter for letter from one composed another way.
bool LinuxFileOperations::foldsWithOtherSpelling(int folderFd, const QByteArray &name) const
{
    const QString spelled = QFile::decodeName(name);
    QString other = spelled.toUpper();
    if (other == spelled)
        other = spelled.toLower();
    if (other == spelled)
        return true;
    return namesOneEntry(*m_sys, folderFd, name.constData(), QFile::encodeName(other).constData());
}

void LinuxFileOperations::noteDevice(dev_t device, int folderFd)
{
    if (!m_inRun || device == m_rootDevice)
        return;
    const std::lock_guard<std::mutex> lock(m_devicesLock);
    for (const auto &[known, fd] : m_otherDevices) {
        if (known == device)
            return;
    }
    const int fd = m_sys->openAt(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (!m_sys->isFixedDisk(device))
        m_checkCopies = true;
    if (fd >= 0)
        m_otherDevices.emplace_back(device, fd);
    else if (m_devicesStatus.ok())
        m_devicesStatus = FileStatus::fromErrno(errno); // its copies cannot be said to be written
}
