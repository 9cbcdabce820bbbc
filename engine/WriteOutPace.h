#pragma once

#include <QtGlobal>

#include <algorithm>
#include <deque>

// How far back a pace looks: long enough to even out the bursts in which a device completes its
// writes, short enough to follow one that slows down.
inline constexpr qint64 kPaceWindowMs = 3000;
// The least span a pace is worked out over: below it, one burst decides.
inline constexpr qint64 kPaceLeastMs = 1000;
// How long a pace must have been watched before a time left rests on it: before that it is the
// start's noise (the first second of a run goes into memory at its speed, not the device's).
inline constexpr qint64 kTimeLeftAfterMs = 3000;

// The pace of a count that only grows (bytes written, bytes on the device), over the last
// kPaceWindowMs of the times it is told at. A count that falls began again: its pace too.
class RecentPace
{
public:
    void add(qint64 ms, double count)
    {
        if (!m_looks.empty() && (count < m_looks.back().count || ms < m_looks.back().ms))
            clear();
        if (m_looks.empty())
            m_sinceMs = ms;
        m_looks.push_back({ms, count});
        while (m_looks.size() > 2 && m_looks[1].ms <= ms - kPaceWindowMs)
            m_looks.pop_front();
    }

    void clear()
    {
        m_looks.clear();
        m_sinceMs = 0;
    }

    // How long the count has been watched since it began or was cleared.
    qint64 watchedMs() const { return m_looks.empty() ? 0 : m_looks.back().ms - m_sinceMs; }

    // A second's worth of the count over the last few seconds; negative while the looks span
    // less than kPaceLeastMs.
    double perSecond() const
    {
        if (m_looks.empty() || m_looks.back().ms - m_looks.front().ms < kPaceLeastMs)
            return -1;
        const Look &first = m_looks.front();
        const Look &last = m_looks.back();
        return std::max(0.0, (last.count - first.count) * 1000 / double(last.ms - first.ms));
    }

private:
    struct Look
    {
        qint64 ms;
        double count;
    };

    std::deque<Look> m_looks;
    qint64 m_sinceMs = 0;
};

// The seconds left in the wait for the device: `left` bytes at the pace of the device's count
// since the wait began (`device` cleared then), as the progress window has it before it steadies
// it. Negative until that pace has been watched for kTimeLeftAfterMs, and while the device stands
// still.
inline double writeOutSecondsLeft(const RecentPace &device, qint64 left)
{
    if (left <= 0)
        return 0;
    const double pace = device.perSecond();
    if (device.watchedMs() < kTimeLeftAfterMs || !(pace > 0))
        return -1;
    return double(left) / pace;
}
