#include "tests/support/CopyRequests.h"
#include "window/CopyRunner.h"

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

Q_DECLARE_METATYPE(LastCopyResult)

namespace {

// Copies succeed or fail as scripted. When gated, every copy waits until the test opens the gate
// for it, so a run lasts exactly as long as the test wants.
class GatedFiles : public FileOperations
{
public:
    GatedFiles(QList<bool> outcomes, bool gated) : m_outcomes(std::move(outcomes)), m_gated(gated)
    { }

    FileStatus makeFolder(const QString &) override { return FileStatus(); }
    FileStatus copyFile(const QString &, const QString &, CopyControl *) override
    {
        const int index = m_entered.fetchAndAddOrdered(1);
        if (QThread::currentThread() == m_testThread)
            m_onTestThread.storeRelease(1);
        if (m_gated)
            m_gate.acquire();
        m_finished.fetchAndAddOrdered(1);
        const bool succeeds = index < m_outcomes.size() ? m_outcomes.at(index) : true;
        return succeeds ? FileStatus() : FileStatus::fromErrno(EIO);
    }

    void open(int copies = 1) { m_gate.release(copies); }
    int entered() const { return m_entered.loadAcquire(); }
    int finished() const { return m_finished.loadAcquire(); }
    bool ranOnTestThread() const { return m_onTestThread.loadAcquire(); }

private:
    const QList<bool> m_outcomes;
    const bool m_gated;
    QThread *const m_testThread = QThread::currentThread();
    QSemaphore m_gate;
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

QString labelText(QWidget &parent)
{
    QDialog *dialog = progressWindow(parent);
    QLabel *label = dialog ? dialog->findChild<QLabel *>() : nullptr;
    return label ? label->text() : QString();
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
        auto openAll = qScopeGuard([&files] { files.open(1000); });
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
};

void TestCopyRunner::normalRun_data()
{
    QTest::addColumn<qint32>("count");
    QTest::addColumn<QList<bool>>("outcomes");
    QTest::addColumn<LastCopyResult>("result");

    QTest::newRow("all copies made")
        << 3 << QList<bool> {true, true, true} << LastCopyResult::Succeeded;
    QTest::newRow("last copy fails")
        << 3 << QList<bool> {true, true, false} << LastCopyResult::Failed;
    QTest::newRow("only the last copy made")
        << 3 << QList<bool> {false, false, true} << LastCopyResult::Succeeded;
    QTest::newRow("no copy to make") << 0 << QList<bool>() << LastCopyResult::None;
}

void TestCopyRunner::normalRun()
{
    QFETCH(qint32, count);
    QFETCH(QList<bool>, outcomes);
    QFETCH(LastCopyResult, result);

    Window window;
    window.show();
    GatedFiles files(outcomes, false);
    QCOMPARE(runWithProgress(&window, numberedRequest(count), files), result);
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
    const LastCopyResult result = runWithProgress(&window, numberedRequest(2), files, 3'600'000);

    QVERIFY(reachedEnd);
    QCOMPARE(result, LastCopyResult::Succeeded);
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
    QTest::addColumn<LastCopyResult>("result");

    // The second copy fails and the others succeed: a run stopped during the second copy ends
    // with the failure of that copy, a run left alone with the success of the fifth.
    QTest::newRow("not stopped") << QString() << 5 << LastCopyResult::Succeeded;
    QTest::newRow("Отмена") << "button" << 2 << LastCopyResult::Failed;
    QTest::newRow("Escape") << "escape" << 2 << LastCopyResult::Failed;
    QTest::newRow("close box") << "close" << 2 << LastCopyResult::Failed;
}

void TestCopyRunner::longRunShowsProgress()
{
    QFETCH(QString, stop);
    QFETCH(int, attempted);
    QFETCH(LastCopyResult, result);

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
        QTRY_COMPARE(labelText(window), QStringLiteral("Записано 0 из 5"));
        auto *bar = shownDialog->findChild<QProgressBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), 5);
        QCOMPARE(bar->value(), 0);
        auto *cancel = shownDialog->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Отмена"));

        files.open(1);
        QTRY_COMPARE(files.entered(), 2);
        QTRY_COMPARE(labelText(window), QStringLiteral("Записано 1 из 5"));
        QTRY_COMPARE(barValue(window), 1);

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
            // The copy in hand is finished first; the window stays until then.
            QVERIFY(shownDialog->isVisible());
            QVERIFY(!cancel->isEnabled());
            files.open(1);
        } else {
            files.open(1);
            QTRY_COMPARE(labelText(window), QStringLiteral("Записано 2 из 5"));
            files.open(3);
        }
    });
    const LastCopyResult got = runWithProgress(&window, listRequest(), files, 0);

    QVERIFY(reachedEnd);
    QCOMPARE(got, result);
    QCOMPARE(files.entered(), attempted);
    QCOMPARE(files.finished(), attempted);
    // The progress window is gone before the closing message can show.
    QVERIFY(!shownDialog);
    QVERIFY(window.findChildren<QDialog *>().isEmpty());
}

QTEST_MAIN(TestCopyRunner)
#include "tst_copyrunner.moc"
