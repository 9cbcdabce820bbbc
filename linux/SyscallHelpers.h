#pragma once

#include "linux/LinuxSyscalls.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

// The small rules that several of the file operations share about the system calls' answers.

// The same file, whatever the names it was reached by.
inline bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder takes two spellings of a name for one entry, as a disk that folds case does:
// both find a file, and it is one file, or (where the file system gives each spelling a number of
// its own, as exFAT through FUSE does) the folder lists no entry under one of them.
inline bool namesOneEntry(LinuxSyscalls &sys, int folderFd, const char *a, const char *b)
{
    struct stat first;
    struct stat second;
    if (sys.statAt(folderFd, a, &first, AT_SYMLINK_NOFOLLOW) != 0 ||
        sys.statAt(folderFd, b, &second, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (sameFile(first, second))
        return true;
    const int listedA = sys.listsName(folderFd, a);
    const int listedB = sys.listsName(folderFd, b);
    return listedA >= 0 && listedB >= 0 && listedA + listedB < 2;
}

// openat, opened again when a signal interrupts it; -1 with errno for any other failure.
inline int openRetrying(LinuxSyscalls &sys, int dirFd, const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = sys.openAt(dirFd, path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The file system does not offer this way of giving a file its name (renameat2's
// RENAME_NOREPLACE or RENAME_EXCHANGE, a hard link); another way will do.
inline bool refusesNamingWay(int error)
{
    return error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

// The kernel or the file system has no unnamed files (O_TMPFILE): kernels without it take the
// flag for O_DIRECTORY and refuse to open a folder for writing.
inline bool refusesUnnamedFile(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// The file system or the pair of files does not take this way of copying data (a clone,
// copy_file_range, sendfile); the next way will do.
inline bool refusesCopyWay(int error)
{
    return error == EXDEV || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS ||
        error == EINVAL || error == ENOTTY || error == EBADF;
}
