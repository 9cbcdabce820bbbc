#include "linux/BeneathFolder.h"

#include "linux/SyscallHelpers.h"

#include <QList>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <linux/openat2.h>

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// False once the kernel has said that it has no openat2; the walk then does all the work.
std::atomic<bool> g_haveOpenat2 {true};

// True when the folder `fd` is the root or lies beneath it: its parents, followed up through
// "..", reach the root before they reach the top of the file system.
bool liesBeneath(LinuxSyscalls &sys, int fd, const struct stat &root)
{
    struct stat here;
    if (sys.statFd(fd, &here) != 0)
        return false;
    FolderHandle current(&sys, -1, false);
    int currentFd = fd;
    for (int depth = 0; depth < 4096; ++depth) {
        if (sameFile(here, root))
            return true;
        FolderHandle parent(&sys, openRetrying(sys, currentFd, "..", kFolderFlags), true);
        struct stat up;
        if (!parent.isOpen() || sys.statFd(parent.fd(), &up) != 0 || sameFile(up, here))
            return false; // the top, where ".." is the folder itself
        current = std::move(parent);
        currentFd = current.fd();
        here = up;
    }
    return false;
}

// Component by component, never following a link blindly: a link is followed only to a folder
// that lies beneath the root. Used where openat2 is missing or refuses a link that may still stay
// inside (an absolute link to a folder beneath the root).
OpenedFolder walkBeneath(LinuxSyscalls &sys, int rootFd, const QByteArray &relative)
{
    struct stat root;
    if (sys.statFd(rootFd, &root) != 0) {
        return {{}, FileStatus::fromErrno(errno)};
    }
    FolderHandle current(&sys, rootFd, false);
    for (const QByteArray &component : relative.split('/')) {
        if (component.isEmpty() || component == ".")
            continue;
        if (component == "..") {
            return {{}, FileStatus::of(FileProblem::OutsideOutputFolder)};
        }
        int fd = openRetrying(sys, current.fd(), component.constData(), kFolderFlags | O_NOFOLLOW);
        if (fd < 0 && (errno == ENOTDIR || errno == ELOOP)) {
            const int error = errno;
            struct stat link;
            if (sys.statAt(current.fd(), component.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISLNK(link.st_mode)) {
                return {{}, FileStatus::fromErrno(error)};
            }
            fd = openRetrying(sys, current.fd(), component.constData(), kFolderFlags);
            if (fd >= 0 && !liesBeneath(sys, fd, root)) {
                sys.closeFd(fd);
                return {{}, FileStatus::of(FileProblem::OutsideOutputFolder)};
            }
        }
        if (fd < 0) {
            return {{}, FileStatus::fromErrno(errno)};
        }
        current = FolderHandle(&sys, fd, true);
    }
    return {std::move(current), FileStatus::success()};
}

} // namespace

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        reset();
        m_sys = other.m_sys;
        m_fd = other.m_fd;
        m_owned = other.m_owned;
        other.m_fd = -1;
        other.m_owned = false;
    }
    return *this;
}

void FolderHandle::reset()
{
    if (m_owned && m_fd >= 0)
        m_sys->closeFd(m_fd);
    m_fd = -1;
    m_owned = false;
}

OpenedFolder openFolderBeneath(LinuxSyscalls &sys, int rootFd, const QByteArray &relative)
{
    bool isRoot = true;
    for (const QByteArray &component : relative.split('/'))
        isRoot = isRoot && (component.isEmpty() || component == ".");
    if (isRoot)
        return {FolderHandle(&sys, rootFd, false), FileStatus::success()};

    if (g_haveOpenat2.load(std::memory_order_relaxed)) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = sys.openBeneath(rootFd, relative.constData(), kFolderFlags,
                                           RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
            if (fd >= 0)
                return {FolderHandle(&sys, fd, true), FileStatus::success()};
            if (errno == ENOSYS)
                g_haveOpenat2.store(false, std::memory_order_relaxed);
            // EAGAIN: a rename raced the lookup; EXDEV, ELOOP: a link that the walk looks at.
            if (errno == EAGAIN || errno == EINTR)
                continue;
            if (errno != ENOSYS && errno != EXDEV && errno != ELOOP && errno != EINVAL &&
                errno != E2BIG) {
                return {{}, FileStatus::fromErrno(errno)};
            }
            break;
        }
    }
    return walkBeneath(sys, rootFd, relative);
}

OpenedFolder openFolder(LinuxSyscalls &sys, const QByteArray &path)
{
    const int fd =
        openRetrying(sys, AT_FDCWD, path.isEmpty() ? "." : path.constData(), kFolderFlags);
    if (fd < 0) {
        return {{}, FileStatus::fromErrno(errno)};
    }
    return {FolderHandle(&sys, fd, true), FileStatus::success()};
}

PathSplit splitLast(const QByteArray &path)
{
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const qsizetype slash = end > 0 ? path.lastIndexOf('/', end - 1) : -1;
    PathSplit split;
    split.name = path.mid(slash + 1, end - slash - 1);
    split.folder = slash == 0 ? QByteArray("/") : slash < 0 ? QByteArray() : path.left(slash);
    return split;
}
