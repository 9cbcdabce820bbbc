#include "window/CopyRunner.h"

#include "widgets/UserInput.h"
#include "window/ProgressWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Keeps every window but the progress window from taking input while a run goes on. The input
// is dropped, not held back: a key pressed during the run must not land in the closing message.
// A close of the main window is dropped too, and handed on: the window closes once the run has
// ended and its message has been shown.
// This stands in for the progress window's being modal, which it is not: Qt throws away a close
// that the window manager sends to a window behind a modal one before any filter sees it, and the
// close box would do nothing. What modality gave besides, the keyboard staying with the progress
// window, is kept here too: a window of the program that is made active hands that on to it.
class InputBlocker : public QObject
{
public:
    InputBlocker(QWidget *mainWindow, std::function<void()> closeRequested)
        : m_mainWindow(mainWindow), m_closeRequested(std::move(closeRequested))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }

    void allow(QWidget *window) { m_allowed = window; }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // Whether the window system or the program asks, the window must not go while its run
        // is in hand.
        if (event->type() == QEvent::Close && isWindow(m_mainWindow, receiver)) {
            m_closeRequested();
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::WindowActivate && m_allowed && !isAllowed(receiver))
            handActivationOn();
        if (!isUserInput(event) || isAllowed(receiver))
            return false;
        event->ignore();
        return true;
    }

private:
    // Once the window system is done with the activation in hand, not in the middle of it.
    void handActivationOn()
    {
        QTimer::singleShot(0, m_allowed, [window = m_allowed] {
            if (window && window->isVisible() && !window->isActiveWindow()) {
                window->raise();
                window->activateWindow();
            }
        });
    }

    static bool isWindow(const QWidget *window, const QObject *receiver)
    {
        return window && (receiver == window || receiver == window->windowHandle());
    }

    bool isAllowed(QObject *receiver) const
    {
        if (!m_allowed)
            return false;
        if (receiver->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(receiver);
            return widget == m_allowed || m_allowed->isAncestorOf(widget);
        }
        return isWindow(m_allowed, receiver);
    }

    QPointer<QWidget> m_allowed;
    const QPointer<QWidget> m_mainWindow;
    const std::function<void()> m_closeRequested;
};

// The run in hand, for a request to end the program that comes meanwhile.
struct RunInHand
{
    RunProgress &progress;
    bool endRequested = false;
};

RunInHand *g_runInHand = nullptr;

void closeEverythingAndQuit()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

} // namespace

RunEnd runWithProgress(QWidget *parent, const CopyRequest &request, FileOperations &files,
                       DesktopShell *desktop, int progressDelayMs)
{
    RunProgress progress(plannedCopyCount(request));
    QElapsedTimer clock;
    clock.start();
    RunInHand inHand {progress};
    g_runInHand = &inHand;
    const auto forget = qScopeGuard([] { g_runInHand = nullptr; });

    std::atomic<bool> copiesDone {false};
    CopyOutcome outcome;
    std::exception_ptr failure;

    std::unique_ptr<ProgressWindow> window;
    // A close of the main window means: stop making copies, then end. The wait for the copies
    // made to reach the device goes on, since the closing message can then say they are on it;
    // the progress window shows the wait, and its "Отмена" stops it, as does a close again.
    bool closeRequested = false;
    InputBlocker blocker(parent ? parent->window() : nullptr, [&] {
        if (closeRequested)
            progress.requestCancel();
        else
            progress.stopCopies();
        closeRequested = true;
        if (window) {
            window->raise();
            window->activateWindow();
        }
    });
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            outcome = runCopies(request, files, &progress);
        } catch (...) {
            failure = std::current_exception();
        }
        copiesDone.store(true);
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);

    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, [&] {
        if (copiesDone.load())
            return;
        window = std::make_unique<ProgressWindow>(parent, progress, clock, desktop);
        blocker.allow(window.get());
        window->show();
        // The keyboard goes with it, for Escape and "Отмена", as it would to a modal window.
        window->activateWindow();
    });

    worker->start();
    delay.start(qMax(0, progressDelayMs));
    loop.exec();
    // Only the end of the application leaves the loop before the worker is done: the run is
    // then stopped, and the worker waited for.
    progress.stopEverything();
    worker->wait();
    delay.stop();
    // Looked at while the progress window is still there: its going moves the activation.
    const bool endedUnseen = clock.elapsed() >= kNotifyAfterMs && !QApplication::activeWindow();
    window.reset();

    if (failure)
        std::rethrow_exception(failure);
    if (inHand.endRequested) {
        // Once the caller is back in the event loop, not under its own feet.
        QTimer::singleShot(0, qApp, closeEverythingAndQuit);
        return {std::nullopt, closeRequested, false};
    }
    return {outcome, closeRequested, endedUnseen};
}

void endProgram()
{
    if (g_runInHand) {
        g_runInHand->endRequested = true;
        g_runInHand->progress.stopEverything();
        return;
    }
    closeEverythingAndQuit();
}
