/*
 * Holds the run's counters, which the copying side writes and state() reads into one State
 * snapshot. The counters are atomics, most with relaxed order, and the name of the copy in hand
 * sits under a mutex. A run calls runStarted first, brackets each wait for the device by
 * waitForDeviceStarted and waitForDeviceEnded, and calls checkStarted before counting the bytes
 * and copies checked. A cancel request stops the copies, but once the final wait has begun it
 * stops only that wait.
 */
#include "window/RunProgress.h"

#include <QMutexLocker>

#include <algorithm>
#include <chrono>

void RunProgress::runStarted(qint64 plannedCopies, qint64 sourceBytes)
{
    m_planned.store(plannedCopies, std::memory_order_relaxed);
    m_sourceBytes.store(sourceBytes, std::memory_order_relaxed);
}

void RunProgress::copyStarted(const QString &name)
{
    const QMutexLocker locker(&m_nameLock);
    m_copyInHand = name;
}

void RunProgress::bytesWritten(qint64 bytes)
{
    m_bytes.fetch_add(bytes, std::memory_order_relaxed);
}

void RunProgress::copyFinished(bool made)
{
    if (made)
        m_made.fetch_add(1);
    else
        m_failed.fetch_add(1, std::memory_order_relaxed);
}

void RunProgress::earlierCopyReplaced()
{
    m_replaced.fetch_add(1);
}

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void RunProgress::bytesOnDevice(qint64 bytes)
{
    m_onDevice.store(bytes, std::memory_order_relaxed);
}

void RunProgress::waitForDeviceStarted(bool final)
{
    m_waitStartMs.store(steadyMs(), std::memory_order_relaxed);
    if (final)
        m_writingOut.store(true);
    // Stored last and with full ordering, so a state() that sees the wait also sees its start time
    // and, for the final wait, writingOut.
    m_waiting.store(true);
}

void RunProgress::waitForDeviceEnded()
{
    // Needs a prior waitForDeviceStarted for its start time; a clock reading before that start
    // counts as no time rather than lowering the total.
    m_waitedMs.fetch_add(qMax<qint64>(0, steadyMs() - m_waitStartMs.load()),
                         std::memory_order_relaxed);
    m_waiting.store(false);
}

void RunProgress::checkStarted(qint64 copies, qint64 bytes)
{
    m_toCheck.store(copies, std::memory_order_relaxed);
    m_checkBytes.store(bytes, std::memory_order_relaxed);
    // Stored after the totals, so a snapshot taken in the check already has them.
    m_checking.store(true);
}

void RunProgress::bytesChecked(qint64 bytes)
{
    m_checkedBytes.fetch_add(bytes, std::memory_order_relaxed);
}

void RunProgress::copyChecked(bool good)
{
    if (!good)
        m_checkFailed.fetch_add(1, std::memory_order_relaxed);
    m_checked.fetch_add(1, std::memory_order_relaxed);
}

void RunProgress::requestCancel()
{
    if (m_writingOut.load())
        m_stopWaiting.store(true, std::memory_order_relaxed);
    else
        m_cancel.store(true, std::memory_order_relaxed);
}

void RunProgress::stopCopies()
{
    m_cancel.store(true, std::memory_order_relaxed);
}

void RunProgress::stopEverything()
{
    m_cancel.store(true, std::memory_order_relaxed);
    m_stopWaiting.store(true, std::memory_order_relaxed);
}

RunProgress::State RunProgress::state() const
{
    State state;
    state.planned = m_planned.load(std::memory_order_relaxed);
    state.sourceBytes = m_sourceBytes.load(std::memory_order_relaxed);
    // Made before replaced: a copy's replacement is counted before the copy, so the files that
    // the two give are never more than stand on the disk.
    state.made = m_made.load();
    // A replacement counted before its copy could read one ahead of made; the cap keeps made less
    // replaced from going negative.
    state.replaced = qMin(m_replaced.load(), state.made);
    state.failed = m_failed.load(std::memory_order_relaxed);
    state.bytes = m_bytes.load(std::memory_order_relaxed);
    state.cancelRequested = cancelRequested();
    const qint64 onDevice = m_onDevice.load(std::memory_order_relaxed);
    // A negative count means the device cannot tell and stays -1; otherwise it is capped at the
    // bytes written, so 5000 on the device against 4000 written reads 4000.
    state.onDevice = onDevice < 0 ? -1 : std::clamp<qint64>(onDevice, 0, state.bytes);
    state.waitingForDevice = m_waiting.load();
    state.writingOut = m_writingOut.load();
    if (state.waitingForDevice)
        state.waitMs = qMax<qint64>(0, steadyMs() - m_waitStartMs.load(std::memory_order_relaxed));
    state.waitedMs = m_waitedMs.load(std::memory_order_relaxed);
    state.stopWaitingRequested = stopWaitingRequested();
    state.checking = m_checking.load();
    // Once the check is under way, a check lies ahead even if no flag said so.
    state.checkAhead = m_checkAhead.load(std::memory_order_relaxed) || state.checking;
    state.toCheck = m_toCheck.load(std::memory_order_relaxed);
    state.checkBytes = m_checkBytes.load(std::memory_order_relaxed);
    state.checked = m_checked.load(std::memory_order_relaxed);
    state.checkFailed = m_checkFailed.load(std::memory_order_relaxed);
    state.checkedBytes = m_checkedBytes.load(std::memory_order_relaxed);
    const QMutexLocker locker(&m_nameLock);
    state.copyInHand = m_copyInHand;
    return state;
}
