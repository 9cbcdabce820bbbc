#include <QProcess>
#include <QTest>

// The built program as a user starts it: it comes up, stays up and ends cleanly when the system
// asks it to, saying nothing on the way.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void startsAndEndsCleanly();
};

void TestProgram::startsAndEndsCleanly()
{
    QProcess program;
    program.setProgram(QStringLiteral(KLOVIX_EXECUTABLE));
    program.start();
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    // Still running once its window is up and it waits for the user.
    QVERIFY2(!program.waitForFinished(2000), program.readAllStandardError().constData());
    QCOMPARE(program.state(), QProcess::Running);

    program.terminate(); // SIGTERM: the windows are closed as by the user
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardError(), QByteArray());
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
