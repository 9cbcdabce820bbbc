#pragma once

#include "dialogs/DesktopShell.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

class LinkOpener;

// The desktop shell of freedesktop desktops, over the session bus:
// - taskbar progress through the LauncherEntry signal that docks and taskbars (Unity, KDE
//   Plasma, Dash to Dock, …) listen to, for the entry named by the desktop file
//   net.example.klovix.desktop, sent only when the percentage shown changes;
// - notifications through org.freedesktop.Notifications, tied to that desktop entry, whose
//   action opens a folder through `folders` (the file manager, as a "file:" address).
// Every message is sent without waiting for an answer, so the window never waits for the
// desktop; with no session bus, or no one listening or serving, nothing happens.
class DBusDesktopShell : public QObject, public DesktopShell
{
    Q_OBJECT

public:
    explicit DBusDesktopShell(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                              LinkOpener *folders = nullptr);

    void setTaskbarProgress(double fraction) override;
    void clearTaskbarProgress() override;
    void notify(const QString &title, const QString &body, const QString &folder) override;

private slots:
    // The notification server's signals; QDBusConnection::connect takes slots by name.
    void onActionInvoked(uint id, const QString &action);
    void onNotificationClosed(uint id, uint reason);

private:
    void updateLauncherEntry(double fraction, bool visible);

    QDBusConnection m_bus;
    LinkOpener *m_folders;
    int m_shownPercent = -1; // on the entry now; -1 while it shows none
    QHash<uint, QString> m_folderOf; // the notifications shown with an action, by their ids
};
