#pragma once

#include "engine/FileOperations.h"
#include "linux/LinuxSyscalls.h"

#include <QByteArray>

#include <utility>

// An open folder (O_PATH) that names are made in, closed with the object unless it is borrowed.
class FolderHandle
{
public:
    FolderHandle() = default;
    FolderHandle(LinuxSyscalls *sys, int fd, bool owned) : m_sys(sys), m_fd(fd), m_owned(owned) { }
    ~FolderHandle() { reset(); }
    FolderHandle(FolderHandle &&other) noexcept { *this = std::move(other); }
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void reset();

private:
    LinuxSyscalls *m_sys = nullptr;
    int m_fd = -1;
    bool m_owned = false;
};

// A folder opened, or why it could not be (no folder is then open).
struct OpenedFolder
{
    FolderHandle folder;
    FileStatus status;
};

// Opens the folder that `relative` names beneath the folder `rootFd`. Symbolic links on the way
// are followed as long as they stay beneath the root; one that leads out gives
// FileProblem::OutsideOutputFolder, so nothing is ever made outside the root. An empty relative
// path is the root itself (borrowed, not reopened).
OpenedFolder openFolderBeneath(LinuxSyscalls &sys, int rootFd, const QByteArray &relative);

// Opens a folder by its path, as given (links followed); an empty path is the working folder.
OpenedFolder openFolder(LinuxSyscalls &sys, const QByteArray &path);

// Splits "a/b/name" into "a/b" and "name"; separators at the end are dropped first.
struct PathSplit
{
    QByteArray folder;
    QByteArray name;
};
PathSplit splitLast(const QByteArray &path);
