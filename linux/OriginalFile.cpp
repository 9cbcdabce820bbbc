#include "linux/OriginalFile.h"

#include "linux/BeneathFolder.h"
#include "linux/SyscallHelpers.h"

#include <fcntl.h>

bool OriginalFile::is(const struct stat &st) const
{
    return sameFile(st, m_read) || pathNames(st);
}

bool OriginalFile::pathNames(const struct stat &st) const
{
    struct stat now;
    return !m_path.isEmpty() && m_sys.statAt(AT_FDCWD, m_path.constData(), &now, 0) == 0 &&
        sameFile(now, st);
}

bool OriginalFile::isNamedBy(int folderFd, const QByteArray &name) const
{
    const PathSplit split = splitLast(m_path);
    if (split.name != name)
        return false;
    struct stat sourceFolder;
    struct stat folder;
    const QByteArray folderPath = split.folder.isEmpty() ? QByteArray(".") : split.folder;
    return m_sys.statAt(AT_FDCWD, folderPath.constData(), &sourceFolder, 0) == 0 &&
        m_sys.statFd(folderFd, &folder) == 0 && sameFile(sourceFolder, folder);
}
