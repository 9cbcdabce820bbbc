#include "platform/QtSettingsOffDisk.h"

#include <QSettings>

void keepQtSettingsOffDisk()
{
    // On Unix the user's settings are files under this folder. /dev/null exists on every Unix
    // and is no folder, so no file under it can be read, made or written, not even by root:
    // QSettings finds the file unwritable and drops what would have been written. (On Windows the
    // native settings live in the registry and this path is not looked at.)
    static const bool done = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("/dev/null"));
        return true;
    }();
    Q_UNUSED(done);
}
