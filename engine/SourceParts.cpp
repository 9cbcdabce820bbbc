#include "engine/SourceParts.h"

SourceParts splitSourcePath(const QString &path, QChar separator)
{
    SourceParts parts;
    parts.sourcePath = path;
    if (path.isEmpty())
        return parts;

    const qsizetype lastSeparator = path.lastIndexOf(separator);
    if (lastSeparator >= 0)
        parts.sourceFolder = path.left(lastSeparator + 1);
    parts.sourceFileName = path.mid(lastSeparator + 1);

    // Only a dot in the last component starts an extension: dots in folder names do not.
    const qsizetype dot = parts.sourceFileName.lastIndexOf(u'.');
    if (dot < 0) {
        parts.sourceBaseName = parts.sourceFileName;
    } else {
        parts.sourceBaseName = parts.sourceFileName.left(dot);
        parts.sourceExtension = parts.sourceFileName.mid(dot + 1);
    }
    return parts;
}
