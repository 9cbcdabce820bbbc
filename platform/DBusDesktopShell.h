#pragma once

#include "dialogs/DesktopShell.h"

#include <QDBusConnection>

// The desktop shell of freedesktop desktops, over the session bus:
// - taskbar progress through the LauncherEntry signal that docks and taskbars (Unity, KDE
//   Plasma, Dash to Dock, …) listen to, for the entry named by the desktop file
//   net.example.klovix.desktop, sent only when the percentage shown changes;
// - notifications through org.freedesktop.Notifications.
// Every message is sent without waiting for an answer, so the window never waits for the
// desktop; with no session bus, or no one listening or serving, nothing happens.
class DBusDesktopShell : public DesktopShell
{
public:
    explicit DBusDesktopShell(const QDBusConnection &bus = QDBusConnection::sessionBus());

    void setTaskbarProgress(double fraction) override;
    void clearTaskbarProgress() override;
    void notify(const QString &title, const QString &body) override;

private:
    void updateLauncherEntry(double fraction, bool visible);

    QDBusConnection m_bus;
    int m_shownPercent = -1; // on the entry now; -1 while it shows none
};
