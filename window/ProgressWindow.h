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
    };

    explicit RunProgress(qint64 planned) : m_planned(planned) { }

    void runStarted(qint64 plannedCopies, qint64 sourceBytes) override;
    void copyStarted(const QString &name) override;
    void bytesWritten(qint64 bytes) override;
    void copyFinished(bool made) override;
    bool cancelRequested() const override { return m_cancel.load(std::memory_order_relaxed); }

    void requestCancel() { m_cancel.store(true, std::memory_order_relaxed); }
    State state() const;

private:
    std::atomic<qint64> m_planned;
    std::atomic<qint64> m_sourceBytes {0};
    std::atomic<qint64> m_made {0};
    std::atomic<qint64> m_failed {0};
    std::atomic<qint64> m_bytes {0};
    std::atomic<bool> m_cancel {false};
    mutable QMutex m_nameLock;
    QString m_copyInHand;
};

// How much of the run is done, from 0 to 1: by bytes, or by copies when the source is empty.
double doneFraction(const RunProgress::State &state);

// "Записано N из M", and ", не удалось K" once a copy has failed.
QString countText(const RunProgress::State &state);

// The time left as a rough Russian phrase, or nothing while the run is too young to tell.
QString timeLeftText(qint64 elapsedMs, double done);

// The modal window of a long run: the copies made and failed, the copy in hand, a bar by bytes,
// the time left and a cancel button. Escape and the close box cancel too; the window stays until
// the run has ended.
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
