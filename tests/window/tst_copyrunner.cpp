#include "tests/support/CopyRequests.h"
#include "window/CopyRunner.h"
#include "window/ProgressWindow.h"

#include <QAccessible>
#include <QDialog>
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
#include <QVBoxLayout>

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
        control->bytesWritten(40);
        if (m_gated)
            m_gate.acquire();
        m_finished.fetchAndAddOrdered(1);
        if (control->cancelRequested())
            return FileStatus::of(FileProblem::Cancelled);
        control->bytesWritten(60);
        const bool succeeds = index < m_outcomes.size() ? m_outcomes.at(index) : true;
        if (succeeds)
            m_made.fetchAndAddOrdered(1);
        return succeeds ? FileStatus() : FileStatus::fromErrno(EIO);
    }
    qint64 beginRun(const QString &, const QString &) override { return 100; }
    // When gated, the wait for the device tells that half of each copy made is left, and lasts
    // until the test ends it or the user stops it.
    FileStatus writeOut(WriteOutControl *control) override
    {
        m_waiting.storeRelease(1);
        auto waited = qScopeGuard([this] { m_waiting.storeRelease(0); });
        for (;;) {
            control->bytesLeft(50 * m_made.loadAcquire());
            if (control->stopRequested())
                return FileStatus::of(FileProblem::Cancelled);
            if (!m_gated || m_deviceGate.tryAcquire(1, 10))
                return FileStatus();
        }
    }

    void open(int copies = 1) { m_gate.release(copies); }
    void endWriteOut() { m_deviceGate.release(); }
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
    QAtomicInt m_waiting;
    QAtomicInt m_made;
    QAtomicInt m_entered;
    QAtomicInt m_finished;
    QAtomicInt m_onTestThread;
};

// A main window stand-in: counts its paintings and the clicks and keys it takes.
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

protected:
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
    void endOfProgram_data();
    void endOfProgram();
    void progressTexts_data();
    void progressTexts();
    void writeOutTexts_data();
    void writeOutTexts();
    void timeLeftWithTheDevice_data();
    void timeLeftWithTheDevice();
    void timeLeft_data();
    void timeLeft();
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
        runWithProgress(&window, numberedRequest(count), files);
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
        runWithProgress(&window, numberedRequest(2), files, 3'600'000);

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
        QCOMPARE(shownDialog->windowTitle(), QStringLiteral("Кловикс"));
        QCOMPARE(shownDialog->windowModality(), Qt::WindowModal);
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
        QTRY_COMPARE(labelText(window, "copyInHand"), QStringLiteral("a.txt"));
        QTRY_COMPARE(barValue(window), 80);

        files.open(1);
        QTRY_COMPARE(files.entered(), 2);
        QTRY_COMPARE(labelText(window), QStringLiteral("Записано 1 из 5"));
        QTRY_COMPARE(labelText(window, "copyInHand"), QStringLiteral("b.txt"));
        QTRY_COMPARE(barValue(window), 280);

        // A failed copy is counted apart, and not as written.
        files.open(1);
        QTRY_COMPARE(files.entered(), 3);
        QTRY_COMPARE(labelText(window), QStringLiteral("Записано 1 из 5, не удалось 1"));
        QTRY_COMPARE(labelText(window, "copyInHand"), QStringLiteral("c.txt"));
        QTRY_COMPARE(barValue(window), 480);

        // The main window still takes nothing while the progress window is up.
        QTest::mouseClick(window.button, Qt::LeftButton);
        QCOMPARE(window.clicks, 0);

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
    const std::optional<CopyOutcome> outcome = runWithProgress(&window, listRequest(), files, 0);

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
        runWithProgress(&window, numberedRequest(2), files, 0);

    QVERIFY(reachedEnd);
    QVERIFY(outcome);
    QCOMPARE(outcome->made, made);
    QCOMPARE(outcome->writeOut.problem, stopWait ? FileProblem::Cancelled : FileProblem::None);
    QVERIFY(window.findChildren<QDialog *>().isEmpty());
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
            runWithProgress(&window, numberedRequest(3), files, delay);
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

void TestCopyRunner::progressTexts_data()
{
    QTest::addColumn<qint64>("planned");
    QTest::addColumn<qint64>("sourceBytes");
    QTest::addColumn<qint64>("made");
    QTest::addColumn<qint64>("failed");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("count");
    QTest::addColumn<double>("done");

    QTest::newRow("start") << qint64(5) << qint64(100) << qint64(0) << qint64(0) << qint64(0)
                           << "Записано 0 из 5" << 0.0;
    QTest::newRow("in the middle of a copy") << qint64(4) << qint64(1000) << qint64(1) << qint64(0)
                                             << qint64(1500) << "Записано 1 из 4" << 0.375;
    QTest::newRow("failures counted apart")
        << qint64(99999) << qint64(10) << qint64(30000) << qint64(12) << qint64(300120)
        << "Записано 30_000 из 99_999, не удалось 12" << 300120.0 / 999990;
    QTest::newRow("empty source: by copies") << qint64(8) << qint64(0) << qint64(3) << qint64(1)
                                             << qint64(0) << "Записано 3 из 8, не удалось 1" << 0.5;
    QTest::newRow("nothing planned") << qint64(0) << qint64(10) << qint64(0) << qint64(0)
                                     << qint64(0) << "Записано 0 из 0" << 0.0;
    QTest::newRow("huge source, no overflow")
        << qint64(99999) << (qint64(1) << 40) << qint64(99998) << qint64(0)
        << qint64(99999) * (qint64(1) << 40) << "Записано 99_998 из 99_999" << 1.0;
}

void TestCopyRunner::progressTexts()
{
    QFETCH(qint64, planned);
    QFETCH(qint64, sourceBytes);
    QFETCH(qint64, made);
    QFETCH(qint64, failed);
    QFETCH(qint64, bytes);
    QFETCH(QString, count);
    QFETCH(double, done);

    RunProgress progress(0);
    progress.runStarted(planned, sourceBytes);
    for (qint64 i = 0; i < made + failed; ++i)
        progress.copyFinished(i < made);
    progress.bytesWritten(bytes);
    progress.copyStarted(QStringLiteral("a.txt"));
    const RunProgress::State state = progress.state();
    QCOMPARE(state.copyInHand, QStringLiteral("a.txt"));
    QVERIFY(!state.cancelRequested);
    // The rows write the no-break space between digit groups as "_".
    QCOMPARE(countText(state), QString(count).replace(u'_', QChar(0x00A0)));
    QCOMPARE(doneFraction(state), done);
}

// What the window says of the wait for the device, and when it dares a guess of the time.
void TestCopyRunner::writeOutTexts_data()
{
    QTest::addColumn<qint64>("atStart"); // unwritten when the wait began; -1: not heard
    QTest::addColumn<qint64>("unwritten");
    QTest::addColumn<qint64>("waitedMs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds"); // -1: no guess

    QTest::newRow("nothing heard yet")
        << qint64(-1) << qint64(0) << qint64(0) << "Сохранение на диск…" << -1.0;
    QTest::newRow("too early for the device's pace")
        << qint64(3) << qint64(3) << qint64(499) << "Сохранение на диск… осталось 3 байт" << -1.0;
    QTest::newRow("the device has not moved") << qint64(1 << 30) << qint64(1 << 30) << qint64(2000)
                                              << "Сохранение на диск… осталось 1,0 ГиБ" << -1.0;
    QTest::newRow("a quarter gone in a second") << qint64(400) << qint64(300) << qint64(1000)
                                                << "Сохранение на диск… осталось 300 байт" << 3.0;
    QTest::newRow("mebibytes, a decimal comma")
        << qint64(20) << qint64(5 << 20) + (1 << 20) / 10 << qint64(0)
        << "Сохранение на диск… осталось 5,1 МиБ" << -1.0;
    QTest::newRow("large: whole units") << qint64(1) << qint64(480) * (1 << 20) << qint64(0)
                                        << "Сохранение на диск… осталось 480 МиБ" << -1.0;
    QTest::newRow("all on the device")
        << qint64(1000) << qint64(0) << qint64(800) << "Сохранение на диск…" << 0.0;
}

void TestCopyRunner::writeOutTexts()
{
    QFETCH(qint64, atStart);
    QFETCH(qint64, unwritten);
    QFETCH(qint64, waitedMs);
    QFETCH(QString, text);
    QFETCH(double, seconds);

    RunProgress::State state;
    state.planned = 10;
    state.sourceBytes = qint64(1) << 30;
    state.bytes = state.planned * state.sourceBytes;
    state.writingOut = true;
    state.unwrittenAtWriteOut = atStart;
    state.unwritten = unwritten;
    state.writeOutMs = waitedMs;
    QCOMPARE(writeOutText(state), text);
    QCOMPARE(secondsLeft(state, 60000), seconds);
}

// While copying, the time left counts the wait for the device once the device has some of the
// data: then the device's pace decides.
void TestCopyRunner::timeLeftWithTheDevice_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("unwritten");
    QTest::addColumn<double>("done");
    QTest::addColumn<double>("seconds");

    // 1,000 bytes planned, 10 s into the run.
    QTest::newRow("device keeps up") << qint64(500) << qint64(0) << 0.5 << 10.0;
    QTest::newRow("device at half the pace") << qint64(500) << qint64(250) << 0.375 << 30.0;
    QTest::newRow("device has nothing yet: the copies' pace")
        << qint64(500) << qint64(500) << 0.25 << 10.0;
}

void TestCopyRunner::timeLeftWithTheDevice()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, unwritten);
    QFETCH(double, done);
    QFETCH(double, seconds);

    RunProgress progress(0);
    progress.runStarted(10, 100);
    progress.bytesWritten(bytes);
    progress.unwrittenBytes(unwritten);
    const RunProgress::State state = progress.state();
    QCOMPARE(doneFraction(state), done);
    QCOMPARE(secondsLeft(state, 10000), seconds);
    QCOMPARE(secondsLeft(state, kTimeLeftAfterMs - 1), -1.0);
}

void TestCopyRunner::timeLeft_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<double>("done");
    QTest::addColumn<QString>("text");

    QTest::newRow("too early to tell") << qint64(2999) << 0.5 << "";
    QTest::newRow("nothing done yet") << qint64(10000) << 0.0 << "";
    QTest::newRow("all done") << qint64(10000) << 1.0 << "";
    QTest::newRow("seconds, in fives") << qint64(4000) << 0.25 << "Осталось около 15 с";
    QTest::newRow("a moment") << qint64(30000) << 0.999 << "Осталось около 5 с";
    QTest::newRow("minutes") << qint64(60000) << 0.25 << "Осталось около 3 мин";
    QTest::newRow("minutes, rounded up") << qint64(61000) << 0.5 << "Осталось около 2 мин";
    QTest::newRow("hours") << qint64(3600000) << 0.5 << "Осталось около 1 ч";
    QTest::newRow("hours and minutes") << qint64(3600000) << 0.4 << "Осталось около 1 ч 30 мин";
    QTest::newRow("no guess for ages") << qint64(3000) << 1e-9 << "";
}

void TestCopyRunner::timeLeft()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(double, done);
    QFETCH(QString, text);
    QCOMPARE(timeLeftText(elapsedMs, done), text);
}

QTEST_MAIN(TestCopyRunner)
#include "tst_copyrunner.moc"
