#pragma once

class QString;

// What the desktop around the program offers a long run: its progress on the program's taskbar
// or dock entry, and a notification. Where the desktop offers none of it, the calls do nothing.
// None of them waits for the desktop.
class DesktopShell
{
public:
    virtual ~DesktopShell() = default;

    // Shows the share done, 0 to 1, on the program's taskbar or dock entry.
    virtual void setTaskbarProgress(double fraction) = 0;
    // Takes the progress off the entry again.
    virtual void clearTaskbarProgress() = 0;
    // A desktop notification from the program with a title and a text, and an action that opens
    // `folder` in the file manager (none when it is empty).
    virtual void notify(const QString &title, const QString &body, const QString &folder) = 0;
};
