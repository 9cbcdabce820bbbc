#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <time.h>

// The system calls behind LinuxFileOperations. This base class makes the real calls; a test
// derives from it to make one of them fail the way a full disk or a failing device would, or to
// change the source at a chosen moment. Every call sets errno on failure, as the system does.
class LinuxSyscalls
{
public:
    virtual ~LinuxSyscalls() = default;

    virtual int openAt(int dirFd, const char *path, int flags, mode_t mode); // openat
    // openat2 with RESOLVE_* flags; fails with ENOSYS where the kernel has no openat2.
    virtual int openBeneath(int dirFd, const char *path, int flags, unsigned long long resolve);
    virtual int closeFd(int fd);
    virtual int statFd(int fd, struct stat *st);
    virtual int statAt(int dirFd, const char *path, struct stat *st, int flags); // fstatat
    virtual int statFileSystem(int fd, struct statfs *st); // fstatfs
    virtual int mayWriteAt(int dirFd, const char *name); // faccessat(W_OK) with the effective ids
    virtual int makeDirAt(int dirFd, const char *name, mode_t mode);
    virtual int linkAt(int fromDir, const char *from, int toDir, const char *to, int flags);
    virtual int renameAt(int fromDir, const char *from, int toDir, const char *to,
                         unsigned int flags); // renameat2: RENAME_NOREPLACE, RENAME_EXCHANGE
    virtual int unlinkAt(int dirFd, const char *name);
    // 1 when the folder lists an entry spelled exactly `name`, 0 when it lists none (a file system
    // that folds case may still find the name), -1 with errno when it cannot be read.
    virtual int listsName(int dirFd, const char *name);
    // The path that the open folder `fd` has now, as the kernel found it (links resolved); -1 with
    // errno where it cannot say (no /proc, a path longer than `size`).
    virtual ssize_t folderPath(int fd, char *buffer, size_t size);
    // FICLONERANGE; a length of 0 clones to the source's end.
    virtual int cloneRange(int targetFd, int sourceFd, off_t offset, off_t length);
    virtual ssize_t copyRange(int sourceFd, off_t *sourceOffset, int targetFd, off_t *targetOffset,
                              size_t length);
    virtual ssize_t sendFile(int targetFd, int sourceFd, off_t *sourceOffset, size_t length);
    virtual ssize_t readAt(int fd, void *buffer, size_t length, off_t offset);
    // read at the file position: some files of the kernel's own file systems cannot be read at an
    // offset.
    virtual ssize_t readFd(int fd, void *buffer, size_t length);
    virtual ssize_t writeAt(int fd, const void *buffer, size_t length, off_t offset);
    virtual off_t seekFd(int fd, off_t offset, int whence); // SEEK_DATA, SEEK_HOLE, SEEK_SET
    virtual int truncateFd(int fd, off_t length);
    virtual int changeMode(int fd, mode_t mode);
    // fgetxattr, and fsetxattr that makes or replaces the attribute.
    virtual ssize_t getAttribute(int fd, const char *name, void *value, size_t size);
    virtual int setAttribute(int fd, const char *name, const void *value, size_t size);
    virtual int setTimes(int fd, const struct timespec times[2]);
    virtual struct timespec wallClock(); // CLOCK_REALTIME, as file times are stamped
    virtual int dataSync(int fd); // fdatasync
    virtual int syncFileSystem(int fd); // syncfs: the file system that holds fd, to its device
    // The sectors of 512 bytes that the block device holding the file system `device` has
    // written since it appeared, by its own count in sysfs (the device behind a mount of it, for
    // file systems without a device number of their own: btrfs, FUSE on a block device); -1 where
    // no block device stands behind it (memory, network).
    virtual long long deviceSectorsWritten(dev_t device);
    // Whether the file system `device` lies on the machine's own fixed disk: a disk that is not
    // removable, on a SATA, NVMe, SAS or virtio transport (or a device-mapper or RAID device made
    // of such disks only), by sysfs. False for USB and MMC/SD devices, removable ones, loop
    // devices, file systems without a block device and whatever cannot be told.
    virtual bool isFixedDisk(dev_t device);
    // Drops the file's pages from the page cache where they are clean (posix_fadvise
    // POSIX_FADV_DONTNEED), so that the next read comes from the device.
    virtual int dropCachedPages(int fd);
    // Raises the process's limit on open descriptors toward `wanted` where the system lets it,
    // and gives the limit then (RLIMIT_NOFILE; -1 for no limit).
    virtual long long openFileLimit(long long wanted);
};
