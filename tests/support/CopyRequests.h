/*
 * Builds CopyRequest values the way the window would fill them, so a test can state the request it
 * expects. numbered sets every field from its arguments. list reuses numbered with fixed numbered
 * values, then adds the name list.
 */
#pragma once

#include "engine/CopyRequest.h"

// Requests as the window would fill them, for the source "page." + extension in sourceFolder.
namespace CopyRequests {

inline CopyRequest numbered(CopyMode mode, const QString &prefix, qint32 start,
                            const QString &suffix, qint32 count,
                            const QString &extension = QStringLiteral("htm"),
                            const QString &sourceFolder = QStringLiteral("/src"),
                            const QString &outputFolder = QStringLiteral("/out"))
{
    CopyRequest request;
    request.mode = mode;
    request.sourceFileName = "page." + extension;
    // With extension "txt" and the default folder, sourceFileName is "page.txt" and sourcePath is
    // "/src/page.txt".
    request.sourcePath = sourceFolder + '/' + request.sourceFileName;
    request.sourceExtension = extension;
    request.outputFolder = outputFolder;
    request.prefix = prefix;
    request.startNumber = start;
    request.suffix = suffix;
    request.copyCount = count;
    return request;
}

inline CopyRequest list(CopyMode mode, const QString &names,
                        const QString &sourceFolder = QStringLiteral("/src"),
                        const QString &outputFolder = QStringLiteral("/out"))
{
    // The numbered fields take fixed values: empty prefix and suffix, start 1, count 5, extension
    // "htm".
    CopyRequest request = numbered(mode, QString(), 1, QString(), 5, QStringLiteral("htm"),
                                   sourceFolder, outputFolder);
    request.nameList = names;
    return request;
}

} // namespace CopyRequests
