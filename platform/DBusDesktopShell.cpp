#include "platform/DBusDesktopShell.h"

#include "dialogs/LinkOpener.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QUrl>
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
const QString kDesktopEntry = QStringLiteral("net.example.klovix");
// "default" is what a click on the notification itself invokes; servers that show buttons show
// its label.
const QString kOpenFolderAction = QStringLiteral("default");
const QString kOpenFolderLabel = QStringLiteral("Открыть папку");
// The server's own timeout, which the user may have set: a result stays as long as any other
// notification does, and waits in the server's history after that.
constexpr int kServerDefaultTimeout = -1;
constexpr uchar kNormalUrgency = 1;

} // namespace

DBusDesktopShell::DBusDesktopShell(const QDBusConnection &bus, LinkOpener *folders)
    : m_bus(bus), m_folders(folders)
{
    if (!m_bus.isConnected() || !m_folders)
        return;
    m_bus.connect(kNotificationsService, kNotificationsPath, kNotificationsService,
                  QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kNotificationsService, kNotificationsPath, kNotificationsService,
                  QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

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

void DBusDesktopShell::notify(const QString &title, const QString &body, const QString &folder)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kNotificationsService, kNotificationsPath, kNotificationsService, QStringLiteral("Notify"));
    const bool withAction = m_folders && !folder.isEmpty();
    const QStringList actions =
        withAction ? QStringList {kOpenFolderAction, kOpenFolderLabel} : QStringList();
    // The desktop entry lets the server show the program's name and icon as its menu does, and
    // group the notification with the program's window.
    const QVariantMap hints {{QStringLiteral("desktop-entry"), kDesktopEntry},
                             {QStringLiteral("urgency"), QVariant::fromValue(kNormalUrgency)}};
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout.
    call << kApplicationName << uint(0) << kIconName << title << body << actions << hints
         << kServerDefaultTimeout;
    if (!withAction) {
        m_bus.send(call); // the answer (an id, or an error where no server runs) is not needed
        return;
    }
    // The id comes in the answer, which the window does not wait for: an action invoked later
    // names it.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, folder](QDBusPendingCallWatcher *answered) {
                const QDBusPendingReply<uint> reply = *answered;
                if (reply.isValid())
                    m_folderOf.insert(reply.value(), folder);
                answered->deleteLater();
            });
}

void DBusDesktopShell::onActionInvoked(uint id, const QString &action)
{
    const auto found = m_folderOf.constFind(id);
    if (found == m_folderOf.cend() || action != kOpenFolderAction)
        return;
    m_folders->openLink(QUrl::fromLocalFile(*found));
}

void DBusDesktopShell::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason)
    m_folderOf.remove(id);
}
