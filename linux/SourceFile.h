#pragma once

#include "engine/FileOperations.h"
#include "linux/DataCopier.h"
#include "linux/LinuxSyscalls.h"

#include <QByteArray>

#include <memory>
#include <mutex>

// The source as one copy found it when it started: an open descriptor, what the system said of
// the file then, and, for a small file, its bytes. Shared by the copies that find the file as it
// was; never changed once made.
class SourceState
{
public:
    SourceState(LinuxSyscalls &sys, int fd, const struct stat &st)
        : m_file(new OpenFile {sys, fd}), m_st(st)
    { }
    SourceState(const SourceState &other, QByteArray bytes)
        : m_file(other.m_file), m_st(other.m_st), m_bytes(std::move(bytes)), m_held(true)
    { }

    int fd() const { return m_file->fd; }
    const struct stat &st() const { return m_st; }
    bool isHeld() const { return m_held; }
    SourceView view() const;

private:
    struct OpenFile
    {
        LinuxSyscalls &sys;
        int fd;
        ~OpenFile() { sys.closeFd(fd); }
    };

    std::shared_ptr<const OpenFile> m_file;
    struct stat m_st;
    QByteArray m_bytes;
    bool m_held = false;
};

using SourceSnapshot = std::shared_ptr<const SourceState>;

// The file under the source path, looked at afresh for every copy: a run keeps its source open
// and, while it is small, its bytes in memory, but only as long as the path still names the same
// file with the same size and times. Copies on several threads may ask at once.
class SourceFile
{
public:
    explicit SourceFile(LinuxSyscalls &sys) : m_sys(sys) { }

    // A look at the source: the file as it is now, or why it cannot be copied (no snapshot then).
    struct Look
    {
        SourceSnapshot snapshot;
        FileStatus status;
    };

    // Starts watching the file under `path`.
    Look open(const QByteArray &path);
    void close();
    const QByteArray &path() const { return m_path; }

    // The source as it is now, for a copy that starts now.
    Look now();

    // Whether the file that the copy read from changed its size, times or identity (the path
    // naming another file) since the copy started.
    FileStatus checkUnchanged(const SourceState &state) const;

private:
    Look openAfresh(const struct stat &seen);
    SourceSnapshot withBytes(const SourceSnapshot &state) const;
    bool mayHold(const struct stat &st) const;

    LinuxSyscalls &m_sys;
    QByteArray m_path;
    std::mutex m_lock; // guards m_latest
    SourceSnapshot m_latest;
};

// Where a source's state tells of the problem of copying it.
FileStatus sourceProblem(int error);
