#pragma once

#include "engine/ClosingMessage.h"
#include "engine/CopyOutcome.h"
#include "engine/CopyPlan.h"
#include "engine/CopyRequest.h"
#include "engine/FileOperations.h"

#include <QString>
#include <QtGlobal>

// Hears how a run goes on and may stop it. When the file operations allow parallel copies, two
// copying threads call it at once, so an implementation must then be thread-safe.
class CopyProgress
{
public:
    virtual ~CopyProgress() = default;

    // Once, before the first copy.
    virtual void runStarted(qint64 plannedCopies, qint64 sourceBytes)
    {
        Q_UNUSED(plannedCopies)
        Q_UNUSED(sourceBytes)
    }
    // A copy is taken in hand; its name is relative to the output folder.
    virtual void copyStarted(const QString &name) { Q_UNUSED(name) }
    // Bytes written since the last call. Each copy that is made or fails accounts for exactly
    // the source's size in all, so a whole run adds up to planned copies × source size.
    virtual void bytesWritten(qint64 bytes) { Q_UNUSED(bytes) }
    // A copy in hand was made or failed; a copy abandoned on a cancel is neither.
    virtual void copyFinished(bool made) { Q_UNUSED(made) }
    // Heard just before a made copy's copyFinished: that copy took the place of a file that the
    // run made before (two names that the disk takes for one, or a name that came twice), so the
    // run has one file fewer than copies made.
    virtual void earlierCopyReplaced() { }
    // Asked before each copy and during one: the copy in hand is abandoned, no other begins.
    virtual bool cancelRequested() const = 0;

    // Now and then during the copies, and a few times a second in a wait for the device: how many
    // bytes the output device has written since the run began (FileOperations::
    // deviceBytesWritten), never more than the bytes written. Not called where the device cannot
    // tell.
    virtual void bytesOnDevice(qint64 bytes) { Q_UNUSED(bytes) }
    // A wait for the device begins. `final`: the wait at the run's end, until the copies made are
    // on the device; else a wait for a batch of copies that replace files and take their places
    // only once their data are on the device, after which the copies go on (waitForDeviceEnded).
    virtual void waitForDeviceStarted(bool final) { Q_UNUSED(final) }
    virtual void waitForDeviceEnded() { }
    // Asked during the final wait: the run stops waiting, and its copies may not be on the device
    // yet. A batch's wait is stopped by cancelRequested(), as the copies are.
    virtual bool stopWaitingRequested() const { return false; }
    // Right after runStarted(), where the copies are to be read back from the device once they
    // are written out: the run has a third phase ahead.
    virtual void checkAhead() { }
    // After the final wait, where the copies are read back from the device: the check of
    // `copies` made copies of `bytes` in all begins. It counts as part of the final wait, and
    // stopWaitingRequested() stops it.
    virtual void checkStarted(qint64 copies, qint64 bytes)
    {
        Q_UNUSED(copies)
        Q_UNUSED(bytes)
    }
    // Bytes read back since the last call.
    virtual void bytesChecked(qint64 bytes) { Q_UNUSED(bytes) }
    // A copy was read back: the same as its source (`good`), or not.
    virtual void copyChecked(bool good) { Q_UNUSED(good) }
};

// Sources up to this size are copied on two threads when the file operations allow it.
inline constexpr qint64 kLargestParallelSource = qint64(8) << 20;

// One whole run: makes the folders and copies, then waits until the copies made are on the
// device. When the file operations allow it and the source is no larger than
// kLargestParallelSource, the copies are made on two threads; the outcome is the same as on one.
// Where the file operations check the copies, each copy made is then read back from the device,
// and one that the device did not keep counts as failed.
// The run ends with the one message that closingMessage() makes of the outcome.
CopyOutcome runCopies(const CopyRequest &request, FileOperations &files,
                      CopyProgress *progress = nullptr);
