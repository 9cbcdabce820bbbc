#pragma once

#include "engine/FileOperations.h"
#include "linux/LinuxSyscalls.h"

#include <atomic>
#include <memory>

// How the data moves, fastest first; a way the file system refuses is not tried again in a run.
enum class DataWay { Clone, CopyRange, SendFile, ReadWrite };

// A source as one copy sees it when it starts.
struct SourceView
{
    int fd = -1;
    off_t size = 0; // the copy ends here, whatever the file does meanwhile
    bool sparse = false; // holes to keep: only the data between them is copied
    const char *bytes = nullptr; // the whole content, when it is held in memory
};

// Moves one source's bytes into one new file in bounded pieces: between pieces it tells the
// control how far it got and stops when asked, so a large copy can be watched and abandoned.
// Pieces grow while they are quick and shrink when the disk holds them up, so that each takes a
// few hundredths of a second whatever the disk: cheap on a fast disk, quick to stop on a slow one.
class DataCopier
{
public:
    DataCopier(LinuxSyscalls &sys, std::atomic<DataWay> &firstWay, CopyControl *control)
        : m_sys(sys), m_firstWay(firstWay), m_control(control)
    { }

    FileStatus copy(const SourceView &source, int targetFd);
    // Reads the source and the copy in `targetFd` (opened for reading too) and compares them:
    // SourceChanged where they differ, as where the source changed while it was copied.
    FileStatus compare(const SourceView &source, int targetFd);

private:
    FileStatus writeHeld(const SourceView &source, int targetFd);
    // The bytes one piece moved, or the failure.
    struct Transfer
    {
        off_t bytes = 0;
        FileStatus status;
    };
    Transfer transfer(DataWay &way, const SourceView &source, int targetFd, off_t offset,
                      off_t length);
    FileStatus readWrite(const SourceView &source, int targetFd, off_t offset, off_t length);
    FileStatus writeAll(int targetFd, const char *data, size_t length, off_t offset);
    FileStatus readAll(int fd, char *data, size_t length, off_t offset);
    bool cancelled() const { return m_control && m_control->cancelRequested(); }
    void report(off_t bytes);

    LinuxSyscalls &m_sys;
    std::atomic<DataWay> &m_firstWay;
    CopyControl *m_control;
    std::unique_ptr<char[]> m_buffer; // for the read/write way only
};
