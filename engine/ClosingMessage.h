#pragma once

#include "engine/CopyOutcome.h"
#include "engine/CopyRequest.h"
#include "engine/FileOperations.h"
#include "engine/GroupedNumber.h"

#include <QString>
#include <QtGlobal>

// The two texts that the program has always shown: every copy made, or none.
inline const QString kAllWrittenText = QStringLiteral("Файлы записаны в ");
inline const QString kNoneWrittenText = QStringLiteral("Ошибка. Файлы не записаны");

// A name or a path from the user or a list file, set apart so that it cannot change how the text
// around it reads: its direction controls and line breaks are shown as U+FFFD, and it is wrapped
// in a first-strong isolate. A right-to-left override in a name would otherwise reverse the
// reason after it.
QString isolatedName(const QString &name);

// Why a folder or a copy could not be made, in a few plain Russian words whatever the locale; an
// error number without words of ours is named by its number, the system's own text after it.
QString failureReason(const FileStatus &status);

// The one message that ends a run. Every copy made: the old success text with the output folder
// as stored, set apart as names are (a folder's name is the user's data too). Otherwise what was
// written, where, and the first failures with their reasons; a stopped run says so, and a
// list's unended last line is named as skipped.
QString closingMessage(const CopyRequest &request, const CopyOutcome &outcome);
