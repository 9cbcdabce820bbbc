#pragma once

#include "bench/PeerCopies.h"
#include "engine/CopyRun.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The copy run itself, as the window starts it, with the real Linux file operations.

// Hears a run as the progress window does and keeps the longest wait between two reports: how
// long a user would look at a bar that does not move.
class PauseWatch final : public CopyProgress
{
public:
    void runStarted(qint64, qint64) override { mark(); }
    void copyStarted(const QString &) override { mark(); }
    void bytesWritten(qint64 bytes) override
    {
        m_written.fetch_add(bytes, std::memory_order_relaxed);
        mark();
    }
    void copyFinished(bool) override { mark(); }
    bool cancelRequested() const override { return false; }
    void waitForDeviceStarted(bool final) override
    {
        if (!final)
            return;
        const std::lock_guard lock(m_mutex);
        m_writeOutStart = std::chrono::steady_clock::now();
        m_writingOut = true;
    }
    // What the device has written of the run, as the progress window hears it.
    void bytesOnDevice(qint64 bytes) override
    {
        const std::lock_guard lock(m_mutex);
        if (m_writingOut) {
            const qint64 left = m_written.load(std::memory_order_relaxed) - bytes;
            m_left.push_back({std::chrono::steady_clock::now(), bytes, std::max<qint64>(0, left)});
        }
    }

    double longest() const { return m_longest; }

    // How the wait for the device looked to a user, once the run has ended at `end`: how soon
    // what is left first went down, and how far the time left that the window shows was from
    // the real remainder (the worst share, over the moments with a second or more to go).
    struct WaitFigures
    {
        double firstMove = -1; // seconds; -1: it never moved
        double worstError = -1; // -1: no time left was shown
    };
    WaitFigures waitFigures(std::chrono::steady_clock::time_point end) const;

private:
    void mark()
    {
        const std::lock_guard lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        if (m_started)
            m_longest = std::max(m_longest, std::chrono::duration<double>(now - m_last).count());
        m_started = true;
        m_last = now;
    }

    std::mutex m_mutex;
    std::atomic<qint64> m_written {0};
    std::chrono::steady_clock::time_point m_last;
    bool m_started = false;
    double m_longest = 0;
    bool m_writingOut = false;
    std::chrono::steady_clock::time_point m_writeOutStart;
    // In the final wait: when, the device's count, and what was left of the run's bytes.
    struct Look
    {
        std::chrono::steady_clock::time_point when;
        qint64 onDevice;
        qint64 left;
    };
    std::vector<Look> m_left;
};

// One numbered run of `count` copies into the targets' output folder, waiting for the device or
// (as the program did before its runs waited) not; the seconds it took, or -1 when a copy was
// not made.
double engineRun(const CopyTargets &targets, int count, bool folders, bool waitForDevice,
                 PauseWatch *watch = nullptr, PauseWatch::WaitFigures *wait = nullptr);

// The child side of the memory measure: one numbered run, nothing else.
int memoryChild(int count, const std::string &source, const std::string &out);

// The peak memory of a child process that makes `count` numbered copies, in KiB.
long peakMemoryKiB(int count, const std::string &source, const std::string &out);
