#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

// The built program as a user starts it: it comes up, stays up and ends cleanly when the system
// asks it to, saying nothing on the way.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void startsAndEndsCleanly_data();
    void startsAndEndsCleanly();
    void windowOnARealDisplay();
};

void TestProgram::startsAndEndsCleanly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestProgram::startsAndEndsCleanly()
{
    QFETCH(int, signal);
    QProcess program;
    program.setProgram(QStringLiteral(KLOVIX_EXECUTABLE));
    program.start();
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    // Still running once its window is up and it waits for the user.
    QVERIFY2(!program.waitForFinished(2000), program.readAllStandardError().constData());
    QCOMPARE(program.state(), QProcess::Running);

    // The windows are closed as by the user.
    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardError(), QByteArray());
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

// Under a real X server the window can be seen from outside the program: its caption and its
// fixed size, as the window list of the display shows them.
void TestProgram::windowOnARealDisplay()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (xvfb.isEmpty() || xwininfo.isEmpty())
        QSKIP("needs Xvfb and xwininfo");

    // Xvfb picks a free display itself and writes its number to standard output.
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    QVERIFY2(server.waitForStarted(), qPrintable(server.errorString()));
    const auto stopServer = qScopeGuard([&] {
        server.terminate();
        server.waitForFinished(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() != QProcess::Running, 20000);
    const QByteArray display = ':' + server.readLine().trimmed();
    QVERIFY2(display.size() > 1, server.readAllStandardError().constData());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KLOVIX_EXECUTABLE), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    const auto windowList = [&] {
        QProcess list;
        list.setProcessEnvironment(environment);
        list.start(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
        list.waitForFinished(5000);
        return QString::fromUtf8(list.readAllStandardOutput());
    };
    const QString caption = QStringLiteral("\" QIR Кловикс   v.6.1\"");
    QTRY_VERIFY_WITH_TIMEOUT(windowList().contains(caption), 20000);
    const QString line = windowList().split(u'\n').filter(caption).value(0);
    QVERIFY2(line.contains(QStringLiteral("384x285")), qPrintable(line));

    program.terminate();
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!windowList().contains(caption), 5000);
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
