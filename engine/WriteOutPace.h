#pragma once

#include <QtGlobal>

// A wait for the device shorter than this tells nothing of the device's pace.
inline constexpr qint64 kWriteOutPaceAfterMs = 500;

// The seconds left in the wait for the device, at the pace it has kept since the wait began:
// from the unwritten bytes then and now, and how long it has gone on. Negative while there is
// nothing to go by.
inline double writeOutSecondsLeft(qint64 unwrittenAtStart, qint64 unwritten, qint64 waitedMs)
{
    const qint64 gone = unwrittenAtStart - unwritten;
    if (waitedMs < kWriteOutPaceAfterMs || unwrittenAtStart <= 0 || gone <= 0 || unwritten < 0)
        return -1;
    return double(unwritten) * double(waitedMs) / double(gone) / 1000;
}
