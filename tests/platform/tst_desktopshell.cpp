#include "platform/DBusDesktopShell.h"

#include "tests/support/ScriptedServices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <cmath>

namespace {

// A notification server as a desktop runs one, that notes every notification it is sent.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown
    {
        QString application;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Shown> shown;

public slots:
    uint Notify(const QString &application, uint replaces, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        shown.append({application, replaces, icon, summary, body, actions, hints, timeout});
        return uint(100 + shown.size()); // ids of the server's own counting
    }
};

// A dock as a desktop runs one, that notes every LauncherEntry update sent on the bus.
class LauncherListener : public QObject
{
    Q_OBJECT

public:
    QList<QDBusMessage> updates;

public slots:
    void onUpdate(const QDBusMessage &message) { updates.append(message); }
};

} // namespace

// The desktop shell over a private session bus of the test's own, with a fake notification
// server and a dock listening; and with no bus at all, where every call does nothing.
class TestDesktopShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void taskbarProgress_data();
    void taskbarProgress();
    void progressCleared();
    void launcherEntryOnlyOnChange_data();
    void launcherEntryOnlyOnChange();
    void notification();
    void notificationAction_data();
    void notificationAction();
    void noNotificationServer();
    void noBusAtAll();

private:
    QDBusConnection desktop() const { return QDBusConnection(QStringLiteral("desktop")); }
    QDBusConnection program() const { return QDBusConnection(QStringLiteral("program")); }

    QProcess m_bus;
    FakeNotifications m_notifications;
    LauncherListener m_dock;
};

void TestDesktopShell::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("needs dbus-daemon (scripts/install-deps.sh installs it)");
    m_bus.start(daemon,
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    QVERIFY2(m_bus.waitForStarted(), qPrintable(m_bus.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine() || m_bus.state() != QProcess::Running, 20000);
    const QString address = QString::fromUtf8(m_bus.readLine().trimmed());
    QVERIFY2(!address.isEmpty(), m_bus.readAllStandardError().constData());

    QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
    QVERIFY(desktop.isConnected());
    QVERIFY(QDBusConnection::connectToBus(address, QStringLiteral("program")).isConnected());
    QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                   &m_notifications, QDBusConnection::ExportAllSlots));
    QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));
    // QDBusConnection::connect takes its slot by name only.
    QVERIFY(desktop.connect(QString(), QString(),
                            QStringLiteral("com.canonical.Unity.LauncherEntry"),
                            QStringLiteral("Update"), &m_dock, SLOT(onUpdate(QDBusMessage))));
    // A call answered by the bus: the dock's match rule is in place before the program sends.
    QVERIFY(
        desktop.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")));
}

void TestDesktopShell::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    if (m_bus.state() == QProcess::Running) {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }
}

void TestDesktopShell::taskbarProgress_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("shown");
    QTest::newRow("start") << 0.0 << 0.0;
    QTest::newRow("37 %") << 0.37 << 0.37;
    QTest::newRow("done") << 1.0 << 1.0;
    QTest::newRow("past the end") << 1.5 << 1.0;
}

// The dock hears the progress for the program's desktop entry, shown.
void TestDesktopShell::taskbarProgress()
{
    QFETCH(double, fraction);
    QFETCH(double, shown);
    m_dock.updates.clear();
    DBusDesktopShell shell(program());
    shell.setTaskbarProgress(fraction);
    QTRY_COMPARE(m_dock.updates.size(), 1);
    const QDBusMessage &update = m_dock.updates.first();
    QCOMPARE(update.path(), QStringLiteral("/net/example/klovix"));
    QCOMPARE(update.signature(), QStringLiteral("sa{sv}"));
    QCOMPARE(update.arguments().value(0).toString(),
             QStringLiteral("application://net.example.klovix.desktop"));
    const QVariantMap properties = qdbus_cast<QVariantMap>(update.arguments().value(1));
    QCOMPARE(properties.value(QStringLiteral("progress")).toDouble(), shown);
    QCOMPARE(properties.value(QStringLiteral("progress-visible")).toBool(), true);
}

void TestDesktopShell::progressCleared()
{
    m_dock.updates.clear();
    DBusDesktopShell shell(program());
    shell.setTaskbarProgress(0.5);
    shell.clearTaskbarProgress();
    QTRY_COMPARE(m_dock.updates.size(), 2);
    const QVariantMap properties =
        qdbus_cast<QVariantMap>(m_dock.updates.last().arguments().value(1));
    QCOMPARE(properties.value(QStringLiteral("progress-visible")).toBool(), false);
}

void TestDesktopShell::launcherEntryOnlyOnChange_data()
{
    // The calls in order: a share done, or -1 for a clear. What the dock hears: the percentage
    // shown, or -1 for an entry cleared.
    QTest::addColumn<QList<double>>("calls");
    QTest::addColumn<QList<int>>("heard");

    QTest::newRow("the same share, again and again")
        << QList<double> {0.5, 0.5, 0.5, 0.5} << QList<int> {50};
    QTest::newRow("steps finer than a percent")
        << QList<double> {0.371, 0.372, 0.3749, 0.375, 0.38} << QList<int> {37, 38};
    QTest::newRow("a run, its end and the next run")
        << QList<double> {0.2, 0.2, 1.0, -1, -1, 0.0, 0.0} << QList<int> {20, 100, -1, 0};
    QTest::newRow("a clear with nothing shown") << QList<double> {-1, 0.1} << QList<int> {10};
}

// The dock hears the entry only when what it shows changes: a window that looks at its run five
// times a second sends no more than the percentages it passes through, and one clear at the end.
void TestDesktopShell::launcherEntryOnlyOnChange()
{
    QFETCH(QList<double>, calls);
    QFETCH(QList<int>, heard);
    m_dock.updates.clear();
    {
        DBusDesktopShell shell(program());
        for (const double call : std::as_const(calls)) {
            if (call < 0)
                shell.clearTaskbarProgress();
            else
                shell.setTaskbarProgress(call);
        }
    }
    // A marker from another shell after them: once it is heard, so is everything sent before.
    DBusDesktopShell(program()).setTaskbarProgress(0.99);
    QTRY_VERIFY(!m_dock.updates.isEmpty() &&
                qdbus_cast<QVariantMap>(m_dock.updates.last().arguments().value(1))
                        .value(QStringLiteral("progress"))
                        .toDouble() == 0.99);
    QList<int> dockHeard;
    for (qsizetype i = 0; i + 1 < m_dock.updates.size(); ++i) {
        const QVariantMap properties =
            qdbus_cast<QVariantMap>(m_dock.updates.at(i).arguments().value(1));
        dockHeard << (properties.value(QStringLiteral("progress-visible")).toBool()
                          ? int(std::lround(
                                properties.value(QStringLiteral("progress")).toDouble() * 100))
                          : -1);
    }
    QCOMPARE(dockHeard, heard);
}

// The notification server is sent the program's name and icon, its desktop entry, the title and
// the text, an action that opens the output folder, and the server's own timeout.
void TestDesktopShell::notification()
{
    m_notifications.shown.clear();
    RecordingLinkOpener folders;
    DBusDesktopShell shell(program(), &folders);
    shell.notify(QStringLiteral("Кловикс"),
                 QStringLiteral("Ошибка. Записано 3 из 5 копий в /home/user/site\n"
                                "«f4.htm»: нет места на диске (и ещё 1)"),
                 QStringLiteral("/home/user/site"));
    QTRY_COMPARE(m_notifications.shown.size(), 1);
    const FakeNotifications::Shown &shown = m_notifications.shown.first();
    QCOMPARE(shown.application, QStringLiteral("Кловикс"));
    QCOMPARE(shown.replaces, 0u);
    QCOMPARE(shown.icon, QStringLiteral("klovix"));
    QCOMPARE(shown.summary, QStringLiteral("Кловикс"));
    QCOMPARE(shown.body,
             QStringLiteral("Ошибка. Записано 3 из 5 копий в /home/user/site\n"
                            "«f4.htm»: нет места на диске (и ещё 1)"));
    QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("net.example.klovix"));
    QCOMPARE(shown.hints.value(QStringLiteral("urgency")).toInt(), 1);
    QCOMPARE(shown.actions, QStringList({"default", "Открыть папку"}));
    QCOMPARE(shown.timeout, -1);
    QVERIFY(folders.opened.isEmpty());
}

void TestDesktopShell::notificationAction_data()
{
    QTest::addColumn<QString>("folder"); // given with the notification
    QTest::addColumn<bool>("withOpener"); // the shell has a way to open folders
    QTest::addColumn<QString>("action"); // the action the server says was invoked
    QTest::addColumn<bool>("closedFirst"); // the server closed the notification before that
    QTest::addColumn<QList<QUrl>>("opened");

    const QString folder = QStringLiteral("/home/user/Мои сайты/#1");
    const QList<QUrl> opened {QUrl::fromLocalFile(folder)};
    QTest::newRow("clicked") << folder << true << "default" << false << opened;
    QTest::newRow("another action") << folder << true << "other" << false << QList<QUrl>();
    QTest::newRow("already closed") << folder << true << "default" << true << QList<QUrl>();
    QTest::newRow("no folder: no action")
        << QString() << true << "default" << false << QList<QUrl>();
    QTest::newRow("no way to open folders: no action")
        << folder << false << "default" << false << QList<QUrl>();
}

// The server tells which action of which notification the user invoked; the shell opens the
// folder of its own notification through the link opener, and nothing for any other.
void TestDesktopShell::notificationAction()
{
    QFETCH(QString, folder);
    QFETCH(bool, withOpener);
    QFETCH(QString, action);
    QFETCH(bool, closedFirst);
    QFETCH(QList<QUrl>, opened);

    m_notifications.shown.clear();
    // A shell whose own notification comes first: once its folder opens, the shell under test
    // has heard every signal sent before.
    RecordingLinkOpener markerFolders;
    DBusDesktopShell marker(program(), &markerFolders);
    marker.notify(QStringLiteral("Кловикс"), QStringLiteral("Файлы записаны в /marker"),
                  QStringLiteral("/marker"));
    QTRY_COMPARE(m_notifications.shown.size(), 1);
    RecordingLinkOpener folders;
    DBusDesktopShell shell(program(), withOpener ? &folders : nullptr);
    shell.notify(QStringLiteral("Кловикс"), QStringLiteral("Файлы записаны в ") + folder, folder);
    QTRY_COMPARE(m_notifications.shown.size(), 2);
    const bool offered = withOpener && !folder.isEmpty();
    QCOMPARE(m_notifications.shown.last().actions.isEmpty(), !offered);
    const uint markerId = 101;
    const uint id = 102; // the fake server counts from 101
    // The server's answers, with the ids, reach the shells before anything the server sends
    // later: a call through the bus from each side, then the events they brought.
    const auto settle = [this] {
        desktop().interface()->isServiceRegistered(QStringLiteral("org.example.none"));
        program().interface()->isServiceRegistered(QStringLiteral("org.example.none"));
        QCoreApplication::processEvents();
    };
    settle();

    const auto signal = [this](const QString &name, const QVariantList &arguments) {
        QDBusMessage message =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), name);
        message.setArguments(arguments);
        QVERIFY(desktop().send(message));
    };
    // Another program's notification, by an id of its own.
    signal(QStringLiteral("ActionInvoked"), {uint(id + 7), QStringLiteral("default")});
    if (closedFirst)
        signal(QStringLiteral("NotificationClosed"), {id, uint(2)});
    signal(QStringLiteral("ActionInvoked"), {id, action});
    signal(QStringLiteral("ActionInvoked"), {markerId, QStringLiteral("default")});
    QTRY_COMPARE(markerFolders.opened, QList<QUrl> {QUrl::fromLocalFile("/marker")});
    QCOMPARE(folders.opened, opened);
}

// A desktop without a notification server: the call goes out, its error answer is dropped, and
// the program goes on.
void TestDesktopShell::noNotificationServer()
{
    QVERIFY(desktop().unregisterService(QStringLiteral("org.freedesktop.Notifications")));
    const auto restore = qScopeGuard(
        [this] { desktop().registerService(QStringLiteral("org.freedesktop.Notifications")); });
    m_notifications.shown.clear();
    DBusDesktopShell shell(program());
    shell.notify(QStringLiteral("Кловикс"), QStringLiteral("Ошибка. Файлы не записаны"),
                 QStringLiteral("/tmp"));
    shell.setTaskbarProgress(0.5); // sent after the notification: once it arrives, both went out
    QTRY_COMPARE(m_dock.updates.isEmpty(), false);
    QVERIFY(m_notifications.shown.isEmpty());
}

// No session bus (the test runs with DBUS_SESSION_BUS_ADDRESS pointing at nothing): the shell is
// made and every call returns, doing nothing.
void TestDesktopShell::noBusAtAll()
{
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
    DBusDesktopShell shell;
    shell.setTaskbarProgress(0.5);
    shell.clearTaskbarProgress();
    shell.notify(QStringLiteral("Кловикс"), QStringLiteral("Файлы записаны в /tmp"),
                 QStringLiteral("/tmp"));
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
}

QTEST_GUILESS_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
