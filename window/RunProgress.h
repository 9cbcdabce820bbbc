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
        // Of `bytes`, what the output device has written by its own count, as last heard; -1
        // where the device cannot tell.
        qint64 onDevice = -1;
        bool waitingForDevice = false; // a wait for the device goes on: a batch's, or the final
        bool writingOut = false; // the copies are over; the run waits for the device
        qint64 waitMs = 0; // how long the wait in hand has gone on
        qint64 waitedMs = 0; // the batch waits that have ended, in all: no copying then
        bool stopWaitingRequested = false;
        // The copies are read back from the device, after the final wait: how many and how many
        // bytes in all, how many of them have been read back (as written, or not) and the bytes.
        bool checkAhead = false; // the copies will be read back once written out
        bool checking = false;
        qint64 toCheck = 0;
        qint64 checkBytes = 0;
        qint64 checked = 0;
        qint64 checkFailed = 0;
        qint64 checkedBytes = 0;
    };

    explicit RunProgress(qint64 planned) : m_planned(planned) { }

    void runStarted(qint64 plannedCopies, qint64 sourceBytes) override;
    void copyStarted(const QString &name) override;
    void bytesWritten(qint64 bytes) override;
    void copyFinished(bool made) override;
    void earlierCopyReplaced() override;
    bool cancelRequested() const override { return m_cancel.load(std::memory_order_relaxed); }
    void bytesOnDevice(qint64 bytes) override;
    void waitForDeviceStarted(bool final) override;
    void waitForDeviceEnded() override;
    bool stopWaitingRequested() const override
    {
        return m_stopWaiting.load(std::memory_order_relaxed);
    }

    void checkAhead() override { m_checkAhead.store(true, std::memory_order_relaxed); }
    void checkStarted(qint64 copies, qint64 bytes) override;
    void bytesChecked(qint64 bytes) override;
    void copyChecked(bool good) override;

    // "Отмена": stops the copies (a batch's wait for the device with them), or, once they are
    // over, the final wait for the device.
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
    std::atomic<qint64> m_onDevice {-1};
    std::atomic<bool> m_waiting {false};
    std::atomic<bool> m_writingOut {false};
    std::atomic<bool> m_stopWaiting {false};
    std::atomic<qint64> m_waitStartMs {0}; // by the steady clock
    std::atomic<qint64> m_waitedMs {0};
    std::atomic<bool> m_checkAhead {false};
    std::atomic<bool> m_checking {false};
    std::atomic<qint64> m_toCheck {0};
    std::atomic<qint64> m_checkBytes {0};
    std::atomic<qint64> m_checked {0};
    std::atomic<qint64> m_checkFailed {0};
    std::atomic<qint64> m_checkedBytes {0};
    mutable QMutex m_nameLock;
    QString m_copyInHand;
};
