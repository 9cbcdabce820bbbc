#include "engine/ClosingMessage.h"
#include "tests/support/CopyRequests.h"
#include "tests/support/ScriptedServices.h"
#include "window/CopyRunner.h"
#include "window/ProgressWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <QWindow>
#include <algorithm>

namespace {

// Copies succeed or fail as scripted, each reporting 40 of the source's 100 bytes at once and the
// rest at its end. When gated, every copy waits after its first bytes until the test opens the
// gate for it, so a run lasts exactly as long as the test wants; a copy whose run is cancelled
// meanwhile is abandoned, as the real file operations do.
class GatedFiles : public FileOperations
{
public:
    GatedFiles(QList<bool> outcomes, bool gated) : m_outcomes(std::move(outcomes)), m_gated(gated)
    { }

    FileStatus makeFolder(const QString &) override { return FileStatus(); }
    FileStatus copyFile(const QString &, const QString &, CopyControl *control) override
    {
        const int index = m_entered.fetchAndAddOrdered(1);
        if (QThread::currentThread() == m_testThread)
            m_onTestThread.storeRelease(1);
        m_written.fetchAndAddOrdered(40);
        control->bytesWritten(40);
        if (m_gated)
            m_gate.acquire();
        m_finished.fetchAndAddOrdered(1);
        if (control->cancelRequested())
            return FileStatus::of(FileProblem::Cancelled);
        m_written.fetchAndAddOrdered(60);
        control->bytesWritten(60);
        const bool succeeds = index < m_outcomes.size() ? m_outcomes.at(index) : true;
        if (succeeds)
            m_made.fetchAndAddOrdered(1);
        return succeeds ? FileStatus() : FileStatus::fromErrno(EIO);
    }
    qint64 beginRun(const QString &, const QString &) override { return 100; }
    // The device tells its count only in the wait for it: all but half of each copy made.
    qint64 deviceBytesWritten() override
    {
        if (!m_waiting.loadAcquire())
            return -1;
        return m_written.loadAcquire() - 50 * m_made.loadAcquire();
    }
    // When gated, the wait for the device lasts until the test ends it or the user stops it.
    FileStatus writeOut(WriteOutControl *control) override
    {
        m_waiting.storeRelease(1);
        auto waited = qScopeGuard([this] { m_waiting.storeRelease(0); });
        for (;;) {
            control->stillWaiting();
            if (control->stopRequested())
                return FileStatus::of(FileProblem::Cancelled);
            if (!m_gated || m_deviceGate.tryAcquire(1, 10))
                return FileStatus();
        }
    }

    // Where `checks`, each copy is read back: 30 of its bytes at once, the rest once the test
    // lets it go on, unless the check is stopped meanwhile.
    bool checksCopies() const override { return checks; }
    FileStatus checkCopy(qint64, const QString &, CheckControl *control) override
    {
        m_checking.storeRelease(1);
        auto checked = qScopeGuard([this] { m_checking.storeRelease(0); });
        control->bytesChecked(30);
        for (;;) {
            if (control->stopRequested())
                return FileStatus::of(FileProblem::Cancelled);
            if (m_checkGate.tryAcquire(1, 10))
                break;
        }
        control->bytesChecked(70);
        return FileStatus();
    }

    void open(int copies = 1) { m_gate.release(copies); }
    void endWriteOut() { m_deviceGate.release(); }
    void checkNext(int copies = 1) { m_checkGate.release(copies); }
    bool checking() const { return m_checking.loadAcquire(); }
    bool checks = false;
    bool waitingForDevice() const { return m_waiting.loadAcquire(); }
    int entered() const { return m_entered.loadAcquire(); }
    int finished() const { return m_finished.loadAcquire(); }
    bool ranOnTestThread() const { return m_onTestThread.loadAcquire(); }

private:
    const QList<bool> m_outcomes;
    const bool m_gated;
    QThread *const m_testThread = QThread::currentThread();
    QSemaphore m_gate;
    QSemaphore m_deviceGate;
    QSemaphore m_checkGate;
    QAtomicInt m_checking;
    QAtomicInt m_waiting;
    QAtomicInt m_made;
    QAtomicInt m_written;
    QAtomicInt m_entered;
    QAtomicInt m_finished;
    QAtomicInt m_onTestThread;
};

// A main window stand-in: counts its paintings, its activations and the clicks and keys it takes.
class Window : public QWidget
{
public:
    Window()
    {
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Запись"), this);
        edit = new QLineEdit(this);
        layout->addWidget(button);
        layout->addWidget(edit);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        resize(300, 120);
    }

    QPushButton *button;
    QLineEdit *edit;
    int clicks = 0;
    int paints = 0;
    int activations = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            ++activations;
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        QWidget::paintEvent(event);
    }
};

// Counts every dialog that is shown, so that even a flash of one is noticed.
class DialogShowCounter : public QObject
{
public:
    DialogShowCounter() { qApp->installEventFilter(this); }
    ~DialogShowCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog *>(watched))
            ++shown;
        return false;
    }
};

QDialog *progressWindow(QWidget &parent)
{
    for (QDialog *dialog : parent.findChildren<QDialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The text of the progress window's label "count", "copyInHand" or "note".
QString labelText(QWidget &parent, const char *name = "count")
{
    QDialog *dialog = progressWindow(parent);
    QLabel *label = dialog ? dialog->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<no label>");
}

int barValue(QWidget &parent)
{
    QDialog *dialog = progressWindow(parent);
    QProgressBar *bar = dialog ? dialog->findChild<QProgressBar *>() : nullptr;
    return bar ? bar->value() : -1;
}

// Numbered copies a1.txt, a2.txt, … of /src/a.txt.
CopyRequest numberedRequest(qint32 count)
{
    CopyRequest request = CopyRequests::numbered(CopyMode::NumberedFlat, QStringLiteral("a"), 1,
                                                 QString(), count, QStringLiteral("txt"));
    request.sourcePath = QStringLiteral("/src/a.txt");
    request.sourceFileName = QStringLiteral("a.txt");
    return request;
}

// Five names; the empty line between them is no copy and is not counted.
CopyRequest listRequest()
{
    CopyRequest request = numberedRequest(0);
    request.mode = CopyMode::ListFlat;
    request.nameList = QStringLiteral("\r\na.txt\r\nb.txt\r\n\r\nc.txt\r\nd.txt\r\ne.txt\r\n");
    return request;
}

// Runs the checks inside the run's own waiting loop, where the test must look at the window.
// Whatever happens there, the gates are opened at the end so that the run can finish.
template<typename Checks>
void duringRun(QWidget &parent, GatedFiles &files, bool &reachedEnd, Checks checks)
{
    QTimer::singleShot(0, &parent, [&files, &reachedEnd, checks] {
        auto openAll = qScopeGuard([&files] {
            files.open(1000);
            files.endWriteOut();
            files.checkNext(1000);
        });
        checks();
        reachedEnd = !QTest::currentTestFailed();
    });
}

} // namespace

class TestCopyRunner : public QObject
{
    Q_OBJECT

private slots:
    void normalRun_data();
    void normalRun();
    void shortRunShowsNothingAndTakesNoInput();
    void longRunShowsProgress_data();
    void longRunShowsProgress();
    void waitForTheDevice_data();
    void waitForTheDevice();
    void checkOfTheCopies_data();
    void checkOfTheCopies();
    void closeMainWindow_data();
    void closeMainWindow();
    void desktopSeesTheRun_data();
    void desktopSeesTheRun();
    void screenReaderHearsThePhaseAndTheShare();
    void endOfProgram_data();
    void endOfProgram();
};

void TestCopyRunner::normalRun_data()
{
    QTest::addColumn<qint32>("count");
    QTest::addColumn<QList<bool>>("outcomes");
    QTest::addColumn<qint64>("made");

    QTest::newRow("all copies made") << 3 << QList<bool> {true, true, true} << qint64(3);
    QTest::newRow("last copy fails") << 3 << QList<bool> {true, true, false} << qint64(2);
    QTest::newRow("only the last copy made") << 3 << QList<bool> {false, false, true} << qint64(1);
    QTest::newRow("no copy to make") << 0 << QList<bool>() << qint64(0);
}

void TestCopyRunner::normalRun()
{
    QFETCH(qint32, count);
    QFETCH(QList<bool>, outcomes);
    QFETCH(qint64, made);

    Window window;
    window.show();
    GatedFiles files(outcomes, false);
    const std::optional<CopyOutcome> outcome =
        runWithProgress(&window, numberedRequest(count), files).outcome;
    QVERIFY(outcome);
    QCOMPARE(outcome->planned, qint64(count));
    QCOMPARE(outcome->made, made);
    QCOMPARE(outcome->failed, count - made);
    QVERIFY(!outcome->stopped());
    QCOMPARE(files.finished(), count);
    QVERIFY(!files.ranOnTestThread());
    QVERIFY(window.findChildren<QDialog *>().isEmpty());
}

// A run that ends before the delay shows no progress window at all, yet the window keeps
// painting meanwhile and drops the clicks and keys it is given.
void TestCopyRunner::shortRunShowsNothingAndTakesNoInput()
{
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DialogShowCounter dialogs;
    GatedFiles files({true, true}, true);
    bool reachedEnd = false;

    duringRun(window, files, reachedEnd, [&] {
        QTRY_COMPARE(files.entered(), 1);
        QVERIFY(!progressWindow(window));

        const int paintsBefore = window.paints;
        window.update();
        QTRY_VERIFY(window.paints > paintsBefore);

        QTest::mouseClick(window.button, Qt::LeftButton);
        QTest::keyClicks(window.edit, QStringLiteral("xyz"));
        QTest::keyClick(window.button, Qt::Key_Space);
        QCOMPARE(window.clicks, 0);
        QCOMPARE(window.edit->text(), QString());

        files.open(1);
        QTRY_COMPARE(files.entered(), 2);
        QCOMPARE(dialogs.shown, 0);
    });
    // A delay no test run reaches: the progress window must not show while the run is short.
    const std::optional<CopyOutcome> outcome =
        runWithProgress(&window, numberedRequest(2), files, nullptr, 3'600'000).outcome;

    QVERIFY(reachedEnd);
    QVERIFY(outcome && outcome->allMade());
    QCOMPARE(files.finished(), 2);
    QVERIFY(!files.ranOnTestThread());
    QCOMPARE(dialogs.shown, 0);
    QCOMPARE(window.clicks, 0);
    // The window takes input again once the run is over.
    QTest::mouseClick(window.button, Qt::LeftButton);
    QCOMPARE(window.clicks, 1);
}

void TestCopyRunner::longRunShowsProgress_data()
{
    QTest::addColumn<QString>("stop"); // how the user stops the run, or "" to let it end
    QTest::addColumn<int>("attempted");
    QTest::addColumn<qint64>("made");

    // The second copy fails and the others succeed. A run stopped during the third copy ends
    // with that copy abandoned: one made, one failed.
    QTest::newRow("not stopped") << QString() << 5 << qint64(4);
    QTest::newRow("Отмена") << "button" << 3 << qint64(1);
    QTest::newRow("Escape") << "escape" << 3 << qint64(1);
    QTest::newRow("close box") << "close" << 3 << qint64(1);
}

void TestCopyRunner::longRunShowsProgress()
{
    QFETCH(QString, stop);
    QFETCH(int, attempted);
    QFETCH(qint64, made);

    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    GatedFiles files({true, false, true, true, true}, true);
    QPointer<QDialog> shownDialog;
    bool reachedEnd = false;

    duringRun(window, files, reachedEnd, [&] {
        QTRY_COMPARE(files.entered(), 1);
        QTRY_VERIFY(progressWindow(window));
        shownDialog = progressWindow(window);
        // Not modal, so that the window manager's close of the main window still reaches the
        // program; yet above the main window, and with the keyboard.
        QCOMPARE(shownDialog->windowModality(), Qt::NonModal);
        QVERIFY(shownDialog->windowHandle());
        QCOMPARE(shownDialog->windowHandle()->transientParent(), window.windowHandle());
        QTRY_VERIFY(shownDialog->isActiveWindow());
        auto *bar = shownDialog->findChild<QProgressBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), 1000);
        // A screen reader names the bar.
        QAccessibleInterface *barAccess = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(barAccess);
        QCOMPARE(barAccess->text(QAccessible::Name), QStringLiteral("Ход записи копий"));
        auto *cancel = shownDialog->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Отмена"));

        // The bar moves with the bytes, also in the middle of a copy: 40 of 5 × 100.
        QTRY_COMPARE(labelText(window), QStringLiteral("Записано 0 из 5"));
        QTRY_COMPARE(labelText(window, "copyInHand"), QStringLiteral("\u2068a.txt\u2069"));
        QTRY_COMPARE(barValue(window), 80);
        // The percentage in the title, for the taskbar, and the bytes of all the copies.
        QCOMPARE(shownDialog->windowTitle(), QStringLiteral("8 % — Кловикс"));
        QCOMPARE(labelText(window, "bytes"), QStringLiteral("40 из 500 байт"));

        files.open(1);
        QTRY_COMPARE(files.entered(), 2);
        QTRY_COMPARE(labelText(window), QStringLiteral("Записано 1 из 5"));
        QTRY_COMPARE(labelText(window, "copyInHand"), QStringLiteral("\u2068b.txt\u2069"));
        QTRY_COMPARE(barValue(window), 280);
        QCOMPARE(shownDialog->windowTitle(), QStringLiteral("28 % — Кловикс"));
        QCOMPARE(labelText(window, "bytes"), QStringLiteral("140 из 500 байт"));

        // A failed copy is counted apart, and not as written.
        files.open(1);
        QTRY_COMPARE(files.entered(), 3);
        QTRY_COMPARE(labelText(window), QStringLiteral("Записано 1 из 5, не удалось 1"));
        QTRY_COMPARE(labelText(window, "copyInHand"), QStringLiteral("\u2068c.txt\u2069"));
        QTRY_COMPARE(barValue(window), 480);

        // The main window still takes nothing while the progress window is up, and when it is
        // made the active window, it hands that on to the progress window.
        QTest::mouseClick(window.button, Qt::LeftButton);
        QCOMPARE(window.clicks, 0);
        const int activations = window.activations;
        window.activateWindow();
        QTRY_VERIFY(window.activations > activations);
        QTest::keyClicks(window.edit, QStringLiteral("xyz"));
        QTest::keyClick(window.button, Qt::Key_Space);
        QCOMPARE(window.edit->text(), QString());
        QCOMPARE(window.clicks, 0);
        QTRY_VERIFY(shownDialog->isActiveWindow());
        // Nor does it show its tooltips, which would say what cannot be done now.
        window.button->setToolTip(QStringLiteral("Записать копии"));
        const QPoint inButton(2, 2);
        QHelpEvent tip(QEvent::ToolTip, inButton, window.button->mapToGlobal(inButton));
        QApplication::sendEvent(window.button, &tip);
        QVERIFY(!QToolTip::isVisible());

        if (stop == QLatin1String("button"))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else if (stop == QLatin1String("escape"))
            QTest::keyClick(shownDialog, Qt::Key_Escape);
        else if (stop == QLatin1String("close"))
            shownDialog->close();
        if (!stop.isEmpty()) {
            // The window stays and says so until the copy in hand has ended.
            QVERIFY(shownDialog->isVisible());
            QVERIFY(!cancel->isEnabled());
            QCOMPARE(labelText(window, "note"), QStringLiteral("Запись останавливается…"));
            files.open(1);
        } else {
            files.open(1);
            QTRY_COMPARE(labelText(window), QStringLiteral("Записано 2 из 5, не удалось 1"));
            files.open(2);
        }
    });
    const std::optional<CopyOutcome> outcome =
        runWithProgress(&window, listRequest(), files, nullptr, 0).outcome;

    QVERIFY(reachedEnd);
    QVERIFY(outcome);
    QCOMPARE(outcome->planned, qint64(5));
    QCOMPARE(outcome->made, made);
    QCOMPARE(outcome->failed, qint64(1));
    QCOMPARE(outcome->stopped(), !stop.isEmpty());
    QCOMPARE(files.entered(), attempted);
    QCOMPARE(files.finished(), attempted);
    // The progress window is gone before the closing message can show.
    QVERIFY(!shownDialog);
    QVERIFY(window.findChildren<QDialog *>().isEmpty());
}

void TestCopyRunner::waitForTheDevice_data()
{
    QTest::addColumn<bool>("stopCopies"); // "Отмена" during the copies first
    QTest::addColumn<bool>("stopWait"); // "Отмена" during the wait for the device
    QTest::addColumn<qint64>("made");

    QTest::newRow("the wait ends") << false << false << qint64(2);
    QTest::newRow("Отмена during the wait") << false << true << qint64(2);
    QTest::newRow("Отмена during the copies, then the wait ends") << true << false << qint64(1);
    QTest::newRow("Отмена during the copies, and again during the wait")
        << true << true << qint64(1);
}

// Once the copies are over, the progress window shows the wait for the device as its own
// phase; "Отмена" stops the copies, and then, again, the wait.
void TestCopyRunner::waitForTheDevice()
{
    QFETCH(bool, stopCopies);
    QFETCH(bool, stopWait);
    QFETCH(qint64, made);

    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    GatedFiles files({true, true}, true);
    bool reachedEnd = false;

    duringRun(window, files, reachedEnd, [&] {
        QTRY_VERIFY(progressWindow(window));
        auto *cancel = progressWindow(window)->findChild<QPushButton *>();
        QVERIFY(cancel);
        files.open(1);
        QTRY_COMPARE(files.entered(), 2);
        if (stopCopies) {
            QTest::mouseClick(cancel, Qt::LeftButton);
            QVERIFY(!cancel->isEnabled());
        }
        files.open(1);
        QTRY_VERIFY(files.waitingForDevice());
        // Half of each copy made is still to be written, and the bar leaves room for it.
        const QString left = stopCopies ? "50 байт" : "100 байт";
        QTRY_COMPARE(labelText(window, "copyInHand"), "Сохранение на диск… осталось " + left);
        QVERIFY(barValue(window) < 1000);
        QTRY_VERIFY(cancel->isEnabled());
        if (stopWait) {
            QTest::mouseClick(cancel, Qt::LeftButton);
            QVERIFY(!cancel->isEnabled());
            QTRY_VERIFY(!files.waitingForDevice());
        } else {
            files.endWriteOut();
        }
    });
    const std::optional<CopyOutcome> outcome =
        runWithProgress(&window, numberedRequest(2), files, nullptr, 0).outcome;

    QVERIFY(reachedEnd);
    QVERIFY(outcome);
    QCOMPARE(outcome->made, made);
    QCOMPARE(outcome->writeOut.problem, stopWait ? FileProblem::Cancelled : FileProblem::None);
    QVERIFY(window.findChildren<QDialog *>().isEmpty());
}

void TestCopyRunner::checkOfTheCopies_data()
{
    QTest::addColumn<bool>("stop"); // "Отмена" during the check

    QTest::newRow("the check ends") << false;
    QTest::newRow("Отмена during the check") << true;
}

// After the wait for the device, the progress window shows the reading back of the copies as a
// phase of its own, with its own bar; "Отмена" there stops it in the copy in hand.
void TestCopyRunner::checkOfTheCopies()
{
    QFETCH(bool, stop);

    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    GatedFiles files({true, true}, true);
    files.checks = true;
    bool reachedEnd = false;

    duringRun(window, files, reachedEnd, [&] {
        QTRY_VERIFY(progressWindow(window));
        auto *cancel = progressWindow(window)->findChild<QPushButton *>();
        QVERIFY(cancel);
        // The check ahead is told from the start: the bar will begin again for it.
        QTRY_COMPARE(labelText(window, "phase"), QStringLiteral("Шаг 1 из 3: запись копий"));
        files.open(2);
        QTRY_VERIFY(files.waitingForDevice());
        QTRY_COMPARE(labelText(window, "phase"), QStringLiteral("Шаг 2 из 3: сохранение на диск"));
        QTRY_VERIFY(barValue(window) > 0);
        files.endWriteOut();
        QTRY_VERIFY(files.checking());
        QTRY_COMPARE(labelText(window, "phase"), QStringLiteral("Шаг 3 из 3: проверка копий"));
        QTRY_COMPARE(labelText(window, "copyInHand"), QStringLiteral("Проверка копий… 1 из 2"));
        QTRY_COMPARE(labelText(window, "count"), QStringLiteral("Проверено 0 из 2"));
        QTRY_COMPARE(labelText(window, "bytes"), QStringLiteral("30 из 200 байт"));
        // 30 of the 200 bytes to read back: the bar began again for the check.
        QCOMPARE(barValue(window), 150);
        QVERIFY(cancel->isEnabled());
        if (stop) {
            QTest::mouseClick(cancel, Qt::LeftButton);
            QVERIFY(!cancel->isEnabled());
            QTRY_VERIFY(!files.checking()); // the gate was never opened
            return;
        }
        files.checkNext();
        QTRY_COMPARE(labelText(window, "copyInHand"), QStringLiteral("Проверка копий… 2 из 2"));
        QTRY_COMPARE(labelText(window, "count"), QStringLiteral("Проверено 1 из 2"));
        files.checkNext();
    });
    const CopyRequest request = numberedRequest(2);
    const std::optional<CopyOutcome> outcome =
        runWithProgress(&window, request, files, nullptr, 0).outcome;

    QVERIFY(reachedEnd);
    QVERIFY(outcome);
    QCOMPARE(outcome->made, 2);
    QCOMPARE(outcome->checked, stop ? 0 : 2);
    QCOMPARE(outcome->checkStopped, stop);
    QCOMPARE(closingMessage(request, *outcome),
             stop ? QStringLiteral(
                        "Проверка копий прервана. Записано 2 из 2 копий в \u2068/out\u2069, из "
                        "них проверено 0.")
                  : kAllWrittenText + "\u2068/out\u2069");
    QVERIFY(window.findChildren<QDialog *>().isEmpty());
}

void TestCopyRunner::closeMainWindow_data()
{
    QTest::addColumn<bool>("duringWait"); // closed during the wait for the device, not the copies
    QTest::addColumn<bool>("bySystem"); // the window system's close box, or the program's close()
    QTest::addColumn<int>("delay"); // before the progress window
    QTest::addColumn<bool>("closeAgain"); // closed once more during the wait

    QTest::newRow("during the copies") << false << true << 0 << false;
    QTest::newRow("during the copies, by the program") << false << false << 0 << false;
    QTest::newRow("before the progress window") << false << true << 3'600'000 << false;
    QTest::newRow("during the wait for the device") << true << true << 0 << false;
    QTest::newRow("during the copies, again during the wait") << false << true << 0 << true;
    QTest::newRow("twice during the wait") << true << true << 0 << true;
    QTest::newRow("twice during the wait, by the program") << true << false << 0 << true;
    QTest::newRow("before the progress window, again during the wait")
        << false << true << 3'600'000 << true;
}

// Closing the main window during a run stops the copies as "Отмена" does, but not the wait for
// the copies made to reach the device, which the progress window goes on showing; a second close
// stops that wait, as a second "Отмена" does. The window stays until the run has ended, and the
// caller hears that it is to close.
void TestCopyRunner::closeMainWindow()
{
    QFETCH(bool, duringWait);
    QFETCH(bool, bySystem);
    QFETCH(int, delay);
    QFETCH(bool, closeAgain);

    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    GatedFiles files({true, true, true}, true);
    bool reachedEnd = false;

    duringRun(window, files, reachedEnd, [&] {
        const auto closeWindow = [&] {
            if (bySystem)
                window.windowHandle()->close();
            else
                window.close();
            QVERIFY(window.isVisible());
        };
        QTRY_COMPARE(files.entered(), 1);
        if (delay == 0)
            QTRY_VERIFY(progressWindow(window));
        files.open(1);
        QTRY_COMPARE(files.entered(), 2);
        if (!duringWait) {
            closeWindow();
            files.open(1);
        } else {
            files.open(2);
        }
        QTRY_VERIFY(files.waitingForDevice());
        if (duringWait)
            closeWindow();
        if (delay == 0) {
            QTRY_COMPARE(labelText(window, "copyInHand"),
                         QStringLiteral("Сохранение на диск… осталось ") +
                             (duringWait ? "150 байт" : "50 байт"));
            QVERIFY(progressWindow(window)->findChild<QPushButton *>()->isEnabled());
        }
        if (closeAgain) {
            closeWindow();
            QTRY_VERIFY(!files.waitingForDevice());
            return;
        }
        // Still waiting: a first close stops no wait.
        QTest::qWait(3 * kProgressRefreshMs);
        QVERIFY(files.waitingForDevice());
        files.endWriteOut();
    });
    const RunEnd end = runWithProgress(&window, numberedRequest(3), files, nullptr, delay);

    QVERIFY(reachedEnd);
    QVERIFY(end.closeRequested);
    QVERIFY(end.outcome);
    QCOMPARE(end.outcome->made, duringWait ? qint64(3) : qint64(1));
    QCOMPARE(end.outcome->stopped(), !duringWait);
    QCOMPARE(end.outcome->writeOut.problem,
             closeAgain ? FileProblem::Cancelled : FileProblem::None);
    QVERIFY(window.isVisible());
    QVERIFY(window.findChildren<QDialog *>().isEmpty());
    // Once the run is over, the window closes as any window does.
    QVERIFY(window.close());
}

void TestCopyRunner::desktopSeesTheRun_data()
{
    QTest::addColumn<bool>("away"); // the user is at another program when the run ends
    QTest::addColumn<bool>("lasting"); // the run lasts long enough to be worth a notification
    QTest::addColumn<bool>("endedUnseen");

    QTest::newRow("watched to its end") << false << true << false;
    QTest::newRow("long, the user away") << true << true << true;
    QTest::newRow("short, the user away") << true << false << false;
}

// A long run shows its progress on the taskbar entry, takes it off at its end, and tells whether
// it ended while the user was at something else.
void TestCopyRunner::desktopSeesTheRun()
{
    QFETCH(bool, away);
    QFETCH(bool, lasting);
    QFETCH(bool, endedUnseen);

    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    GatedFiles files({true, true}, true);
    RecordingDesktopShell desktop;
    bool reachedEnd = false;

    duringRun(window, files, reachedEnd, [&] {
        QTRY_VERIFY(progressWindow(window));
        QTRY_VERIFY(!desktop.progress.isEmpty());
        files.open(1);
        QTRY_VERIFY(!desktop.progress.isEmpty() && desktop.progress.last() > 0);
        if (lasting)
            QTest::qWait(int(kNotifyAfterMs));
        if (away)
            QApplication::setActiveWindow(nullptr);
        files.open(1);
        files.endWriteOut();
    });
    const RunEnd end = runWithProgress(&window, numberedRequest(2), files, &desktop, 0);

    QVERIFY(reachedEnd);
    QVERIFY(end.outcome && end.outcome->allMade());
    QCOMPARE(end.endedUnseen, endedUnseen);
    QVERIFY(std::is_sorted(desktop.progress.begin(), desktop.progress.end()));
    QVERIFY(desktop.progress.first() >= 0 && desktop.progress.last() <= 1);
    QCOMPARE(desktop.clears, 1);
    QVERIFY(desktop.notifications.isEmpty()); // the window that started the run tells, if due
}

// What a screen reader finds in the progress window: the bar's share as "37 %", and the phase of
// the run in an alert whose text changes (and is announced) when the copies end and the wait for
// the device begins; the phase says why the bar stands at half beside all the bytes written.
void TestCopyRunner::screenReaderHearsThePhaseAndTheShare()
{
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    GatedFiles files({true, true}, true);
    bool reachedEnd = false;
    const auto phaseNode = [&window] {
        QDialog *dialog = progressWindow(window);
        QLabel *phase = dialog ? dialog->findChild<QLabel *>(QStringLiteral("phase")) : nullptr;
        return phase ? QAccessible::queryAccessibleInterface(phase) : nullptr;
    };
    const auto barText = [&window] {
        QDialog *dialog = progressWindow(window);
        QProgressBar *bar = dialog ? dialog->findChild<QProgressBar *>() : nullptr;
        QAccessibleInterface *node = bar ? QAccessible::queryAccessibleInterface(bar) : nullptr;
        return node ? node->text(QAccessible::Value) : QStringLiteral("<no bar>");
    };

    duringRun(window, files, reachedEnd, [&] {
        QTRY_VERIFY(phaseNode());
        QCOMPARE(phaseNode()->role(), QAccessible::AlertMessage);
        QTRY_COMPARE(phaseNode()->text(QAccessible::Name),
                     QStringLiteral("Шаг 1 из 2: запись копий"));
        files.open(1);
        // The whole percentage of the bar's thousand steps, never rounded up.
        QTRY_VERIFY(barValue(window) > 0);
        QTRY_COMPARE(barText(), QString::number(barValue(window) / 10) + QStringLiteral(" %"));
        files.open(1);
        QTRY_VERIFY(files.waitingForDevice());
        QTRY_COMPARE(phaseNode()->text(QAccessible::Name),
                     QStringLiteral("Шаг 2 из 2: сохранение на диск"));
        QTRY_COMPARE(barText(), QString::number(barValue(window) / 10) + QStringLiteral(" %"));
        files.endWriteOut();
    });
    const RunEnd end = runWithProgress(&window, numberedRequest(2), files, nullptr, 0);
    QVERIFY(reachedEnd);
    QVERIFY(end.outcome && end.outcome->allMade());
}

void TestCopyRunner::endOfProgram_data()
{
    QTest::addColumn<int>("delay"); // before the progress window, or -1 for no run at all
    QTest::newRow("progress window up") << 0;
    QTest::newRow("before the progress window") << 3'600'000;
    QTest::newRow("no run") << -1;
}

// What a termination signal drives: a run in hand is stopped as by "Отмена", its copy in hand
// abandoned; it gives no outcome, so no closing message shows; then the windows close and the
// event loop quits with status 0.
void TestCopyRunner::endOfProgram()
{
    QFETCH(int, delay);

    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (delay >= 0) {
        GatedFiles files({true, true, true}, true);
        bool reachedEnd = false;
        duringRun(window, files, reachedEnd, [&] {
            QTRY_COMPARE(files.entered(), 1);
            if (delay == 0)
                QTRY_VERIFY(progressWindow(window));
            endProgram();
            files.open(1);
        });
        const std::optional<CopyOutcome> outcome =
            runWithProgress(&window, numberedRequest(3), files, nullptr, delay).outcome;
        QVERIFY(reachedEnd);
        QVERIFY(!outcome);
        QCOMPARE(files.entered(), 1);
        QVERIFY(window.findChildren<QDialog *>().isEmpty());
        QVERIFY(window.isVisible()); // closed only once the caller is back in the event loop
    } else {
        QTimer::singleShot(0, &endProgram);
    }
    // Returns only when the event loop is told to quit; a stuck loop fails the test by its timeout.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestCopyRunner)
#include "tst_copyrunner.moc"
