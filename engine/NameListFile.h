#pragma once

#include "engine/NameListText.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <climits>

// A list file read or written, or why it could not be: the reason in words, for the message box.
struct NameListFileResult
{
    NameListText text; // the loaded list text (loads only)
    QString error; // empty when the file was read or written

    bool ok() const { return error.isEmpty(); }
};

// What a list file may hold. The list box keeps a text block for every line, and making those
// blocks costs a few microseconds a line whatever its length: 150,000 lines load into the box in
// about a second even when they fill the 4 MiB, while 4 MiB of the shortest lines (well over a
// million) would freeze the window for several seconds. No line may be longer than the longest
// path the system takes, as each name becomes a path beneath the output folder.
struct NameListLimits
{
    qint64 fileBytes = 4 * 1024 * 1024;
    qsizetype lines = 150'000;
    qsizetype lineBytes = PATH_MAX - 1; // the line in UTF-8, as it reaches the system calls
};

// The list text of a list file's bytes, as the window loads it: lines end at CR LF, a lone CR or a
// lone LF; the result is CR LF followed by the lines joined with CR LF, or "" for a file without
// lines. UTF-8 (a byte-order mark is skipped), or UTF-16 LE or BE with its byte-order mark; bytes
// that are not valid UTF-8 are read as Windows-1251. Bytes beyond the limits, a line that holds a
// NUL character and damaged UTF-16 are refused, and the error says why.
NameListFileResult nameListFromBytes(const QByteArray &bytes, const NameListLimits &limits = {});

// A list is read only from a regular file; what else a path may name.
enum class NotAFile { Folder, Fifo, Device, Socket, Other };

// Why a list is not read from what the path names, for the message box.
QString notAFileReason(NotAFile kind);

// The bytes of a list file that holds the text: the text followed by CR LF, in UTF-8 without a
// byte-order mark.
QByteArray nameListFileBytes(const NameListText &text);
