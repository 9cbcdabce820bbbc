// The main window's close box in the middle of a run, under a real window manager: the window
// manager, not the program, sends the close, and the progress window is up. closebox_program
// (CloseBoxProgram.cpp) is the program; the test drives the window manager from outside.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/prctl.h>

namespace {

// A process the test starts goes when the test does, also when it is cut short.
void endWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// How long the program may take to show what is awaited, however loaded the machine.
constexpr int kLineMs = 30'000;

// The program under test, its standard output read line by line.
class Program
{
public:
    explicit Program(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool start(int copies, const QStringList &options = {})
    {
        endWithTheTest(m_process);
        m_process.start(QStringLiteral(CLOSEBOX_PROGRAM),
                        QStringList {QString::number(copies)} << options);
        return m_process.waitForStarted();
    }

    // The first line that starts with `prefix`, waiting for it; "" when none comes.
    QString await(const QString &prefix, int occurrence = 1)
    {
        const QDeadlineTimer deadline(kLineMs);
        for (;;) {
            readLines();
            int seen = 0;
            for (const QString &line : std::as_const(m_lines)) {
                if (line.startsWith(prefix) && ++seen == occurrence)
                    return line;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return QString();
            m_process.waitForReadyRead(100);
        }
    }

    // What follows `prefix` in the first such line, once it has come.
    QString awaitValue(const QString &prefix) { return await(prefix).mid(prefix.size()); }

    bool finish()
    {
        const bool finished = m_process.waitForFinished(kLineMs);
        readLines();
        return finished;
    }

    // Every line so far that starts with `prefix`.
    QStringList lines(const QString &prefix)
    {
        readLines();
        QStringList found;
        for (const QString &line : std::as_const(m_lines)) {
            if (line.startsWith(prefix))
                found.append(line);
        }
        return found;
    }
    int indexOf(const QString &prefix) const
    {
        for (int i = 0; i < m_lines.size(); ++i) {
            if (m_lines.at(i).startsWith(prefix))
                return i;
        }
        return -1;
    }
    QString transcript()
    {
        readLines();
        return m_lines.join(u'\n') + u'\n' + m_errors;
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    QProcess &process() { return m_process; }

private:
    void readLines()
    {
        while (m_process.canReadLine())
            m_lines.append(QString::fromUtf8(m_process.readLine()).chopped(1));
        m_errors += QString::fromUtf8(m_process.readAllStandardError());
    }

    QProcess m_process;
    QStringList m_lines;
    QString m_errors;
};

// A screen reader's ear on the accessibility bus (AT-SPI): it registers for every object and
// window event, as a reader does, and keeps each one with the role and name of its object, asked
// of the program when the event comes.
class AtSpiListener : public QObject
{
    Q_OBJECT

public:
    struct Heard
    {
        QString kind; // "Object.StateChanged", "Object.PropertyChange", …
        QString detail; // "showing", "accessible-name", …
        int detail1 = 0;
        uint role = 0; // AT-SPI's role number
        QString name;
    };
    QList<Heard> heard;

    explicit AtSpiListener(const QDBusConnection &bus) : m_bus(bus) { }

    bool listen()
    {
        for (const char *event : {"object:", "window:"}) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                "RegisterEvent");
            call << QString::fromLatin1(event);
            if (m_bus.call(call).type() == QDBusMessage::ErrorMessage)
                return false;
        }
        bool connected = true;
        for (const char *interface : {"org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window"})
            connected = connected &&
                m_bus.connect(QString(), QString(), QLatin1String(interface), QString(), this,
                              SLOT(onEvent(QDBusMessage)));
        return connected;
    }

    QList<Heard> showing() const
    {
        QList<Heard> found;
        for (const Heard &event : heard) {
            if (event.kind == "Object.StateChanged" && event.detail == "showing" && event.detail1)
                found.append(event);
        }
        return found;
    }

private slots:
    void onEvent(const QDBusMessage &message)
    {
        Heard event;
        event.kind = message.interface().section(u'.', -1) + u'.' + message.member();
        const QVariantList arguments = message.arguments();
        event.detail = arguments.value(0).toString();
        event.detail1 = arguments.value(1).toInt();
        // Whose it is, while it is there: only the few "showing" ones are asked about.
        if (event.detail == "showing") {
            QDBusMessage role = QDBusMessage::createMethodCall(
                message.service(), message.path(), "org.a11y.atspi.Accessible", "GetRole");
            event.role = m_bus.call(role, QDBus::Block, 5000).arguments().value(0).toUInt();
            QDBusMessage name = QDBusMessage::createMethodCall(
                message.service(), message.path(), "org.freedesktop.DBus.Properties", "Get");
            name << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
            event.name =
                qdbus_cast<QDBusVariant>(m_bus.call(name, QDBus::Block, 5000).arguments().value(0))
                    .variant()
                    .toString();
        }
        heard.append(event);
    }

private:
    QDBusConnection m_bus;
};

} // namespace

class TestCloseBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void closeDuringRun_data();
    void closeDuringRun();
    void keysGoToTheProgressWindow();
    void runEndsWhileUserIsElsewhere_data();
    void runEndsWhileUserIsElsewhere();
    void screenReaderHearsTheRun();

private:
    // Runs one of the X tools on the display; whether it succeeded, and its output.
    bool tool(const QString &name, const QStringList &arguments, QString *output = nullptr);
    bool closeByWindowManager(const QString &window)
    {
        return tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), window});
    }
    // The active window by the window manager's word, as "0x…".
    QString activeWindow();
    // The windows the window manager manages, from the bottom of the stack to its top, as "0x…".
    QStringList stacking();
    // A property of a window as xprop prints it, "" when it has none.
    QString property(const QString &window, const QString &name);

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QMap<QString, QString> m_tools;
};

bool TestCloseBox::tool(const QString &name, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(m_tools.value(name), arguments);
    if (!process.waitForFinished(20'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

QString TestCloseBox::activeWindow()
{
    QString decimal;
    if (!tool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &decimal))
        return QStringLiteral("none");
    return QStringLiteral("0x") + QString::number(decimal.trimmed().toULongLong(), 16);
}

QStringList TestCloseBox::stacking()
{
    QString listed;
    if (!tool(QStringLiteral("xprop"), {QStringLiteral("-root"), "_NET_CLIENT_LIST_STACKING"},
              &listed))
        return {};
    // _NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400006, 0x60002c
    QStringList windows = listed.section(u'#', 1).split(u',', Qt::SkipEmptyParts);
    for (QString &window : windows)
        window = window.trimmed();
    return windows;
}

QString TestCloseBox::property(const QString &window, const QString &name)
{
    QString printed;
    tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, name}, &printed);
    return printed.trimmed();
}

void TestCloseBox::initTestCase()
{
    QStringList missing;
    for (const char *name : {"Xvfb", "openbox", "wmctrl", "xdotool", "xprop", "xmessage"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        // xdotool types and clicks, xprop and xmessage stand for the desktop, for the tests
        // that need them.
        if (path.isEmpty() &&
            (qstrcmp(name, "Xvfb") == 0 || qstrcmp(name, "openbox") == 0 ||
             qstrcmp(name, "wmctrl") == 0))
            missing.append(QLatin1String(name));
        m_tools.insert(QLatin1String(name), path);
    }
    if (!missing.isEmpty())
        QSKIP(qPrintable("needs a window manager on an X server: " + missing.join(", ") +
                         " not installed"));
    QVERIFY(m_home.isValid());

    // Xvfb picks a free display itself and writes its number to standard output.
    m_server = std::make_unique<QProcess>();
    endWithTheTest(*m_server);
    m_server->start(m_tools.value(QStringLiteral("Xvfb")),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")});
    QVERIFY2(m_server->waitForStarted(), qPrintable(m_server->errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_server->canReadLine() || m_server->state() != QProcess::Running,
                             20'000);
    const QByteArray display = ':' + m_server->readLine().trimmed();
    QVERIFY2(display.size() > 1, m_server->readAllStandardError().constData());

    // The window manager as it comes, with none of the user's settings.
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.insert(QStringLiteral("HOME"), m_home.path());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("cfg")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                         m_home.filePath(QStringLiteral("cache")));
    m_windowManager = std::make_unique<QProcess>();
    endWithTheTest(*m_windowManager);
    m_windowManager->setProcessEnvironment(m_environment);
    m_windowManager->start(m_tools.value(QStringLiteral("openbox")),
                           {QStringLiteral("--sm-disable")});
    QVERIFY2(m_windowManager->waitForStarted(), qPrintable(m_windowManager->errorString()));
    // wmctrl names the window manager once it has taken the display.
    const auto windowManagerName = [this] {
        QString about;
        tool(QStringLiteral("wmctrl"), {QStringLiteral("-m")}, &about);
        return about;
    };
    QTRY_VERIFY_WITH_TIMEOUT(windowManagerName().contains(QLatin1String("Openbox")), 20'000);
}

void TestCloseBox::cleanupTestCase()
{
    for (QProcess *process : {m_windowManager.get(), m_server.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }
}

void TestCloseBox::closeDuringRun_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<QStringList>("closes"); // the phase of each close: "copies" or "wait"
    QTest::addColumn<bool>("copiesStopped");
    QTest::addColumn<QString>("waitEnd");
    QTest::addColumn<QString>("message"); // how it starts: %1 the copies made, %2 the planned

    // A close during the copies stops them as "Отмена" does; the wait for the device goes on, and
    // so it does on a close during the wait. A second close stops the wait, as a second "Отмена"
    // does.
    const QString stopped = QStringLiteral("Запись остановлена. Записано %1 из %2 ");
    const QString waitStopped =
        QStringLiteral("Ожидание записи на диск прервано. Создано %1 из %2 ");
    QTest::newRow("once during the copies")
        << 40 << QStringList {"copies"} << true << "wait ended" << stopped;
    QTest::newRow("once during the wait") << 4 << QStringList {"wait"} << false << "wait ended"
                                          << QStringLiteral("Файлы записаны в ");
    QTest::newRow("twice during the wait")
        << 4 << QStringList {"wait", "wait"} << false << "wait stopped" << waitStopped;
    QTest::newRow("during the copies, again during the wait")
        << 40 << QStringList {"copies", "wait"} << true << "wait stopped" << waitStopped;
}

// The close is held back until the run has ended and its closing message has shown; then the
// window closes, by the program's own hand, and the program ends with status 0.
void TestCloseBox::closeDuringRun()
{
    QFETCH(int, copies);
    QFETCH(QStringList, closes);
    QFETCH(bool, copiesStopped);
    QFETCH(QString, waitEnd);
    QFETCH(QString, message);

    Program program(m_environment);
    QVERIFY(program.start(copies));
    const QString window = program.awaitValue(QStringLiteral("window "));
    QVERIFY2(!window.isEmpty(), qPrintable(program.transcript()));
    // Only a progress window that is up blocks anything: every close waits for it.
    QVERIFY2(!program.await(QStringLiteral("progress window ")).isEmpty(),
             qPrintable(program.transcript()));

    for (const QString &phase : std::as_const(closes)) {
        if (phase == QLatin1String("wait"))
            QVERIFY2(!program.await(QStringLiteral("waiting")).isEmpty(),
                     qPrintable(program.transcript()));
        QVERIFY(closeByWindowManager(window));
    }

    QVERIFY2(program.finish(), qPrintable(program.transcript()));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.process().exitCode() == 0, qPrintable(program.transcript()));

    const QString made = program.awaitValue(QStringLiteral("made "));
    const int madeCount = made.section(u' ', 0, 0).toInt();
    QCOMPARE(made, QStringLiteral("%1 of %2").arg(madeCount).arg(copies));
    QVERIFY2(copiesStopped ? madeCount < copies : madeCount == copies,
             qPrintable(program.transcript()));
    QCOMPARE(program.lines(QStringLiteral("wait ")), QStringList {waitEnd});

    const QStringList messages = program.lines(QStringLiteral("message "));
    QCOMPARE(messages.size(), 1);
    if (message.contains(u'%'))
        message = message.arg(madeCount).arg(copies);
    QVERIFY2(messages.first().mid(8).startsWith(message), qPrintable(messages.first()));
    // Closed by the program after its message: the window manager's close came during the run.
    QVERIFY2(program.lines(QStringLiteral("closed ")) ==
                 QStringList {QStringLiteral("closed by the program")},
             qPrintable(program.transcript()));
    QVERIFY(program.indexOf(QStringLiteral("message ")) <
            program.indexOf(QStringLiteral("closed ")));
}

// The progress window has the keyboard when it shows, and gets it back when the user clicks into
// the main window: Escape there stops the run as "Отмена" does, and the program goes on.
void TestCloseBox::keysGoToTheProgressWindow()
{
    if (m_tools.value(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool to click and type on the X server");
    Program program(m_environment);
    QVERIFY(program.start(40));
    const QString window = program.awaitValue(QStringLiteral("window "));
    QVERIFY2(!window.isEmpty(), qPrintable(program.transcript()));
    const QString progress = program.awaitValue(QStringLiteral("progress window "));
    QVERIFY2(!progress.isEmpty(), qPrintable(program.transcript()));
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), progress, kLineMs);

    // Near the main window's corner, clear of the progress window over its middle.
    const int activations = program.lines(QStringLiteral("main window active")).size();
    QVERIFY(
        tool(QStringLiteral("xdotool"),
             {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("4"),
              QStringLiteral("4"), QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY2(!program.await(QStringLiteral("main window active"), activations + 1).isEmpty(),
             qPrintable(program.transcript()));
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), progress, kLineMs);
    QVERIFY(tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));

    const QString message = program.awaitValue(QStringLiteral("message "));
    QVERIFY2(message.startsWith(QStringLiteral("Запись остановлена. Записано ")),
             qPrintable(program.transcript()));
    QCOMPARE(program.lines(QStringLiteral("wait ")), QStringList {"wait ended"});
    // The run is over and the window stays, with the program.
    QVERIFY(program.lines(QStringLiteral("closed ")).isEmpty());
    QVERIFY(program.running());

    QVERIFY(closeByWindowManager(window));
    QVERIFY2(program.finish(), qPrintable(program.transcript()));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(program.lines(QStringLiteral("closed ")),
             QStringList {QStringLiteral("closed by the window system")});
    QCOMPARE(program.lines(QStringLiteral("message ")).size(), 1);
    const int madeCount = program.awaitValue(QStringLiteral("made ")).section(u' ', 0, 0).toInt();
    QVERIFY2(madeCount < 40, qPrintable(program.transcript()));
}

// A long run that ends while the user works in another program: the notification goes out, and
// the closing message waits, shown, beneath that program, which keeps the keyboard; the main
// window asks for attention. When the user comes back, the message has the keyboard.
void TestCloseBox::runEndsWhileUserIsElsewhere_data()
{
    QTest::addColumn<bool>("userComesBack"); // else the system ends the program meanwhile
    QTest::newRow("the user comes back") << true;
    QTest::newRow("the system ends the program while the message waits") << false;
}

void TestCloseBox::runEndsWhileUserIsElsewhere()
{
    QFETCH(bool, userComesBack);
    for (const char *name : {"xdotool", "xprop", "xmessage"}) {
        if (m_tools.value(QLatin1String(name)).isEmpty())
            QSKIP(qPrintable(QLatin1String(name) + " is not installed"));
    }
    // Long enough to count as a run worth a notification (window/CopyRunner.h: 5 s).
    Program program(m_environment);
    QVERIFY(program.start(16, {QStringLiteral("background")}));
    const QString window = program.awaitValue(QStringLiteral("window "));
    QVERIFY2(!window.isEmpty(), qPrintable(program.transcript()));
    QVERIFY2(!program.await(QStringLiteral("progress window ")).isEmpty(),
             qPrintable(program.transcript()));

    // The user's program, over the middle of the screen, where the program's windows are too.
    QProcess other;
    endWithTheTest(other);
    other.setProcessEnvironment(m_environment);
    other.start(m_tools.value(QStringLiteral("xmessage")),
                {QStringLiteral("-title"), QStringLiteral("the user's program"),
                 QStringLiteral("-geometry"), QStringLiteral("1000x800+100+100"),
                 QStringLiteral("working here")});
    QVERIFY(other.waitForStarted());
    const auto stopOther = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished(5000);
    });
    QString found;
    QTRY_VERIFY_WITH_TIMEOUT(tool(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--name"),
                                   QStringLiteral("^the user's program$")},
                                  &found),
                             kLineMs);
    const QString otherWindow =
        QStringLiteral("0x") + QString::number(found.trimmed().toULongLong(), 16);
    QVERIFY(
        tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), otherWindow}));
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), otherWindow, kLineMs);
    QVERIFY2(program.await(QStringLiteral("wait ended")).size() > 0,
             qPrintable(program.transcript()));

    const QString box = program.awaitValue(QStringLiteral("message box "));
    QVERIFY2(!box.isEmpty(), qPrintable(program.transcript()));
    const QStringList notifications = program.lines(QStringLiteral("notification "));
    QVERIFY2(notifications.size() == 2, qPrintable(program.transcript()));
    QVERIFY2(notifications.first().startsWith(QStringLiteral("notification Файлы записаны в ")),
             qPrintable(notifications.first()));
    // Its action opens the folder the copies went to.
    const QString written = QStringLiteral("notification Файлы записаны в ");
    QString shownFolder = notifications.first().mid(written.size());
    shownFolder.remove(QChar(0x2068)).remove(QChar(0x2069));
    QCOMPARE(notifications.last(), QStringLiteral("notification folder ") + shownFolder);
    // The attention asked for comes after the box showed and after any activation the program
    // could have asked for: the window manager has dealt with both once it shows.
    QTRY_VERIFY2_WITH_TIMEOUT(property(window, QStringLiteral("_NET_WM_STATE"))
                                  .contains("_NET_WM_STATE_DEMANDS_ATTENTION"),
                              qPrintable(property(window, QStringLiteral("_NET_WM_STATE"))),
                              kLineMs);
    QTRY_VERIFY_WITH_TIMEOUT(stacking().contains(box), kLineMs);
    QCOMPARE(activeWindow(), otherWindow);
    const QStringList stack = stacking();
    QVERIFY2(stack.indexOf(otherWindow) > stack.indexOf(window) &&
                 stack.indexOf(otherWindow) > stack.indexOf(box),
             qPrintable(stack.join(u' ')));
    QVERIFY2(stack.indexOf(box) > stack.indexOf(window), qPrintable(stack.join(u' ')));

    if (!userComesBack) {
        // A termination signal ends the program as ever: its windows close, the message too.
        QCOMPARE(::kill(pid_t(program.process().processId()), SIGTERM), 0);
        QVERIFY2(program.finish(), qPrintable(program.transcript()));
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        return;
    }
    // Back in the program: the message has the keyboard, and Enter answers it.
    QVERIFY(tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), window}));
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), box, kLineMs);
    QVERIFY(tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}));
    QTRY_VERIFY_WITH_TIMEOUT(!stacking().contains(box), kLineMs);
    QVERIFY(program.running());
    QVERIFY(closeByWindowManager(window));
    QVERIFY2(program.finish(), qPrintable(program.transcript()));
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(program.awaitValue(QStringLiteral("made ")), QStringLiteral("16 of 16"));
}

// A whole run as a screen reader on the accessibility bus hears it: the phase changes come as
// alerts that show with the phase's text, and the rest stays quiet (the animated picture above
// all, which would otherwise report four turns a second).
void TestCloseBox::screenReaderHearsTheRun()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (daemon.isEmpty() || !QFileInfo(launcher).isExecutable())
        QSKIP("needs dbus-daemon and at-spi2-core's bus launcher");

    // A session bus of the test's own, and the accessibility bus that the launcher starts on it.
    QProcess session;
    endWithTheTest(session);
    session.start(daemon,
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    QVERIFY(session.waitForStarted());
    const auto stopSession = qScopeGuard([&session] {
        session.terminate();
        session.waitForFinished(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(session.canReadLine(), kLineMs);
    const QString sessionAddress = QString::fromUtf8(session.readLine().trimmed());
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
    QProcess busLauncher;
    endWithTheTest(busLauncher);
    busLauncher.setProcessEnvironment(environment);
    busLauncher.start(launcher, {QStringLiteral("--launch-immediately")});
    QVERIFY(busLauncher.waitForStarted());
    const auto stopLauncher = qScopeGuard([&busLauncher] {
        busLauncher.terminate();
        busLauncher.waitForFinished(5000);
    });
    QDBusConnection sessionBus =
        QDBusConnection::connectToBus(sessionAddress, QStringLiteral("atspi-session"));
    const auto disconnect = qScopeGuard([] {
        QDBusConnection::disconnectFromBus(QStringLiteral("atspi-session"));
        QDBusConnection::disconnectFromBus(QStringLiteral("atspi"));
    });
    QVERIFY(sessionBus.isConnected());
    QString a11yAddress;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(a11yAddress = sessionBus
                            .call(QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                                 "org.a11y.Bus", "GetAddress"))
                            .arguments()
                            .value(0)
                            .toString())
             .isEmpty(),
        kLineMs);
    QDBusConnection a11y = QDBusConnection::connectToBus(a11yAddress, QStringLiteral("atspi"));
    QVERIFY(a11y.isConnected());
    AtSpiListener reader(a11y);
    QVERIFY(reader.listen());

    // The program as a screen reader's user runs it: its accessibility on.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    Program program(environment);
    QVERIFY(program.start(16));
    // The reader hears the events in the test's event loop, and asks about them while their
    // objects are there: the loop runs while the program goes on.
    QTRY_VERIFY2_WITH_TIMEOUT(!program.lines(QStringLiteral("progress window ")).isEmpty(),
                              qPrintable(program.transcript()), kLineMs);
    const qsizetype beforeRun = reader.heard.size();
    QElapsedTimer run;
    run.start();
    QTRY_VERIFY2_WITH_TIMEOUT(!program.lines(QStringLiteral("message ")).isEmpty(),
                              qPrintable(program.transcript()), 3 * kLineMs);
    const double runSeconds = run.elapsed() / 1000.0;
    const qsizetype duringRun = reader.heard.size() - beforeRun;
    const QString window = program.awaitValue(QStringLiteral("window "));
    QVERIFY2(!window.isEmpty(), qPrintable(program.transcript()));
    QTest::qWait(500);

    const QList<AtSpiListener::Heard> shown = reader.showing();
    QStringList alerts;
    int unnamedImages = 0;
    for (const AtSpiListener::Heard &event : shown) {
        if (event.role == 2) // ATSPI_ROLE_ALERT
            alerts.append(event.name);
        if (event.role == 27 && event.name.isEmpty()) // ATSPI_ROLE_IMAGE
            ++unnamedImages;
    }
    QVERIFY2(alerts.contains(QStringLiteral("Шаг 2 из 2: сохранение на диск")),
             qPrintable(alerts.join(u'|')));
    QCOMPARE(unnamedImages, 0);
    // The window looks at the run five times a second and changes a label or two each time; a
    // few more when it shows. The picture's turns alone would add eight a second.
    QMap<QString, int> kinds;
    for (qsizetype i = beforeRun; i < beforeRun + duringRun; ++i)
        ++kinds[reader.heard.at(i).kind + u' ' + reader.heard.at(i).detail];
    QString summary;
    for (auto kind = kinds.cbegin(); kind != kinds.cend(); ++kind)
        summary += QStringLiteral("%1: %2; ").arg(kind.key()).arg(kind.value());
    QVERIFY2(
        duringRun <= 2 * 5 * runSeconds + 10,
        qPrintable(QStringLiteral("%1 events in %2 s: ").arg(duringRun).arg(runSeconds) + summary));

    QVERIFY(closeByWindowManager(window));
    QVERIFY2(program.finish(), qPrintable(program.transcript()));
}

QTEST_GUILESS_MAIN(TestCloseBox)
#include "tst_closebox.moc"
