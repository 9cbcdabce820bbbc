#pragma once

#include "engine/FileOperations.h"
#include "linux/AccessList.h"
#include "linux/BackgroundSync.h"
#include "linux/BeneathFolder.h"
#include "linux/LinuxSyscalls.h"
#include "linux/MadeFiles.h"
#include "linux/NewFile.h"
#include "linux/SourceFile.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The copy run's file operations on Linux.
//
// A copy never writes through the target's name: its data goes into an unnamed file in the
// target's folder, which takes the name only when it is complete (linked in for a new target,
// swapped in atomically for an existing one), so that even a kill leaves no partial copy under a
// name, and an existing target keeps its old content on any failure. Targets are resolved beneath
// the run's output folder: nothing is made outside it. Every copy takes the source as it is when
// the copy starts and fails when the source changes while it is copied; the source is never
// opened for writing, and a target that is the source itself (by any name, or under the
// source's own name whatever file it holds by then) fails.
//
// A run ends with its output folder's file system written out to the device (syncfs) on a thread
// of its own, which the caller may stop waiting for.
//
// Copies may run on several threads at once between beginRun() and endRun().
class LinuxFileOperations : public FileOperations
{
public:
    // The calls go to `syscalls` when given (it must outlive this object), else to the real ones.
    explicit LinuxFileOperations(LinuxSyscalls *syscalls = nullptr);
    ~LinuxFileOperations() override;

    LinuxFileOperations(const LinuxFileOperations &) = delete;
    LinuxFileOperations &operator=(const LinuxFileOperations &) = delete;

    FileStatus makeFolder(const QString &path) override;
    FileStatus copyFile(const QString &source, const QString &target,
                        CopyControl *control = nullptr) override;
    qint64 beginRun(const QString &source, const QString &outputFolder = QString()) override;
    void endRun() override;
    // Not where the output folder's file system has no unnamed files (FAT, exFAT): there copies
    // take turns at their temporary names anyway, and on two threads a later copy could take its
    // name before an earlier one does. Of two names that the disk takes for one, the copy left
    // must be the later one, under its own spelling.
    bool allowsParallelCopies() const override
    {
        return m_ways.unnamedFiles.load(std::memory_order_relaxed);
    }
    FileStatus writeOut(WriteOutControl *control) override;
    qint64 deviceBytesWritten() override;
    bool heldBatchFull() const override;
    bool holdsCopies() const override;
    void placeHeld(HeldOutcomes &outcomes, WriteOutControl *control) override;
    FileStatus confirmOnDevice(const QString &target) override;
    bool hasRoomFor(qint64 copies, qint64 bytes) override;
    bool checksCopies() const override;
    FileStatus checkCopy(qint64 key, const QString &target, CheckControl *control) override;

private:
    // Where a name goes: an open folder and the last component, or why there is no such place.
    struct Place
    {
        FolderHandle folder;
        QByteArray name;
        FileStatus status;
    };

    Place resolve(const QString &path) const;
    FileStatus copyFileHere(const QString &source, const QString &target, CopyControl *control);
    FileStatus spaceProblem(int folderFd, const FileStatus &status) const;
    FileStatus explained(const FileStatus &status) const;
    FileStatus namingProblem(int folderFd, const FileStatus &status) const;
    void noteDevice(dev_t device, int folderFd);
    FileStatus copyInto(const SourceSnapshot &source, const SourceFile &watched, Place &place,
                        const QString &target, CopyControl *control, bool mayHold);
    bool notePlaced(const NewFile &file, int folderFd, const QByteArray &name,
                    const QString &target);
    void hold(qint64 key, std::unique_ptr<NewFile> file, Place &place, SourceSnapshot source,
              const QString &target);
    FileStatus waitForDevices(const std::vector<int> &fds, WriteOutControl *control);
    bool foldsWithOtherSpelling(int folderFd, const QByteArray &name) const;
    SourceAccess accessOf(const SourceState &source);
    void noteSource(qint64 key, const SourceSnapshot &snapshot, const SourceFile &watched);
    QByteArray digestOf(const SourceState &source, const SourceFile &watched) const;
    FileStatus readBack(int fd, const QByteArray &digest, off_t size, CheckControl *control);

    // Shared with the write-outs that a stopped wait left behind; owned only when they are the
    // real calls, which such a write-out may go on using after this object is gone.
    std::shared_ptr<LinuxSyscalls> m_sysHandle;
    LinuxSyscalls *m_sys;
    bool m_ownSys;
    std::vector<std::unique_ptr<BackgroundSync>> m_leftWriting;
    LearnedWays m_ways;
    AbandonedFiles m_abandoned;

    // The run's state: set by beginRun() and only read by the copies until endRun().
    bool m_inRun = false;
    QString m_runSourceName;
    SourceFile m_runSource;
    QByteArray m_outputFolder; // as the system sees it, without separators at the end
    bool m_haveOutputFolder = false;
    FolderHandle m_root; // the output folder, beneath which every target is resolved
    FileStatus m_rootStatus;
    dev_t m_rootDevice = 0;
    // A folder beneath the output folder may be another file system's mount point; each one
    // that got a copy is written out too. One descriptor per device, closed by endRun().
    std::mutex m_devicesLock;
    std::vector<std::pair<dev_t, int>> m_otherDevices;
    FileStatus m_devicesStatus; // why a device could not be kept for its write-out
    MadeFiles m_made;
    // Who may use the copies of the source as it was last seen.
    std::mutex m_accessLock;
    bool m_accessKnown = false;
    struct stat m_accessOf
    {
    };
    SourceAccess m_access;
    // What each device of the run had written when the run began, in sectors, or -1.
    std::vector<std::pair<dev_t, long long>> m_writtenAtStart;

    // Copies that are to replace files, complete and unnamed, until their data are on the device.
    struct HeldCopy
    {
        qint64 key;
        std::unique_ptr<NewFile> file;
        std::shared_ptr<FolderHandle> folder;
        QByteArray name;
        SourceSnapshot source;
        QString target;
    };
    // Where the copies are read back: what each was made from, as a digest of the source's bytes
    // taken once per state of the source, so that a source changed since is not taken for a
    // device that kept other bytes. Most runs see one state; copies made from another are
    // listed by their key.
    std::atomic<bool> m_checkCopies {false};
    struct SourceDigest
    {
        QByteArray digest; // empty when the source changed while it was read for it
        off_t size;
    };
    std::mutex m_digestLock;
    std::vector<SourceDigest> m_digests;
    // By the state of the source: held weakly, so that a state no copy uses any more closes its
    // descriptor and frees its bytes, and never compared by an address that may be reused.
    std::map<std::weak_ptr<const SourceState>, std::size_t, std::owner_less<>> m_digestOfSource;
    std::map<qint64, std::size_t> m_digestOfCopy; // where not the first

    mutable std::mutex m_heldLock;
    std::vector<HeldCopy> m_held;
    qint64 m_heldBytes = 0;
    std::size_t m_heldLimit = 0; // copies, by the descriptors the process may open
    std::atomic<qint64> m_asksBeforeLook {0}; // hasRoomFor() asks answered without a look
};
