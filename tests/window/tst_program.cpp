#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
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
    void withoutADisplaySaysSoAndEnds_data();
    void withoutADisplaySaysSoAndEnds();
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
// fixed size, as the window list of the display shows them, and its class, as docks see it.
void TestProgram::windowOnARealDisplay()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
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
    // Under another name, as a portable copy may be: the window's class must not follow it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString renamed = folder.filePath(QStringLiteral("klovix-portable"));
    QVERIFY(QFile::link(QStringLiteral(KLOVIX_EXECUTABLE), renamed));
    program.start(renamed, {});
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

    // Docks tie the window to its menu entry by the class the entry names.
    if (!xprop.isEmpty()) {
        QFile entry(QStringLiteral(KLOVIX_DESKTOP_ENTRY));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList entryLines = QString::fromUtf8(entry.readAll()).split(u'\n');
        const QString wmClassKey = QStringLiteral("StartupWMClass=");
        const QString entryClass = entryLines.filter(wmClassKey).value(0).mid(wmClassKey.size());
        QVERIFY(!entryClass.isEmpty());
        QProcess properties;
        properties.setProcessEnvironment(environment);
        properties.start(xprop,
                         {QStringLiteral("-id"), line.trimmed().section(u' ', 0, 0),
                          QStringLiteral("WM_CLASS")});
        QVERIFY(properties.waitForFinished(5000));
        // WM_CLASS(STRING) = "instance", "class"
        const QString wmClass = QString::fromUtf8(properties.readAllStandardOutput()).trimmed();
        QCOMPARE(wmClass.section(u'"', 3, 3), entryClass);
    }

    program.terminate();
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!windowList().contains(caption), 5000);
}

void TestProgram::withoutADisplaySaysSoAndEnds_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, unset when empty
    QTest::addColumn<QString>("display"); // DISPLAY, unset when empty
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    QTest::newRow("the desktop's platform, nothing set")
        << QString() << QString() << QStringLiteral("DISPLAY не задан, WAYLAND_DISPLAY не задан")
        << QStringLiteral("DISPLAY is not set, WAYLAND_DISPLAY is not set");
    QTest::newRow("xcb, DISPLAY unset")
        << QStringLiteral("xcb") << QString() << QStringLiteral("DISPLAY не задан")
        << QStringLiteral("DISPLAY is not set");
    QTest::newRow("wayland, WAYLAND_DISPLAY unset")
        << QStringLiteral("wayland") << QString() << QStringLiteral("WAYLAND_DISPLAY не задан")
        << QStringLiteral("WAYLAND_DISPLAY is not set");
    // A display number on this machine that no X server serves.
    QTest::newRow("xcb, a display no server serves")
        << QStringLiteral("xcb") << QStringLiteral(":7491")
        << QStringLiteral("нет связи с DISPLAY=:7491")
        << QStringLiteral("cannot connect to DISPLAY=:7491");
}

// Started where there is no display, as over ssh without X forwarding: one line in Russian and
// English on standard error and status 1, instead of Qt's abort.
void TestProgram::withoutADisplaySaysSoAndEnds()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), runtime.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KLOVIX_EXECUTABLE), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QVERIFY(program.waitForFinished(20000));

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
             QStringLiteral("klovix: нет доступа к графическому экрану (%1) / no graphical display "
                            "to connect to (%2)\n")
                 .arg(russian, english));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
