#include "platform/ApplicationFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

bool isBeneathSystemRoot(const QString &absolutePath)
{
    static const QStringList roots {QStringLiteral("/usr"), QStringLiteral("/bin"),
                                    QStringLiteral("/sbin"), QStringLiteral("/opt")};
    for (const QString &root : roots) {
        if (absolutePath == root || absolutePath.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

QString applicationFolder()
{
    return applicationFolderFor(QCoreApplication::applicationDirPath(), QDir::homePath());
}

bool isSystemFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (isBeneathSystemRoot(cleaned))
        return true;
    // A link such as /home/me/bin/klovix -> /usr/lib/klovix still reaches an installed program.
    const QString canonical = QFileInfo(cleaned).canonicalFilePath();
    return !canonical.isEmpty() && isBeneathSystemRoot(canonical);
}

QString applicationFolderFor(const QString &executableFolder, const QString &homeFolder)
{
    if (executableFolder.isEmpty())
        return QDir::toNativeSeparators(homeFolder);
    // Root may write into /usr/bin, but the user's files are never there.
    if (isSystemFolder(executableFolder))
        return QDir::toNativeSeparators(homeFolder);
    const QFileInfo folder(executableFolder);
    // Making a file in a folder takes both write and search rights on it.
    if (folder.isDir() && folder.isWritable() && folder.isExecutable())
        return QDir::toNativeSeparators(executableFolder);
    return QDir::toNativeSeparators(homeFolder);
}
