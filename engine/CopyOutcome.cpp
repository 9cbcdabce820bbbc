#include "engine/CopyOutcome.h"

#include <QMutexLocker>

#include <algorithm>

void CopyTally::recordFailure(qint64 index, const QString &name, const FileStatus &status)
{
    const QMutexLocker locker(&m_lock);
    ++m_failed;
    if (m_failures.size() == kKeptFailures && index > m_failures.last().index)
        return;
    const auto place =
        std::upper_bound(m_failures.begin(), m_failures.end(), index,
                         [](qint64 value, const CopyFailure &kept) { return value < kept.index; });
    m_failures.insert(place, CopyFailure {index, name, status});
    if (m_failures.size() > kKeptFailures)
        m_failures.removeLast();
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
