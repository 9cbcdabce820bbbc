/*
 * Runs syncAll over duplicated folder descriptors on a worker thread while the owner polls with
 * waitFor or tryFinish, or joins with wait. Shared holds the outcome, the done flag and the
 * descriptors to close afterwards. The thread holds its own shared_ptr to it, so after leave()
 * detaches the thread its state stays alive. waitFor, tryFinish and closeWhenDone dereference
 * m_shared, which only a start() that opened all its descriptors creates.
 */
#include "linux/BackgroundSync.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include <fcntl.h>

struct BackgroundSync::Shared
{
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    FileStatus status;
    std::vector<int> closeAfter;
};

BackgroundSync::~BackgroundSync()
{
    wait();
}

namespace {

// Writes out each file system in turn and closes its descriptor.
FileStatus syncAll(LinuxSyscalls &sys, const std::vector<int> &fds)
{
    FileStatus outcome;
    for (const int fd : fds) {
        // Keeps only the first error but still syncs and closes every descriptor.
        if (sys.syncFileSystem(fd) != 0 && outcome.ok())
            outcome = FileStatus::fromErrno(errno);
        sys.closeFd(fd);
    }
    return outcome;
}

} // namespace

FileStatus BackgroundSync::start(const std::vector<int> &fds)
{
    // Descriptors of its own, so that the calls outlive the caller's.
    std::vector<int> own;
    for (const int fd : fds) {
        // Reopening each folder as "." gives the thread descriptors the caller may close at once.
        // A failure closes the ones already opened.
        const int copy = m_sys->openAt(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (copy < 0) {
            const int error = errno;
            for (const int opened : own)
                m_sys->closeFd(opened);
            return FileStatus::fromErrno(error);
        }
        own.push_back(copy);
    }
    m_shared = std::make_shared<Shared>();
    try {
        m_thread = std::thread([sys = m_sys, shared = m_shared, own] {
            const FileStatus status = syncAll(*sys, own);
            std::vector<int> closing;
            {
                const std::lock_guard<std::mutex> lock(shared->lock);
                shared->status = status;
                shared->done = true;
                // Taken under the lock that closeWhenDone also uses, so each descriptor is closed
                // exactly once, here or there. They are closed outside the lock.
                closing.swap(shared->closeAfter);
                shared->ended.notify_all();
            }
            for (const int fd : closing)
                sys->closeFd(fd);
        });
    } catch (const std::system_error &) {
        // No thread to be had: the calls are made here, and the wait cannot be stopped.
        m_shared->status = syncAll(*m_sys, own);
        m_shared->done = true;
    }
    return FileStatus::success();
}

std::optional<FileStatus> BackgroundSync::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_shared->lock);
    // A timeout leaves done false and gives nothing.
    if (!m_shared->ended.wait_for(lock, timeout, [this] { return m_shared->done; }))
        return std::nullopt;
    const FileStatus status = m_shared->status;
    lock.unlock();
    // With done set the thread is finishing, so the join is short.
    wait();
    return status;
}

bool BackgroundSync::tryFinish()
{
    {
        const std::lock_guard<std::mutex> lock(m_shared->lock);
        if (!m_shared->done)
            return false;
    }
    wait();
    return true;
}

void BackgroundSync::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundSync::closeWhenDone(const std::vector<int> &fds)
{
    {
        const std::lock_guard<std::mutex> lock(m_shared->lock);
        if (!m_shared->done) {
            m_shared->closeAfter.insert(m_shared->closeAfter.end(), fds.begin(), fds.end());
            return;
        }
    }
    for (const int fd : fds)
        m_sys->closeFd(fd);
}

void BackgroundSync::leave()
{
    if (m_thread.joinable())
        m_thread.detach();
}
