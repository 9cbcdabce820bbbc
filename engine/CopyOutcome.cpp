/*
 * Counts, under one mutex, what a run's copies did as they finish on several threads: made, failed
 * and replaced copies, the places of made and replaced copies, and the earliest failures by index.
 * PlaceRanges maps a range's first place to one past its last, merging each new place with its
 * neighbours. The made count is atomic, so made() reads it without the lock.
 */
#include "engine/CopyOutcome.h"

#include <QMutexLocker>

#include <algorithm>
#include <iterator>

namespace {

// Keeps `item` among the `limit` items of the smallest index, in their order.
template<typename T>
void keepEarliest(QList<T> &kept, T item, qsizetype limit)
{
    // A full list whose last index is below the new one would drop the new item anyway, so it is
    // never inserted.
    if (kept.size() == limit && item.index > kept.last().index)
        return;
    // upper_bound puts the item after any of equal index, so ties keep their arrival order.
    const auto place =
        std::upper_bound(kept.begin(), kept.end(), item.index,
                         [](qint64 value, const T &other) { return value < other.index; });
    kept.insert(place, std::move(item));
    // Limit 5 holding 1,3,4,7,9 with item 2 gives 1,2,3,4,7.
    if (kept.size() > limit)
        kept.removeLast();
}

} // namespace

void PlaceRanges::add(qint64 place)
{
    // next is the first range that starts at or after place.
    auto next = m_ranges.lower_bound(place);
    if (next != m_ranges.begin()) {
        const auto previous = std::prev(next);
        // A range reaching place grows over it: {3→5} plus 5 becomes {3→6}, and a following {6→8}
        // joins it as {3→8}.
        if (previous->second >= place) {
            previous->second = std::max(previous->second, place + 1);
            if (next != m_ranges.end() && next->first == previous->second) {
                previous->second = next->second;
                m_ranges.erase(next);
            }
            return;
        }
    }
    // A map key cannot change, so a range starting at place+1 is taken out and put back starting
    // at place.
    if (next != m_ranges.end() && next->first == place + 1) {
        const qint64 end = next->second;
        m_ranges.erase(next);
        m_ranges.emplace(place, end);
        return;
    }
    m_ranges.emplace(place, place + 1);
}

bool PlaceRanges::contains(qint64 place) const
{
    // Only the last range starting at or before place can hold it.
    auto next = m_ranges.upper_bound(place);
    return next != m_ranges.begin() && std::prev(next)->second > place;
}

void CopyTally::recordMade(qint64 index)
{
    const QMutexLocker locker(&m_lock);
    m_made.fetch_add(1, std::memory_order_relaxed);
    m_madeRanges.add(index);
}

bool CopyTally::wasMade(qint64 index) const
{
    const QMutexLocker locker(&m_lock);
    return m_madeRanges.contains(index);
}

void CopyTally::recordNotOnDevice(qint64 index, const QString &name, const FileStatus &status)
{
    m_made.fetch_sub(1, std::memory_order_relaxed);
    recordFailure(index, name, status);
}

void CopyTally::recordFailure(qint64 index, const QString &name, const FileStatus &status)
{
    const QMutexLocker locker(&m_lock);
    ++m_failed;
    keepEarliest(m_failures, CopyFailure {index, name, status}, kKeptFailures);
}

void CopyTally::recordReplacement(qint64 index)
{
    const QMutexLocker locker(&m_lock);
    ++m_replaced;
    m_replacements.add(index);
}

qint64 CopyTally::replaced() const
{
    const QMutexLocker locker(&m_lock);
    return m_replaced;
}

PlaceRanges CopyTally::replacements() const
{
    const QMutexLocker locker(&m_lock);
    return m_replacements;
}

qint64 CopyTally::failed() const
{
    const QMutexLocker locker(&m_lock);
    return m_failed;
}

QList<CopyFailure> CopyTally::failures() const
{
    const QMutexLocker locker(&m_lock);
    return m_failures;
}
