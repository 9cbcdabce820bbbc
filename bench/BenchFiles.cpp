/*
 * Helpers around the measurements: writing source files, flushing and emptying folders, checking
 * every copy came out whole, and reading the file system type, FICLONE support and kernel page
 * counters. Failures that would void a measurement end the process through die.
 */
#include "bench/BenchFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "klovix_bench: %s\n", what.c_str());
    std::exit(2);
}

void writeFile(const std::string &path, off_t size, char seed)
{
    // The pattern block is at most 1 MiB and is written over and over: 3 MiB takes three writes,
    // 100 bytes one, and size 0 leaves an empty file.
    std::vector<char> block(size_t(std::min<off_t>(size, 1 << 20)));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 + size_t(seed));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        die("cannot create " + path);
    for (off_t done = 0; done < size;) {
        const size_t chunk = size_t(std::min<off_t>(size - done, off_t(block.size())));
        const ssize_t n = ::write(fd, block.data(), chunk);
        if (n <= 0)
            die("cannot write " + path);
        // A short write advances done only by what went out; the rest follows in the next pass.
        done += n;
    }
    ::close(fd);
}

void syncFolder(const std::string &folder)
{
    // syncfs flushes the whole file system holding the folder; a folder that cannot be opened is
    // passed over.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

void emptyFolder(const std::string &folder)
{
    // The folder ends up present and empty whether or not it existed; its parent must exist.
    fs::remove_all(folder);
    fs::create_directory(folder);
}

void verify(const CopyTargets &targets, size_t count, off_t size, const char *method)
{
    for (size_t i = 0; i < count; ++i) {
        struct stat st
        {
        };
        const std::string path = targets.full(targets.names[i]);
        // Only the first count names are checked, each for a regular file of exactly size bytes.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size)
            die(std::string(method) + " did not write " + path + " whole");
    }
}

std::string fileSystemName(const std::string &folder)
{
    struct statfs info
    {
    };
    if (::statfs(folder.c_str(), &info) != 0)
        return "unknown";
    switch (info.f_type) {
    case EXT4_SUPER_MAGIC:
        return "ext4";
    case BTRFS_SUPER_MAGIC:
        return "btrfs";
    case XFS_SUPER_MAGIC:
        return "XFS";
    case TMPFS_MAGIC:
        return "tmpfs";
    default: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", long(info.f_type));
        return hex;
    }
    }
}

bool canClone(const std::string &source, const std::string &folder)
{
    const std::string probe = folder + "/clone-probe";
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // True only when both opens worked and the kernel shared the blocks; the probe is removed
    // either way.
    const bool cloned = from >= 0 && to >= 0 && ::ioctl(to, FICLONE, from) == 0;
    ::close(from);
    ::close(to);
    ::unlink(probe.c_str());
    return cloned;
}

double pageCount(const char *key)
{
    std::FILE *file = std::fopen("/proc/vmstat", "r");
    if (!file)
        return 0;
    char name[64];
    long long value = 0;
    double found = 0;
    // A key absent from the file leaves 0.
    while (std::fscanf(file, "%63s %lld", name, &value) == 2) {
        if (std::strcmp(name, key) == 0)
            found = double(value);
    }
    std::fclose(file);
    return found;
}

// With 4096-byte pages this is 262144.
const double pagesPerGiB = double(1 << 30) / double(::sysconf(_SC_PAGESIZE));
