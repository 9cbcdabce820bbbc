#pragma once

#include <QString>

// The file system as the copy run sees it: each operation reports success or failure only.
class FileOperations
{
public:
    virtual ~FileOperations() = default;

    // Makes exactly the one folder the path names; fails when it exists or its parent is missing.
    virtual bool makeFolder(const QString &path) = 0;

    // Copies the whole source over the target, replacing an existing target; false on any failure.
    virtual bool copyFile(const QString &source, const QString &target) = 0;

    // A run brackets its copies, so an implementation may open and check the source once per run
    // instead of once per copy. Nothing may stay open after endRun().
    virtual void beginRun(const QString &source) { Q_UNUSED(source) }
    virtual void endRun() { }
};
