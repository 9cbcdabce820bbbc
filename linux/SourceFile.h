#pragma once

#include "engine/FileOperations.h"
#include "linux/DataCopier.h"
#include "linux/LinuxSyscalls.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// The source as one copy found it when it started: an open descriptor, what the system said of
// the file then, and, for a small file or one without a true size, its bytes. Shared by the
// copies that find the file as it was; never changed once made.
class SourceState
{
public:
    SourceState(LinuxSyscalls &sys, int fd, const struct stat &st)
        : m_file(new OpenFile {sys, fd}), m_st(st)
    { }
    SourceState(const SourceState &other, QByteArray bytes, bool sizeMadeUp = false)
        : m_file(other.m_file),
          m_st(other.m_st),
          m_bytes(std::move(bytes)),
          m_held(true),
          m_sizeMadeUp(sizeMadeUp)
    { }

    int fd() const { return m_file->fd; }
    const struct stat &st() const { return m_st; }
    bool isHeld() const { return m_held; }
    // The file system makes up the size and times (the kernel's own: /proc, /sys): they move
    // without the content, and the content without them.
    bool sizeMadeUp() const { return m_sizeMadeUp; }
    // The bytes a copy writes: those held, or the size the system gave.
    off_t size() const { return m_held ? off_t(m_bytes.size()) : m_st.st_size; }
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
    bool m_sizeMadeUp = false;
};

using SourceSnapshot = std::shared_ptr<const SourceState>;

// The source's path, taken apart once for the copies that must never land on its name.
struct SourcePath
{
    QByteArray path;
    QByteArray folder; // "." for a path without one
    QByteArray name;
    QString foldedName; // as a file system that folds case would see the name

    static SourcePath of(const QByteArray &path);
};

// The file under the source path, looked at afresh for every copy: a run keeps its source open
// and, while it is small or has no true size, its bytes in memory, but only as long as the path
// still names the same file with the same size and times (the same file, where the file system
// makes those up). Copies on several threads may ask at once.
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
    const QByteArray &path() const { return m_where.path; }
    const SourcePath &where() const { return m_where; }

    // The source as it is now, for a copy that starts now.
    Look now();

    // Whether the file that the copy read from changed its size, times or identity (the path
    // naming another file) since the copy started.
    FileStatus checkUnchanged(const SourceState &state) const;

    // Whether the file's last change, as `st` tells it, is far enough past that a change from now
    // on shows in its times: beyond the tick of the file system's times and of the clock.
    bool settled(const struct stat &st) const;

private:
    Look openAfresh(const struct stat &seen);
    SourceSnapshot withBytes(const SourceSnapshot &state) const;
    Look readToEnd(const SourceSnapshot &state, bool sizeMadeUp) const;
    bool onMadeUpFileSystem(int fd) const;
    bool mayHold(const struct stat &st) const;

    // Why a file without a true size, as it was then, cannot be copied.
    struct Refusal
    {
        struct stat st;
        bool sizeMadeUp;
        FileStatus status;
    };

    LinuxSyscalls &m_sys;
    SourcePath m_where;
    std::mutex m_lock; // guards m_latest and m_refusal
    SourceSnapshot m_latest;
    std::optional<Refusal> m_refusal;
};

// Where a source's state tells of the problem of copying it.
FileStatus sourceProblem(int error);
