#pragma once

#include <QString>

// The folder where the dialogs start when nothing else is set: the executable's folder when the
// user may write there, otherwise the home folder (an installed program's folder is read-only).
QString applicationFolder();

// The rule behind applicationFolder(), given both candidates.
QString applicationFolderFor(const QString &executableFolder, const QString &homeFolder);
