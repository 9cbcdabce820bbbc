#pragma once

#include "engine/CopyRun.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QTimer>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

// How often the progress window looks at the run: a few times a second, never per write.
constexpr int kProgressRefreshMs = 200;
// How long a run goes before the window guesses the time left: earlier guesses are mostly noise.
constexpr qint64 kTimeLeftAfterMs = 3000;

// The run as the copying threads tell it, read by the progress window on its own thread.
class RunProgress : public CopyProgress
{
public:
    struct State
    {
        qint64 planned = 0;
        qint64 sourceBytes = 0;
        qint64 made = 0;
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
    bool cancelRequested() const override { return m_cancel.load(std::memory_order_relaxed); }
    void unwrittenBytes(qint64 bytes) override;
    void writeOutStarted() override;
    bool stopWaitingRequested() const override
    {
        return m_stopWaiting.load(std::memory_order_relaxed);
    }

    // "Отмена": stops the copies, or, once they are over, the wait for the device.
    void requestCancel();
    // Both at once, for a program that is told to end.
    void stopEverything();
    State state() const;

private:
    std::atomic<qint64> m_planned;
    std::atomic<qint64> m_sourceBytes {0};
    std::atomic<qint64> m_made {0};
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

// How much of the run is done, from 0 to 1: by bytes, or by copies when the source is empty.
// Writing a byte and its reaching the device count half each, so that the wait for the device at
// the end has its share of the bar.
double doneFraction(const RunProgress::State &state);

// What a run has left to do, with the wait for the device, in seconds; negative while the run is
// too young to tell.
double secondsLeft(const RunProgress::State &state, qint64 elapsedMs);

// A size in Russian binary units with a decimal comma: "512 байт", "2,1 ГиБ", "480 МиБ".
QString byteSizeText(qint64 bytes);

// "Сохранение на диск…", with what is left to write when it is known.
QString writeOutText(const RunProgress::State &state);

// "Записано N из M", and ", не удалось K" once a copy has failed.
QString countText(const RunProgress::State &state);

// The time left as a rough Russian phrase, or nothing while the run is too young to tell.
QString timeLeftText(qint64 elapsedMs, double done);
// The same for a number of seconds; nothing for a negative number.
QString timeLeftText(double seconds);

// The modal window of a long run: the copies made and failed, the copy in hand (then the wait for
// the device), a bar by bytes, the time left and a cancel button. Escape and the close box cancel
// too; the window stays until the run has ended.
class ProgressWindow : public QDialog
{
public:
    ProgressWindow(QWidget *parent, RunProgress &progress, const QElapsedTimer &clock);

    void reject() override { cancelRun(); }

private:
    void refresh();
    void cancelRun();

    RunProgress &m_progress;
    const QElapsedTimer &m_clock;
    QLabel *m_countLabel;
    QLabel *m_copyLabel;
    QProgressBar *m_bar;
    QLabel *m_noteLabel;
    QPushButton *m_cancelButton;
    QTimer m_refreshTimer;
};
