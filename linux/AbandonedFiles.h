#pragma once

#include "linux/LinuxSyscalls.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Closes the descriptors of abandoned copies and of replaced files on a thread of its own. The
// last close of a file without a name frees all of its data: for a copy stopped after a gigabyte
// that takes a tenth of a second, several times that once its blocks were written out, and for a
// small replaced file still more than copying a small file takes. Copies go on meanwhile.
class AbandonedFiles
{
public:
    explicit AbandonedFiles(LinuxSyscalls &sys) : m_sys(sys) { }
    ~AbandonedFiles(); // closes what is still handed over, then ends the thread

    AbandonedFiles(const AbandonedFiles &) = delete;
    AbandonedFiles &operator=(const AbandonedFiles &) = delete;

    void close(int fd);
    // Beyond this many waiting descriptors the caller closes its own: the thread is behind, and
    // the process may open only so many files.
    void setMostWaiting(size_t most);
    // Returns once every descriptor handed over is closed.
    void waitUntilClosed();

private:
    void closeAll();

    LinuxSyscalls &m_sys;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<int> m_fds; // handed over, not yet taken by the thread
    size_t m_pending = 0; // handed over, not yet closed
    size_t m_mostWaiting = 64;
    bool m_ending = false;
    std::thread m_thread;
};
