#include "platform/ApplicationFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString applicationFolder()
{
    return applicationFolderFor(QCoreApplication::applicationDirPath(), QDir::homePath());
}

QString applicationFolderFor(const QString &executableFolder, const QString &homeFolder)
{
    if (executableFolder.isEmpty())
        return QDir::toNativeSeparators(homeFolder);
    const QFileInfo folder(executableFolder);
    // Making a file in a folder takes both write and search rights on it.
    if (folder.isDir() && folder.isWritable() && folder.isExecutable())
        return QDir::toNativeSeparators(executableFolder);
    return QDir::toNativeSeparators(homeFolder);
}
