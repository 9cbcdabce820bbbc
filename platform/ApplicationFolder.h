#pragma once

#include <QString>

// The folder where the dialogs start when nothing else is set: the executable's folder for a
// program run from a folder of its own that the user may write (portable, or the build folder),
// otherwise the home folder (an installed program's folder holds none of the user's files).
QString applicationFolder();

// The rule behind applicationFolder(), given both candidates.
QString applicationFolderFor(const QString &executableFolder, const QString &homeFolder);

// Whether a folder is one where installed programs live (/usr, /bin, /sbin, /opt and below),
// also when it is reached through a symbolic link.
bool isSystemFolder(const QString &folder);
