#pragma once

#include "engine/CopyRun.h"

#include <optional>

class DesktopShell;
class QWidget;

// How long a run goes on before its progress window shows; shorter runs show none.
constexpr int kProgressDelayMs = 500;

// How a run ended, for the window that started it.
struct RunEnd
{
    // No outcome when the program was told to end during the run: no message is due then.
    std::optional<CopyOutcome> outcome;
    // The user closed the parent's window during the run: the run was stopped as by "Отмена",
    // and the window is to close once the closing message has been shown.
    bool closeRequested = false;
    // The run was long, and at its end no window of the program was the active one: the user
    // is at something else, and a desktop notification may tell them.
    bool endedUnseen = false;
};

// A run shorter than this ends in the user's sight often enough to need no notification.
constexpr qint64 kNotifyAfterMs = 5000;

// Carries out one copy run for the window. The closing message is the caller's.
// The copies are made on a worker thread while the window keeps painting but takes no input;
// a run that outlasts progressDelayMs shows a progress window with a cancel button, the only
// window that then takes input, and has the keyboard.
// Closing the parent's window stops the copies; the wait for their reaching the device goes on,
// in the progress window, where "Отмена", or a close again, can still stop it.
// `desktop`, when given, shows the progress on the program's taskbar entry too.
RunEnd runWithProgress(QWidget *parent, const CopyRequest &request, FileOperations &files,
                       DesktopShell *desktop = nullptr, int progressDelayMs = kProgressDelayMs);

// Ends the program as the system asks (a termination signal): a run in hand is stopped as by
// "Отмена", its copy in hand abandoned, and ends without a closing message; then, or at once when
// no run goes on, every window is closed and the event loop quits.
void endProgram();
