#pragma once

#include <QString>
#include <QtGlobal>

#include <cerrno>

// Why a folder or a copy could not be made: a reason of our own, or the system's error number.
enum class FileProblem {
    None,
    SystemError, // FileStatus::systemError holds the errno value
    OutsideOutputFolder, // a ".." name, or a symbolic link that leads out of the output folder
    TargetIsSource, // the target is the source file itself (same file through any name)
    SourceMissing,
    SourceNotAFile, // a folder, FIFO, device or socket
    SourceChanged, // the source changed its size or identity while it was copied
    TargetNotAFile, // a FIFO, device or socket stands where the copy should go
    Cancelled, // the run was stopped while this copy was in hand
    OutputFolderGone, // the run's output folder was removed while the run went on
    NameNotAllowed, // the file system does not take the name (":" or "?" on a stick, say)
    // The copy is complete, but it is to replace a file: it waits, unnamed, until its data are on
    // the device, and its outcome comes later through FileOperations::placeHeld().
    Held,
    // The copy was made, but the device did not keep its data (an input/output error in the
    // write-back, a medium pulled out); FileStatus::systemError holds the errno value.
    NotOnDevice,
    // The file system has no free inode left: it takes no new file or folder, however much
    // space it has (the system says ENOSPC for both).
    NoFreeInodes,
    // Read back from the device, the copy is not the bytes it was made from: other bytes, or
    // fewer. Counterfeit and worn-out sticks take every write and keep something else.
    DifferentOnDevice,
    // The copy could not be read back from the device; FileStatus::systemError holds the errno
    // value.
    UnreadableOnDevice,
};

struct FileStatus
{
    FileProblem problem = FileProblem::None;
    int systemError = 0;

    bool ok() const { return problem == FileProblem::None; }
    // No room left on the disk, or in the user's quota on it, or for one more file on it.
    bool diskFull() const
    {
        return problem == FileProblem::NoFreeInodes ||
            (problem == FileProblem::SystemError &&
             (systemError == ENOSPC || systemError == EDQUOT));
    }
    explicit operator bool() const { return ok(); }

    static FileStatus success() { return {}; }
    static FileStatus of(FileProblem problem) { return {problem, 0}; }
    static FileStatus fromErrno(int error) { return {FileProblem::SystemError, error}; }

    friend bool operator==(const FileStatus &, const FileStatus &) = default;
};

// Watches one copy in hand: it hears how many bytes have been written and may abandon the copy.
// Both are called on the thread that copies, many times a second at most per copy.
class CopyControl
{
public:
    virtual ~CopyControl() = default;
    virtual void bytesWritten(qint64 bytes) = 0; // bytes written since the last call
    virtual bool cancelRequested() const = 0;
    // The copy, once made, took the place of a file that the same run made before: the file
    // system takes the two names for one ("a" and "A" on most sticks), or the name came twice.
    virtual void replacedRunCopy() { }
    // A key by which a copy that replaces a file may be held (FileProblem::Held) and its outcome
    // told later; -1, the default, when the copy must be put in place before copyFile returns.
    virtual qint64 holdKey() const { return -1; }
};

// Hears the outcome of each held copy when the held copies are put in place.
class HeldOutcomes
{
public:
    virtual ~HeldOutcomes() = default;
    // `key` is the copy's CopyControl::holdKey(). A copy whose wait was stopped is told as
    // FileProblem::Cancelled: it was not put in place, and the file under its name is untouched.
    virtual void placed(qint64 key, const FileStatus &status, bool replacedRunCopy) = 0;
};

// Watches a wait for the device: it is called a few times a second while the wait goes on, and
// may stop it.
class WriteOutControl
{
public:
    virtual ~WriteOutControl() = default;
    virtual void stillWaiting() { }
    virtual bool stopRequested() const = 0;
};

// Watches the reading back of the copies: it hears the bytes read, piece by piece, and may stop
// the check between two pieces.
class CheckControl
{
public:
    virtual ~CheckControl() = default;
    virtual void bytesChecked(qint64 bytes) = 0;
    virtual bool stopRequested() const = 0;
};

// The file system as the copy run sees it.
class FileOperations
{
public:
    virtual ~FileOperations() = default;

    // Makes exactly the one folder the path names; fails when it exists or its parent is missing.
    virtual FileStatus makeFolder(const QString &path) = 0;

    // Copies the whole source over the target, replacing an existing target. A copy abandoned
    // through `control` fails with FileProblem::Cancelled and leaves nothing of itself behind.
    virtual FileStatus copyFile(const QString &source, const QString &target,
                                CopyControl *control = nullptr) = 0;

    // A run brackets its copies, so an implementation may prepare once per run; the targets of
    // the run all lie beneath outputFolder. Gives the source's size in bytes at the start (0 when
    // it cannot be read), by which the run measures its progress. Nothing may stay open after
    // endRun().
    virtual qint64 beginRun(const QString &source, const QString &outputFolder)
    {
        Q_UNUSED(source)
        Q_UNUSED(outputFolder)
        return 0;
    }
    virtual void endRun() { }

    // Returns once everything the run made (data, names, folders) is on the device, so that a
    // medium pulled out or a power cut afterwards loses none of it. A wait stopped through
    // `control` returns FileProblem::Cancelled at once; the system goes on writing by itself.
    // Any other failure means that the copies may not be on the device.
    virtual FileStatus writeOut(WriteOutControl *control)
    {
        Q_UNUSED(control)
        return FileStatus::success();
    }

    // How many bytes the output folder's device has written since beginRun(), by its own count
    // of completed writes: other programs' writes to the same device count too, never those to
    // other devices. -1 where the device keeps no such count (memory, network, an unknown
    // device). Cheap enough to ask a few times a second.
    virtual qint64 deviceBytesWritten() { return -1; }

    // Whether the held copies are so many that they should be put in place before more are held.
    virtual bool heldBatchFull() const { return false; }
    // Whether any copy is held.
    virtual bool holdsCopies() const { return false; }
    // Waits until every held copy's data are on the device, one wait for them all, then puts
    // each in place of the file under its name and tells its outcome, in the order of their keys.
    // A wait stopped through `control` puts none in place: each is told as Cancelled.
    virtual void placeHeld(HeldOutcomes &outcomes, WriteOutControl *control)
    {
        Q_UNUSED(outcomes)
        Q_UNUSED(control)
    }

    // After a write-out that failed: whether the copy under `target` reached the device, as far
    // as the system can still tell (a write-back that failed is told once to whoever asks the
    // file next). A copy that is not found fails too.
    virtual FileStatus confirmOnDevice(const QString &target)
    {
        Q_UNUSED(target)
        return FileStatus::of(FileProblem::NotOnDevice);
    }

    // Whether the run's copies are to be read back from the device before they count as
    // written: where the device is not known to be the machine's own fixed disk, it may be a
    // stick that takes every write and keeps other bytes. Asked after the copies are made.
    virtual bool checksCopies() const { return false; }
    // After a write-out that succeeded: reads the copy under `target` back from the device, not
    // from memory, and compares it with the bytes it was made from, which a source changed since
    // does not alter. `key` is the copy's CopyControl::holdKey(). Gives DifferentOnDevice or
    // UnreadableOnDevice for a copy that the device did not keep, Cancelled when `control`
    // stopped the check.
    virtual FileStatus checkCopy(qint64 key, const QString &target, CheckControl *control)
    {
        Q_UNUSED(key)
        Q_UNUSED(target)
        Q_UNUSED(control)
        return FileStatus::success();
    }

    // True when makeFolder and copyFile may be called from two threads at once, between
    // beginRun() and endRun(), the same target name included, and the run gains by it; asked
    // after beginRun(), which may find that the copies must go one at a time, in order.
    virtual bool allowsParallelCopies() const { return false; }

    // Whether the output folder's disk has room, now, for `copies` more files of `bytes` each,
    // with what the file system needs for them beside their data; true where it cannot tell.
    virtual bool hasRoomFor(qint64 copies, qint64 bytes)
    {
        Q_UNUSED(copies)
        Q_UNUSED(bytes)
        return true;
    }
};
