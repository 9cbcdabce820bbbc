#pragma once

#include <QByteArray>

#include <optional>

// Qt's desktop platforms (xcb, wayland) end the process with an abort and an English message
// when they find no display to connect to. This finds it out before the application is made, the
// way those platforms would: from the platform Qt is going to load and a connection to the
// display's socket.
//
// Gives the one line, in Russian and English, to print when no platform that Qt would try can
// reach its display, and nothing when one can or when the platform needs no display (offscreen,
// minimal, and the like).
std::optional<QByteArray> noDisplayMessage(int argc, char *argv[]);

// Prints that line on standard error when there is one, and says whether it did: the program
// then ends with status 1 instead of starting.
bool reportMissingDisplay(int argc, char *argv[]);
