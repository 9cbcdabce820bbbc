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
};

BackgroundSync::~BackgroundSync()
{
    wait();
}

FileStatus BackgroundSync::start(int fd)
{
    // A descriptor of its own, so that the call outlives the caller's.
    const int own = m_sys->openAt(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (own < 0)
        return FileStatus::fromErrno(errno);
    m_shared = std::make_shared<Shared>();
    try {
        m_thread = std::thread([sys = m_sys, shared = m_shared, own] {
            const int result = sys->syncFileSystem(own);
            const FileStatus status =
                result == 0 ? FileStatus::success() : FileStatus::fromErrno(errno);
            sys->closeFd(own);
            const std::lock_guard<std::mutex> lock(shared->lock);
            shared->status = status;
            shared->done = true;
            shared->ended.notify_all();
        });
    } catch (const std::system_error &) {
        // No thread to be had: the call is made here, and the wait cannot be stopped.
        const int result = m_sys->syncFileSystem(own);
        const int error = errno;
        m_sys->closeFd(own);
        m_shared->status = result == 0 ? FileStatus::success() : FileStatus::fromErrno(error);
        m_shared->done = true;
    }
    return FileStatus::success();
}

std::optional<FileStatus> BackgroundSync::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_shared->lock);
    if (!m_shared->ended.wait_for(lock, timeout, [this] { return m_shared->done; }))
        return std::nullopt;
    const FileStatus status = m_shared->status;
    lock.unlock();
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

void BackgroundSync::leave()
{
    if (m_thread.joinable())
        m_thread.detach();
}
