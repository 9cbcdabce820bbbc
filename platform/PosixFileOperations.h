#pragma once

#include "engine/FileOperations.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <memory>

// The system calls behind PosixFileOperations. This base class makes the real calls; a test
// derives from it to make one of them fail the way a full disk or a failing device would.
class PosixSyscalls
{
public:
    virtual ~PosixSyscalls() = default;

    virtual int openPath(const char *path, int flags, mode_t mode);
    virtual int closeFd(int fd);
    virtual int statFd(int fd, struct stat *st);
    virtual int statPath(const char *path, struct stat *st);
    virtual int mayWrite(const char *path); // faccessat(W_OK) with the effective ids
    virtual int makeDir(const char *path, mode_t mode);
    virtual int renamePath(const char *from, const char *to);
    virtual int exchangePaths(const char *first, const char *second); // RENAME_EXCHANGE
    virtual int unlinkPath(const char *path);
    virtual int cloneFile(int targetFd, int sourceFd); // FICLONE
    virtual ssize_t copyRange(int sourceFd, off_t *sourceOffset, int targetFd, size_t length);
    virtual ssize_t sendFile(int targetFd, int sourceFd, off_t *sourceOffset, size_t length);
    virtual ssize_t readAt(int fd, void *buffer, size_t length, off_t offset);
    virtual ssize_t writeSome(int fd, const void *buffer, size_t length);
    virtual int changeMode(int fd, mode_t mode);
    virtual int setTimes(int fd, const struct timespec times[2]);
};

// The copy run's file operations on Linux.
//
// A copy never writes through the target name into an existing file: a new target is created
// exclusively and written straight into, an existing one is replaced by a finished temporary file
// from the same folder, in one atomic step. On any failure nothing partial stays behind and
// an existing target keeps its old content. The source is never opened for writing, and a target
// that is the source itself (by name, hard link or symbolic link) fails.
class PosixFileOperations : public FileOperations
{
public:
    // The calls go to `syscalls` when given (it must outlive this object), else to the real ones.
    explicit PosixFileOperations(PosixSyscalls *syscalls = nullptr);
    ~PosixFileOperations() override;

    PosixFileOperations(const PosixFileOperations &) = delete;
    PosixFileOperations &operator=(const PosixFileOperations &) = delete;

    FileStatus makeFolder(const QString &path) override;
    FileStatus copyFile(const QString &source, const QString &target,
                        CopyControl *control = nullptr) override;
    qint64 beginRun(const QString &source, const QString &outputFolder = QString()) override;
    void endRun() override;

private:
    struct Source
    {
        int fd = -1;
        struct stat st
        {
        };
    };

    // How the data moves; a way the file system refuses is not tried again during the run.
    enum class DataPath { Clone, CopyRange, SendFile, ReadWrite };

    int openSource(const QByteArray &path, Source &source);
    bool copyTo(const QByteArray &target, const Source &source);
    bool replaceExisting(const QByteArray &target, const Source &source);
    bool putInPlace(const QByteArray &temporary, const QByteArray &target);
    bool fillAndClose(int targetFd, const Source &source);
    bool setMode(int fd, mode_t mode);
    bool copyData(int targetFd, const Source &source);
    void closeRunSource();

    PosixSyscalls *m_sys;
    std::unique_ptr<PosixSyscalls> m_ownSys;

    bool m_inRun = false;
    QString m_runSourceName;
    Source m_runSource;
    int m_runSourceError = 0; // errno of opening the run's source, 0 when it is usable

    DataPath m_firstDataPath = DataPath::Clone;
    bool m_canExchange = true; // false once the file system refused to swap two names
    std::unique_ptr<char[]> m_buffer; // for the read/write fallback only
    QByteArray m_temporaryName; // the name in the target's folder that replacements go through
};
