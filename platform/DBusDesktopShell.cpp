#include "platform/DBusDesktopShell.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

const QString kLauncherEntryPath = QStringLiteral("/net/example/klovix");
const QString kLauncherEntryInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
// The entry is named by the desktop file, which is named after the AppStream id.
const QString kApplicationUri = QStringLiteral("application://net.example.klovix.desktop");

const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kApplicationName = QStringLiteral("Кловикс");
const QString kIconName = QStringLiteral("klovix"); // the icon the menu entry names
constexpr int kServerDefaultTimeout = -1;

} // namespace

DBusDesktopShell::DBusDesktopShell(const QDBusConnection &bus) : m_bus(bus) { }

void DBusDesktopShell::setTaskbarProgress(double fraction)
{
    // A dock shows no finer step than a percent; every other update would only wake it.
    const int percent = int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
    if (m_shownPercent == percent)
        return;
    m_shownPercent = percent;
    updateLauncherEntry(percent / 100.0, true);
}

void DBusDesktopShell::clearTaskbarProgress()
{
    if (m_shownPercent < 0)
        return;
    m_shownPercent = -1;
    updateLauncherEntry(0.0, false);
}

void DBusDesktopShell::updateLauncherEntry(double fraction, bool visible)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(kLauncherEntryPath, kLauncherEntryInterface,
                                                     QStringLiteral("Update"));
    const QVariantMap properties {{QStringLiteral("progress"), fraction},
                                  {QStringLiteral("progress-visible"), visible}};
    update << kApplicationUri << properties;
    m_bus.send(update);
}

void DBusDesktopShell::notify(const QString &title, const QString &body)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kNotificationsService, kNotificationsPath, kNotificationsService, QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout. The
    // answer (the notification's id, or an error where no server runs) is not waited for.
    call << kApplicationName << uint(0) << kIconName << title << body << QStringList()
         << QVariantMap() << kServerDefaultTimeout;
    m_bus.send(call);
}
