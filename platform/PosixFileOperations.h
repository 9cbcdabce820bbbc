#pragma once

#include "FileOperations.h"

class PosixFileOperations : public FileOperations
{
public:
    bool makeFolder(const QString &path) override;
    bool copyFile(const QString &source, const QString &target) override;
};
