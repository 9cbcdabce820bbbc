#pragma once

#include "dialogs/NameListFiles.h"

// List files on the file system, through POSIX calls for reading and QSaveFile for writing.
class PosixNameListFiles : public NameListFiles
{
public:
    NameListFileResult readNameListFile(const QString &path,
                                        const NameListLimits &limits = {}) override;
    NameListFileResult writeNameListFile(const QString &path, const NameListText &text) override;
};
