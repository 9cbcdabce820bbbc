/*
 * Hands descriptors to one worker thread, started at the first handover, which closes them in
 * batches. close() closes on the caller's thread instead when m_mostWaiting are already pending or
 * no thread can be made. m_pending counts descriptors handed over but not yet closed, and the one
 * condition variable wakes both the worker and waitUntilClosed().
 */
#include "linux/AbandonedFiles.h"

#include <system_error>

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
        if (m_pending < m_mostWaiting && !m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { closeAll(); });
            } catch (const std::system_error &) {
                // No thread to be had: the caller closes its own.
            }
        }
        // Checked again because the thread may have failed to start. An fd of -1 marks the
        // handover and selects the notify below.
        if (m_pending < m_mostWaiting && m_thread.joinable()) {
            m_fds.push_back(fd);
            ++m_pending;
            fd = -1;
        }
    }
    if (fd >= 0)
        m_sys.closeFd(fd);
    else
        m_wake.notify_all();
}

void AbandonedFiles::setMostWaiting(size_t most)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_mostWaiting = most;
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
        // Returns only when ending with an empty queue, so descriptors handed over before the
        // destructor are still closed here.
        m_wake.wait(lock, [this] { return m_ending || !m_fds.empty(); });
        if (m_fds.empty())
            return; // ending, with nothing left to close
        std::vector<int> fds;
        fds.swap(m_fds);
        // Unlocked during the slow closes so that close() callers are not held up.
        lock.unlock();
        for (const int fd : fds)
            m_sys.closeFd(fd);
        lock.lock();
        // Lowered only after the closes, so waitUntilClosed() returns once they are really closed.
        m_pending -= fds.size();
        if (m_pending == 0)
            m_wake.notify_all();
    }
}
