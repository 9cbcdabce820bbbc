#pragma once

#include "engine/FileOperations.h"
#include "linux/AbandonedFiles.h"
#include "linux/DataCopier.h"
#include "linux/LinuxSyscalls.h"
#include "linux/OriginalFile.h"

#include <QByteArray>

#include <atomic>
#include <mutex>

// What the copies learn about the target's file system and then rely on; shared by the copies of
// one run on any thread, and forgotten when the next run starts.
struct LearnedWays
{
    std::atomic<DataWay> firstData {DataWay::Clone};
    std::atomic<bool> unnamedFiles {true}; // O_TMPFILE
    std::atomic<bool> exchange {true}; // renameat2(RENAME_EXCHANGE)
    std::atomic<bool> noReplace {true}; // renameat2(RENAME_NOREPLACE)
    std::atomic<bool> linkThroughProc {false}; // linkat(AT_EMPTY_PATH) needs a privilege here

    void reset();
};

// What stands under a target's name, as far as a copy is concerned.
struct TargetCheck
{
    // Whether a copy may put a file under the name: a name that is free, a regular file that the
    // user may write, or a symbolic link (replaced itself, never written through). Never the
    // source itself, a folder, a FIFO, a device or a socket.
    FileStatus status;
    bool exists = false; // something stands there
};

TargetCheck examineTarget(LinuxSyscalls &sys, int folderFd, const QByteArray &name,
                          const OriginalFile &source);

// The name that a file gets for the moment just before it replaces another one. A program killed
// at that moment leaves it behind, so it shows whose it is.
QByteArray temporaryName();

// One copy's new file in its target folder, from its creation to its name. Until it is complete
// it has no name at all: an unnamed file (O_TMPFILE), or where the file system has none, a
// temporary name. Whatever this object made and did not put in place is removed with it, and
// only that: every name is checked to hold this file before it is removed. Of all the copies
// that the program makes at once, only one at a time has a temporary name, so that a kill at any
// moment leaves at most one behind.
class NewFile
{
public:
    // A file that is not put in place goes to `abandoned` to be closed.
    NewFile(LinuxSyscalls &sys, LearnedWays &ways, AbandonedFiles &abandoned, int folderFd,
            const QByteArray &name)
        : m_sys(sys), m_ways(ways), m_abandoned(abandoned), m_folderFd(folderFd), m_name(name)
    { }
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Opens the new file for writing and reading: a copy may be read back to be compared.
    FileStatus create(mode_t mode);
    int fd() const { return m_fd; }
    // The file itself, once finish() has looked at it.
    const struct stat &own() const { return m_own; }

    // Gives the file the source's permission bits and modification time.
    FileStatus finish(const struct stat &source);

    // Puts the complete file under its name: linked in while the name is free, else, once its
    // data is on the device, swapped in atomically for what stands there, when examineTarget
    // allows it. With `mayHold`, an unnamed file that would replace a file is not synced here:
    // FileProblem::Held, and the caller brings its data to the device and calls placeHeld().
    FileStatus place(const OriginalFile &source, bool mayHold = false);
    // Puts a held file in place once its data are on the device.
    FileStatus placeHeld(const OriginalFile &source);
    // The file is still open and unnamed (its descriptor, fd(), is valid).
    bool isUnnamed() const { return m_unnamed; }
    // Gives up an unnamed file that is not to be placed: its descriptor is the caller's to close,
    // and with it the file ends.
    int release();

    // Whether the placed copy took the place of a file that stood under its name.
    bool replacedAFile() const { return m_replacedFile; }

private:
    FileStatus placeUnnamed(const OriginalFile &source, bool mayHold);
    FileStatus nameUnnamed();
    FileStatus placeNamed(const OriginalFile &source, bool taken);
    FileStatus moveToFreeName();
    // How a swap ended: with the file placed or failed, or with the name found free and then
    // taken again by someone else, when the caller looks at the name again.
    struct Swap
    {
        FileStatus status;
        bool nameTakenAgain = false;
    };
    Swap swapIn(const OriginalFile &source);
    int linkUnnamed(const char *name);
    FileStatus syncData();
    void removeOwn(const QByteArray &name);
    FileStatus closeFile();

    LinuxSyscalls &m_sys;
    LearnedWays &m_ways;
    AbandonedFiles &m_abandoned;
    int m_folderFd;
    QByteArray m_name;
    int m_fd = -1;
    bool m_unnamed = false;
    QByteArray m_temporary; // the name this file has until it is placed, when it has one
    struct stat m_own
    {
    };
    bool m_placed = false;
    bool m_synced = false; // the data is on the device
    bool m_replacedFile = false;
    // Held from the moment this file has a temporary name of the kind that outlives a kill.
    std::unique_lock<std::mutex> m_namingTurn;
};
