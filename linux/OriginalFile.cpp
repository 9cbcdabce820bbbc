#include "linux/OriginalFile.h"

#include "engine/NameCollisions.h"
#include "linux/SyscallHelpers.h"

#include <QFile>
#include <QList>

#include <climits>

#include <fcntl.h>

namespace {

// The path of an open folder as the kernel found it; empty where it cannot tell.
QByteArray pathOf(LinuxSyscalls &sys, int folderFd)
{
    QByteArray path(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = sys.folderPath(folderFd, path.data(), size_t(path.size()));
    if (length <= 0 || path[0] != '/')
        return {};
    path.truncate(length);
    return path;
}

// Whether two folders of one file system are one folder reached by spellings that the file system
// takes for one: their paths go down the same folders, and where a step is spelled otherwise, the
// folder it leaves from takes both spellings for one entry. Asked only where the file numbers
// differ, which on some file systems (exFAT through FUSE) they do for each spelling of a name.
bool oneFolderSpelledApart(LinuxSyscalls &sys, int firstFd, int secondFd)
{
    const QByteArray first = pathOf(sys, firstFd);
    const QByteArray second = pathOf(sys, secondFd);
    if (first.isEmpty() || second.isEmpty())
        return false;
    if (first == second)
        return true;
    const QList<QByteArray> steps = first.split('/');
    const QList<QByteArray> otherSteps = second.split('/');
    if (steps.size() != otherSteps.size())
        return false;
    QByteArray walked = "/";
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QByteArray &step = steps[i];
        const QByteArray &other = otherSteps[i];
        if (step != other) {
            if (foldedName(QFile::decodeName(step)) != foldedName(QFile::decodeName(other)))
                return false;
            const int fd =
                openRetrying(sys, AT_FDCWD, walked.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                return false;
            const bool one = namesOneEntry(sys, fd, step.constData(), other.constData());
            sys.closeFd(fd);
            if (!one)
                return false;
        }
        if (!step.isEmpty())
            walked += (walked.endsWith('/') ? "" : "/") + step;
    }
    return true;
}

} // namespace

bool OriginalFile::is(const struct stat &st) const
{
    return sameFile(st, m_read) || pathNames(st);
}

bool OriginalFile::pathNames(const struct stat &st) const
{
    struct stat now;
    return !m_path.path.isEmpty() &&
        m_sys.statAt(AT_FDCWD, m_path.path.constData(), &now, 0) == 0 && sameFile(now, st);
}

bool OriginalFile::isNamedBy(int folderFd, const QByteArray &name) const
{
    const bool sameName = m_path.name == name;
    if (!sameName && m_path.foldedName != foldedName(QFile::decodeName(name)))
        return false;
    struct stat sourceFolder;
    struct stat folder;
    if (m_sys.statAt(AT_FDCWD, m_path.folder.constData(), &sourceFolder, 0) != 0 ||
        m_sys.statFd(folderFd, &folder) != 0 || sourceFolder.st_dev != folder.st_dev)
        return false;
    if (!sameFile(sourceFolder, folder)) {
        // Numbered apart, the folders may still be one where each spelling gets a number.
        const int sourceFolderFd = openRetrying(m_sys, AT_FDCWD, m_path.folder.constData(),
                                                O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (sourceFolderFd < 0)
            return false;
        const bool one = oneFolderSpelledApart(m_sys, sourceFolderFd, folderFd);
        m_sys.closeFd(sourceFolderFd);
        if (!one)
            return false;
    }
    // A name that differs only in case is the source's own where the disk takes the two for one.
    return sameName || namesOneEntry(m_sys, folderFd, name.constData(), m_path.name.constData());
}
