#pragma once

#include "engine/NameListText.h"

#include <QString>
#include <QtGlobal>

enum class CopyMode {
    NumberedFlat,
    NumberedFolders,
    NumberedFoldersKeepName,
    ListFlat,
    ListFolders,
};

// The inputs of one copy run, gathered by the window when the write button is pressed.
struct CopyRequest
{
    CopyMode mode = CopyMode::NumberedFlat;
    QString sourcePath;
    QString sourceExtension; // without the dot; may be empty
    QString sourceFileName;
    QString outputFolder; // exactly as stored; may end with a separator
    QString prefix;
    QString suffix;
    qint32 startNumber = 0;
    qint32 copyCount = 0;
    NameListText nameList;
};

// The mode follows the three check boxes; keep-name is only looked at for numbered folders.
CopyMode copyModeFor(bool listTicked, bool folderTicked, bool keepNameTicked);

// The value of a start or count box: the number the text begins with, rounded half to even and
// held to the 32-bit range; 0 when the text does not begin with a number.
qint32 numberFromBoxText(const QString &text);
