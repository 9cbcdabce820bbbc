#pragma once

#include "engine/CopyRequest.h"
#include "engine/FileOperations.h"

#include <QString>
#include <QtGlobal>

// Everything a run touches: the file system and the one closing message box.
class CopyHost : public FileOperations
{
public:
    // A modal box with the text, one OK button, no icon and the title "Кловикс".
    virtual void showMessage(const QString &text) = 0;
};

enum class LastCopyResult { None, Succeeded, Failed };

// Lets a long run report how far it is and be stopped before its next copy.
class CopyProgress
{
public:
    virtual ~CopyProgress() = default;
    virtual void copyAttempted(qint64 attempted, qint64 total) = 0;
    virtual bool cancelRequested() const = 0;
};

// The decimal digits of |n|: no sign, no padding, "0" for 0.
QString copyNumber(qint64 n);

// How many copies the run will attempt.
qint64 plannedCopyCount(const CopyRequest &request);

// Makes the folders and copies of one run and gives the outcome of the last copy attempted.
LastCopyResult performCopies(const CopyRequest &request, FileOperations &files,
                             CopyProgress *progress = nullptr);

// The closing message: success names the output folder as stored, anything else is the error.
QString closingMessage(const CopyRequest &request, LastCopyResult result);

// One whole run: all copies, then the closing message.
void runCopies(const CopyRequest &request, CopyHost &host);
