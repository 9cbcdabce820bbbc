#include "engine/PathNames.h"

bool pathReachesSystemIntact(const QString &path)
{
    if (path.contains(QChar::ReplacementCharacter) || path.contains(QChar::Null))
        return false;
    // The names go to the system in the locale's encoding, as QFile::encodeName gives them on
    // Linux; the engine itself touches no files.
    return QString::fromLocal8Bit(path.toLocal8Bit()) == path;
}
