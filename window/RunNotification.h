#pragma once

#include "engine/CopyOutcome.h"
#include "engine/CopyRequest.h"

#include <QString>

// The text of the desktop notification for a run that ended while the user was at another
// program: the closing message's first line, which holds the outcome and its counts (or the
// reason, where the device failed), and the first copy that failed, with its reason. The
// message box stays the run's one full message; this tells enough to decide whether to look.
QString runNotificationBody(const CopyRequest &request, const CopyOutcome &outcome);
