#include "linux/AbandonedFiles.h"

namespace {

// Beyond this many waiting descriptors the caller closes its own: the thread is behind, and
// descriptors are a limited resource.
constexpr size_t kMostWaiting = 64;

} // namespace

AbandonedFiles::~AbandonedFiles()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_ending = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    for (const int fd : m_fds)
        m_sys.closeFd(fd);
}

void AbandonedFiles::close(int fd)
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_pending < kMostWaiting) {
            m_fds.push_back(fd);
            ++m_pending;
            fd = -1;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { closeAll(); });
        }
    }
    if (fd >= 0)
        m_sys.closeFd(fd);
    else
        m_wake.notify_all();
}

void AbandonedFiles::waitUntilClosed()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake.wait(lock, [this] { return m_pending == 0; });
}

void AbandonedFiles::closeAll()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_ending || !m_fds.empty(); });
        if (m_fds.empty())
            return; // ending, with nothing left to close
        std::vector<int> fds;
        fds.swap(m_fds);
        lock.unlock();
        for (const int fd : fds)
            m_sys.closeFd(fd);
        lock.lock();
        m_pending -= fds.size();
        if (m_pending == 0)
            m_wake.notify_all();
    }
}
