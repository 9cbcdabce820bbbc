#include "engine/CopyOutcome.h"

#include <QMutexLocker>

#include <algorithm>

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
