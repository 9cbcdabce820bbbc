#pragma once

#include "engine/NameListText.h"

#include <QString>

struct NameListFileResult
{
    bool ok = false;
    NameListText text; // the loaded list text (loads only)
    QString error; // why the file could not be read or written, for the message box
};

// Reads a ".lst" file: lines end at CR LF, a lone CR or a lone LF; the result is CR LF followed by
// the lines joined with CR LF, or "" for a file without lines. UTF-8 (a byte-order mark is
// skipped); a file that is not valid UTF-8 is read as Windows-1251.
NameListFileResult readNameListFile(const QString &path);

// Writes the text followed by CR LF, in UTF-8 without a byte-order mark. The old file stays whole
// when the write fails.
NameListFileResult writeNameListFile(const QString &path, const NameListText &text);
