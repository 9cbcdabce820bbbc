#pragma once

#include "engine/CopyRun.h"

#include <QMutex>
#include <QString>

#include <atomic>

// The run as the copying threads tell it, read by the progress window on its own thread.
class RunProgress : public CopyProgress
{
public:
    struct State
    {
        qint64 planned = 0;
        qint64 sourceBytes = 0;
        qint64 made = 0;
        qint64 replaced = 0; // of `made`, copies that took the place of an earlier one
        qint64 failed = 0;
        qint64 bytes = 0;
        QString copyInHand;
        bool cancelRequested = false;
        qint64 unwritten = 0; // of `bytes`, still in memory, as last heard
        bool writingOut = false; // the copies are over; the run waits for the device
        qint64 writeOutMs = 0; // how long that wait has gone on
        qint64 unwrittenAtWriteOut = -1; // when it began; -1 while not known
        bool stopWaitingRequested = false;
    };

    explicit RunProgress(qint64 planned) : m_planned(planned) { }

    void runStarted(qint64 plannedCopies, qint64 sourceBytes) override;
    void copyStarted(const QString &name) override;
    void bytesWritten(qint64 bytes) override;
    void copyFinished(bool made) override;
    void earlierCopyReplaced() override;
    bool cancelRequested() const override { return m_cancel.load(std::memory_order_relaxed); }
    void unwrittenBytes(qint64 bytes) override;
    void writeOutStarted() override;
    bool stopWaitingRequested() const override
    {
        return m_stopWaiting.load(std::memory_order_relaxed);
    }

    // "Отмена": stops the copies, or, once they are over, the wait for the device.
    void requestCancel();
    // The copies only, whatever the phase: the wait for the device goes on.
    void stopCopies();
    // Both at once, for a program that is told to end.
    void stopEverything();
    State state() const;

private:
    std::atomic<qint64> m_planned;
    std::atomic<qint64> m_sourceBytes {0};
    std::atomic<qint64> m_made {0};
    std::atomic<qint64> m_replaced {0}; // counted before the copy's m_made, read after it
    std::atomic<qint64> m_failed {0};
    std::atomic<qint64> m_bytes {0};
    std::atomic<bool> m_cancel {false};
    std::atomic<qint64> m_unwritten {0};
    std::atomic<bool> m_writingOut {false};
    std::atomic<qint64> m_unwrittenAtWriteOut {-1};
    std::atomic<bool> m_stopWaiting {false};
    std::atomic<qint64> m_writeOutStartMs {0}; // by the steady clock
    mutable QMutex m_nameLock;
    QString m_copyInHand;
};
