#include "engine/PathNames.h"

#include <QFile>

bool pathReachesSystemIntact(const QString &path)
{
    if (path.contains(QChar::ReplacementCharacter) || path.contains(QChar::Null))
        return false;
    return QFile::decodeName(QFile::encodeName(path)) == path;
}
