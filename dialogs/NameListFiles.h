#pragma once

#include "engine/NameListFile.h"
#include "engine/NameListText.h"

#include <QString>

// Loads and saves ".lst" files. What a list file may hold and how its bytes read are the engine's
// rules (engine/NameListFile.h); this is the file access around them.
class NameListFiles
{
public:
    virtual ~NameListFiles() = default;

    // The list in the file, as nameListFromBytes reads its bytes. Only a regular file is read,
    // never more than the limit allows.
    virtual NameListFileResult readNameListFile(const QString &path,
                                                const NameListLimits &limits = {}) = 0;

    // Writes the bytes of nameListFileBytes(text). The old file stays whole when the write fails.
    virtual NameListFileResult writeNameListFile(const QString &path, const NameListText &text) = 0;
};
