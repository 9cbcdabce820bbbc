// The main window on the display that tst_closebox gives it, writing copies that take their time,
// so that the test can close it through the window manager in the middle of a run. It starts one
// run by itself and tells on standard output, one line each, what the test acts on and checks:
//
//   window <id>              the main window is up and active (the X window, for wmctrl)
//   main window active       the main window was made the active one, by anyone
//   progress window <id>     the progress window shows
//   waiting                  the copies are over; the wait for the device begins
//   wait ended | wait stopped
//   message <text>           a closing message, its line breaks as " | "
//   closed by the program | closed by the window system
//   made <n> of <planned>    at the end, before the program exits with the event loop's status
//
// With "background", the closing message is the real message box, which stays up, and the
// desktop is watched too:
//
//   message box <id>         the message box shows (the X window)
//   notification <body>      a desktop notification, its line breaks as " | "
//   notification folder <f>  the folder its action opens
//
// closebox_program <copies> [background]
#include "dialogs/FileDialogService.h"
#include "engine/FileOperations.h"
#include "linux/PosixNameListFiles.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TerminationSignals.h"
#include "tests/support/ScriptedServices.h"
#include "window/CopyRunner.h"
#include "window/Form1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

// Each copy takes this long unless it is abandoned; the wait for the device this long unless it
// is stopped. Long enough for a window manager to deliver a close in either phase.
constexpr int kCopyMs = 250;
constexpr int kWaitMs = 4000;
// Far beyond any run of the test: a program left behind by a broken test ends by itself.
constexpr int kGiveUpMs = 180'000;

QMutex g_outputLock;

void say(const QString &line)
{
    const QMutexLocker locked(&g_outputLock);
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QString windowId(const QWidget *window)
{
    return QStringLiteral("0x") + QString::number(quintptr(window->winId()), 16);
}

// Copies and a wait for the device that only take time: nothing is written.
class SlowFiles : public FileOperations
{
public:
    FileStatus makeFolder(const QString &) override { return FileStatus(); }
    qint64 beginRun(const QString &, const QString &) override { return 1000; }
    FileStatus copyFile(const QString &, const QString &, CopyControl *control) override
    {
        const QDeadlineTimer done(kCopyMs);
        while (!done.hasExpired()) {
            if (control && control->cancelRequested())
                return FileStatus::of(FileProblem::Cancelled);
            QThread::msleep(10);
        }
        if (control)
            control->bytesWritten(1000);
        made.fetch_add(1);
        return FileStatus();
    }
    FileStatus writeOut(WriteOutControl *control) override
    {
        say(QStringLiteral("waiting"));
        const QDeadlineTimer done(kWaitMs);
        while (!done.hasExpired()) {
            control->stillWaiting();
            if (control->stopRequested()) {
                say(QStringLiteral("wait stopped"));
                return FileStatus::of(FileProblem::Cancelled);
            }
            QThread::msleep(10);
        }
        say(QStringLiteral("wait ended"));
        return FileStatus();
    }

    std::atomic<int> made {0};
};

// Returns at once, as if the user had read the message and pressed OK.
class PrintingMessageBoxes : public MessageBoxes
{
public:
    void showMessage(QWidget *, const QString &, const QString &text) override
    {
        say(QStringLiteral("message ") + QString(text).replace(u'\n', QStringLiteral(" | ")));
    }
};

class PrintingDesktopShell : public DesktopShell
{
public:
    void setTaskbarProgress(double) override { }
    void clearTaskbarProgress() override { }
    void notify(const QString &, const QString &body, const QString &folder) override
    {
        say(QStringLiteral("notification ") + QString(body).replace(u'\n', QStringLiteral(" | ")));
        say(QStringLiteral("notification folder ") + folder);
    }
};

// Tells what happens to the main window and when the progress window shows.
class Watcher : public QObject
{
public:
    // Installed before any run's own filter, which therefore sees every event first.
    explicit Watcher(QWidget *mainWindow) : m_mainWindow(mainWindow)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_mainWindow) {
            if (event->type() == QEvent::WindowActivate)
                say(QStringLiteral("main window active"));
            // A close during the run never gets this far: the run holds it back.
            if (event->type() == QEvent::Close)
                say(event->spontaneous() ? QStringLiteral("closed by the window system")
                                         : QStringLiteral("closed by the program"));
        } else if (event->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (qobject_cast<QMessageBox *>(watched))
                say(QStringLiteral("message box ") + windowId(dialog));
            else if (dialog && dialog->parentWidget() == m_mainWindow)
                say(QStringLiteral("progress window ") + windowId(dialog));
        }
        return false;
    }

private:
    QWidget *const m_mainWindow;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // As the program does: a termination signal closes every window and ends the event loop.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::requested, &endProgram);
    const int copies = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    const bool background = argc > 2 && QByteArray(argv[2]) == "background";
    if (copies <= 0) {
        std::fputs("usage: closebox_program <copies> [background]\n", stderr);
        return 2;
    }

    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("song.txt"));
    QFile file(source);
    if (!root.isValid() || !file.open(QIODevice::WriteOnly) || file.write("la la") != 5)
        return 2;
    file.close();

    ScriptedDialogBackend backend;
    FileDialogService fileDialogs(backend, root.path());
    ScriptedFolderBrowser folderBrowser;
    PrintingMessageBoxes printedMessages;
    QtMessageBoxes shownMessages;
    MessageBoxes &messages =
        background ? static_cast<MessageBoxes &>(shownMessages) : printedMessages;
    RecordingLinkOpener links;
    SlowFiles files;
    PosixNameListFiles nameLists;
    PrintingDesktopShell desktop;
    Form1 window({fileDialogs, folderBrowser, messages, links, files, nameLists, root.path(),
                  background ? &desktop : nullptr});
    Watcher watcher(&window);

    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        say(QStringLiteral("gave up"));
        QCoreApplication::exit(3);
    });
    giveUp.start(kGiveUpMs);

    window.show();
    // Once the window manager has the window, the run starts as the user would start it: source,
    // output folder, number of copies, "Запись".
    QTimer::singleShot(0, &window, [&] {
        if (!QTest::qWaitForWindowActive(&window, 30'000)) {
            say(QStringLiteral("the main window never became active"));
            QCoreApplication::exit(2);
            return;
        }
        say(QStringLiteral("window ") + windowId(&window));
        backend.answers.enqueue(source);
        window.findChild<QPushButton *>(QStringLiteral("Command6"))->click();
        folderBrowser.answers.enqueue(root.path());
        window.findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        auto *count = window.findChild<QLineEdit *>(QStringLiteral("Text2"));
        QTest::mouseClick(count, Qt::LeftButton);
        QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(count, Qt::Key_Delete);
        QTest::keyClicks(count, QString::number(copies));
        window.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    });
    const int status = QApplication::exec();
    say(QStringLiteral("made %1 of %2").arg(files.made.load()).arg(copies));
    return status;
}
