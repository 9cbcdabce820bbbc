#include "window/CopyRunner.h"

#include "dialogs/ApplicationTitle.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>

namespace {

constexpr int kRefreshMs = 100;

// Shared between the worker, which writes the count, and the window, which reads it and asks
// for the stop.
class AtomicProgress : public CopyProgress
{
public:
    void copyAttempted(qint64 attempted, qint64 total) override
    {
        Q_UNUSED(total)
        m_attempted.store(attempted, std::memory_order_relaxed);
    }
    bool cancelRequested() const override { return m_cancel.load(std::memory_order_relaxed); }

    qint64 attempted() const { return m_attempted.load(std::memory_order_relaxed); }
    void requestCancel() { m_cancel.store(true, std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_attempted {0};
    std::atomic<bool> m_cancel {false};
};

int barValue(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

class ProgressWindow : public QDialog
{
public:
    ProgressWindow(QWidget *parent, AtomicProgress &progress, qint64 planned)
        : QDialog(parent), m_progress(progress), m_planned(planned)
    {
        setWindowTitle(kApplicationTitle);
        setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

        m_label = new QLabel(this);
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, qMax(1, barValue(planned)));
        m_bar->setTextVisible(false);
        m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
        m_cancel->setAutoDefault(false);
        connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::cancelRun);

        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_cancel);
        buttons->addStretch();
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_label);
        layout->addWidget(m_bar);
        layout->addLayout(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        m_label->setMinimumWidth(fontMetrics().averageCharWidth() * 36);

        refresh();
        connect(&m_refreshTimer, &QTimer::timeout, this, &ProgressWindow::refresh);
        m_refreshTimer.start(kRefreshMs);
    }

    // Escape and the window's close box ask for the stop too; the window stays until the copy
    // in hand is finished.
    void reject() override { cancelRun(); }

private:
    void refresh()
    {
        const qint64 attempted = m_progress.attempted();
        m_label->setText(QStringLiteral("Записано %1 из %2").arg(attempted).arg(m_planned));
        m_bar->setValue(qMin(barValue(attempted), m_bar->maximum()));
    }

    void cancelRun()
    {
        m_progress.requestCancel();
        m_cancel->setEnabled(false);
    }

    AtomicProgress &m_progress;
    const qint64 m_planned;
    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QTimer m_refreshTimer;
};

bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return event->spontaneous();
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

// Keeps every window but the progress window from taking input while a run goes on. The input
// is dropped, not held back: a key pressed during the run must not land in the closing message.
class InputBlocker : public QObject
{
public:
    InputBlocker() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }

    void allow(QWidget *window) { m_allowed = window; }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!isUserInput(event) || isAllowed(receiver))
            return false;
        event->ignore();
        return true;
    }

private:
    bool isAllowed(QObject *receiver) const
    {
        if (!m_allowed)
            return false;
        if (receiver->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(receiver);
            return widget == m_allowed || m_allowed->isAncestorOf(widget);
        }
        if (receiver->isWindowType())
            return receiver == m_allowed->windowHandle();
        return false;
    }

    QPointer<QWidget> m_allowed;
};

} // namespace

LastCopyResult runWithProgress(QWidget *parent, const CopyRequest &request, FileOperations &files,
                               int progressDelayMs)
{
    AtomicProgress progress;
    std::atomic<bool> copiesDone {false};
    LastCopyResult result = LastCopyResult::None;
    std::exception_ptr failure;

    InputBlocker blocker;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            result = performCopies(request, files, &progress);
        } catch (...) {
            failure = std::current_exception();
        }
        copiesDone.store(true);
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);

    std::unique_ptr<ProgressWindow> window;
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, [&] {
        if (copiesDone.load())
            return;
        window = std::make_unique<ProgressWindow>(parent, progress, plannedCopyCount(request));
        blocker.allow(window.get());
        window->show();
    });

    worker->start();
    delay.start(qMax(0, progressDelayMs));
    loop.exec();
    // Only the end of the application leaves the loop before the worker is done: the run then
    // stops before its next copy, and the copy in hand is waited for.
    progress.requestCancel();
    worker->wait();
    delay.stop();
    window.reset();

    if (failure)
        std::rethrow_exception(failure);
    return result;
}
