#pragma once

#include "linux/LinuxSyscalls.h"

#include <cerrno>

#include <sys/stat.h>

// The small rules that several of the file operations share about the system calls' answers.

// The same file, whatever the names it was reached by.
inline bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
