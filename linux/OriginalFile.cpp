#include "linux/OriginalFile.h"

#include "engine/NameCollisions.h"
#include "linux/SyscallHelpers.h"

#include <QFile>

#include <fcntl.h>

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
        m_sys.statFd(folderFd, &folder) != 0 || !sameFile(sourceFolder, folder))
        return false;
    // A name that differs only in case is the source's own where the disk takes the two for one.
    return sameName || namesOneEntry(m_sys, folderFd, name.constData(), m_path.name.constData());
}
