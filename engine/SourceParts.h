#pragma once

#include "engine/PathSeparator.h"

#include <QString>

struct SourceParts
{
    QString sourcePath;
    QString sourceFolder; // ends with the separator; empty when the path names no folder
    QString sourceBaseName;
    QString sourceExtension; // without the dot
    QString sourceFileName; // the last component exactly as it stands
};

SourceParts splitSourcePath(const QString &path, QChar separator = kPathSeparator);
