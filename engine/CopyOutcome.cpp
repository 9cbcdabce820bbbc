#include "engine/CopyOutcome.h"

#include <QMutexLocker>

#include <algorithm>
#include <iterator>

namespace {

// Keeps `item` among the `limit` items of the smallest index, in their order.
template<typename T>
void keepEarliest(QList<T> &kept, T item, qsizetype limit)
{
    if (kept.size() == limit && item.index > kept.last().index)
        return;
    const auto place =
        std::upper_bound(kept.begin(), kept.end(), item.index,
                         [](qint64 value, const T &other) { return value < other.index; });
    kept.insert(place, std::move(item));
    if (kept.size() > limit)
        kept.removeLast();
}

} // namespace

void CopyTally::recordMade(qint64 index)
{
    const QMutexLocker locker(&m_lock);
    m_made.fetch_add(1, std::memory_order_relaxed);
    auto next = m_madeRanges.lower_bound(index);
    if (next != m_madeRanges.begin()) {
        const auto previous = std::prev(next);
        if (previous->second >= index) {
            previous->second = std::max(previous->second, index + 1);
            if (next != m_madeRanges.end() && next->first == previous->second) {
                previous->second = next->second;
                m_madeRanges.erase(next);
            }
            return;
        }
    }
    if (next != m_madeRanges.end() && next->first == index + 1) {
        const qint64 end = next->second;
        m_madeRanges.erase(next);
        m_madeRanges.emplace(index, end);
        return;
    }
    m_madeRanges.emplace(index, index + 1);
}

bool CopyTally::wasMade(qint64 index) const
{
    const QMutexLocker locker(&m_lock);
    auto next = m_madeRanges.upper_bound(index);
    return next != m_madeRanges.begin() && std::prev(next)->second > index;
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

void CopyTally::recordReplacement(qint64 index, const QString &name)
{
    const QMutexLocker locker(&m_lock);
    ++m_replaced;
    keepEarliest(m_replacements, ReplacedCopy {index, name, QString()}, kKeptReplacements);
}

qint64 CopyTally::replaced() const
{
    const QMutexLocker locker(&m_lock);
    return m_replaced;
}

QList<ReplacedCopy> CopyTally::replacements() const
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
