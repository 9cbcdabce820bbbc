#pragma once

#include "engine/NameListText.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <climits>

struct NameListFileResult
{
    bool ok = false;
    NameListText text; // the loaded list text (loads only)
    QString error; // why the file could not be read or written, for the message box
};

// What a list file may hold. The list box shows the largest such list without a freeze: its
// cost grows with the number of lines far more than with their length. No line may be longer
// than the longest path the system takes, as each name becomes a path beneath the output folder.
struct NameListLimits
{
    qint64 fileBytes = 4 * 1024 * 1024;
    qsizetype lines = 50'000;
    qsizetype lineBytes = PATH_MAX - 1; // the line in UTF-8, as it reaches the system calls
};

// Reads a ".lst" file: lines end at CR LF, a lone CR or a lone LF; the result is CR LF followed by
// the lines joined with CR LF, or "" for a file without lines. UTF-8 (a byte-order mark is
// skipped), or UTF-16 LE or BE with its byte-order mark; a file that is not valid UTF-8 is read as
// Windows-1251. Only a regular file is read, never more than the limit; a file beyond the limits,
// a line that holds a NUL character and damaged UTF-16 are refused, and the error says why.
NameListFileResult readNameListFile(const QString &path, const NameListLimits &limits = {});

// The list text that a file of these bytes gives, as readNameListFile reads it.
NameListFileResult nameListFromBytes(const QByteArray &bytes, const NameListLimits &limits = {});

// Writes the text followed by CR LF, in UTF-8 without a byte-order mark. The old file stays whole
// when the write fails.
NameListFileResult writeNameListFile(const QString &path, const NameListText &text);
