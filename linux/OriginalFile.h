#pragma once

#include "linux/LinuxSyscalls.h"
#include "linux/SourceFile.h"

#include <QByteArray>

#include <sys/stat.h>

// The file that a copy must never replace: the source as the copy read it, and whatever file the
// source's path names at the moment of looking. The two differ once an editor saves the source by
// writing a new file and renaming it over the name; a copy that replaced the new file would undo
// the save with the content it read before.
class OriginalFile
{
public:
    OriginalFile(LinuxSyscalls &sys, const struct stat &read, const SourcePath &path)
        : m_sys(sys), m_read(read), m_path(path)
    { }

    // The source as the copy read it.
    const struct stat &st() const { return m_read; }

    // Whether `st` is the source: the file the copy read, or the one the path names now.
    bool is(const struct stat &st) const;

    // Whether the source's path names `st` now. After a swap, this finds a target name that the
    // file system takes for the source's name (one that differs only in case, say).
    bool pathNames(const struct stat &st) const;

    // Whether `name` in the folder `folderFd` is the source's own name: the same name in the
    // same folder, whatever file either holds at the moment, or one that the file system takes
    // for it, in a folder that it takes for the source's (reached by another spelling of any
    // folder on the way, where the file numbers cannot tell: exFAT through FUSE).
    bool isNamedBy(int folderFd, const QByteArray &name) const;

private:
    LinuxSyscalls &m_sys;
    const struct stat &m_read;
    const SourcePath &m_path;
};
