/*
 * The peer methods the engine is measured against: copy_file_range loops with or without syncfs,
 * an open/close floor, tee, and a shell cp loop. Absolute names are built before the clock starts.
 * runProgram spawns a child with stdin from a file or /dev/null and stdout to /dev/null, in a
 * given working folder. It waits for the child and can return its resource usage. Each method
 * returns seconds, or -1 as soon as any step fails.
 */
#include "bench/PeerCopies.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The absolute names, made before the clock starts, as a plain loop would hold them.
std::vector<std::string> fullNames(const CopyTargets &targets,
                                   const std::vector<std::string> &names)
{
    std::vector<std::string> full;
    full.reserve(names.size());
    for (const std::string &name : names)
        full.push_back(targets.full(name));
    return full;
}

// The soft RLIMIT_NOFILE limit, or 1024 when it is unlimited or cannot be read.
size_t openFileLimit()
{
    struct rlimit limit
    {
    };
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return size_t(limit.rlim_cur);
}

} // namespace

namespace PeerCopies {

bool runProgram(const std::vector<std::string> &argv, const std::string &folder,
                const std::string &stdinPath, struct rusage *usage)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 0, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The child's working folder, so relative names in argv land in it.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    int status = 0;
    struct rusage ignored
    {
    };
    // Retried after a signal interrupts the wait; any other error counts as failure.
    while (::wait4(pid, &status, 0, usage ? usage : &ignored) < 0) {
        if (errno != EINTR)
            return false;
    }
    // True only for a normal exit with status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double bareCopyLoop(const CopyTargets &targets, bool untilOnDevice)
{
    const std::vector<std::string> names = fullNames(targets, targets.names);
    const std::vector<std::string> folders = fullNames(targets, targets.folders);
    const auto start = Clock::now();
    const int source = ::open(targets.source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st
    {
    };
    if (source < 0 || ::fstat(source, &st) != 0)
        return -1;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!folders.empty() && ::mkdir(folders[i].c_str(), 0777) != 0)
            return -1;
        const int fd = ::open(names[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return -1;
        // copy_file_range advances `offset`. A return of 0 or less ends the copy as a failure.
        for (off_t offset = 0; offset < st.st_size;) {
            if (::copy_file_range(source, &offset, fd, nullptr, size_t(st.st_size - offset), 0) <=
                0)
                return -1;
        }
        ::close(fd);
    }
    ::close(source);
    // syncfs flushes the file system holding the output folder, so the time includes the writes
    // reaching the device.
    if (untilOnDevice) {
        const int folder = ::open(targets.outputFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::syncfs(folder) != 0)
            return -1;
        ::close(folder);
    }
    return secondsSince(start);
}

double checkedCopyLoop(const CopyTargets &targets, const std::function<void()> &beforeReading)
{
    const std::vector<std::string> names = fullNames(targets, targets.names);
    const auto start = Clock::now();
    // The synced copy first; the timing also covers the checks after it.
    if (bareCopyLoop(targets, true) < 0)
        return -1;
    if (beforeReading)
        beforeReading();
    for (const std::string &name : names) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        // Drops the cached pages so the comparison reads what is on the device.
        if (fd < 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0)
            return -1;
        ::close(fd);
        // cmp -s exits 0 only when both files are identical.
        if (!runProgram({"cmp", "-s", targets.source, name}, targets.outputFolder))
            return -1;
    }
    return secondsSince(start);
}

double openCloseFloor(const CopyTargets &targets)
{
    const std::vector<std::string> names = fullNames(targets, targets.names);
    const std::vector<std::string> folders = fullNames(targets, targets.folders);
    const auto start = Clock::now();
    for (size_t i = 0; i < names.size(); ++i) {
        if (!folders.empty() && ::mkdir(folders[i].c_str(), 0777) != 0)
            return -1;
        const int fd = ::open(names[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return -1;
        ::close(fd);
    }
    return secondsSince(start);
}

double teeAll(const CopyTargets &targets)
{
    // Every name is an open file in tee; leave room for its own few.
    const size_t perProcess = openFileLimit() > 64 ? openFileLimit() - 32 : 32;
    const size_t processes = (targets.names.size() + perProcess - 1) / perProcess;
    // Spreads the names evenly: 2500 names over 3 processes gives batches of 834. With no names,
    // batch is 0 and the loop below does not run.
    const size_t batch = processes ? (targets.names.size() + processes - 1) / processes : 0;

    const auto start = Clock::now();
    if (!targets.folders.empty()) {
        std::vector<std::string> mkdirArgs {"mkdir", "--"};
        mkdirArgs.insert(mkdirArgs.end(), targets.folders.begin(), targets.folders.end());
        if (!runProgram(mkdirArgs, targets.outputFolder))
            return -1;
    }
    for (size_t first = 0; first < targets.names.size(); first += batch) {
        std::vector<std::string> teeArgs {"tee", "--"};
        const size_t last = std::min(first + batch, targets.names.size());
        teeArgs.insert(teeArgs.end(), targets.names.begin() + first, targets.names.begin() + last);
        // The source is tee's stdin, and tee writes it into each named file in the output folder.
        if (!runProgram(teeArgs, targets.outputFolder, targets.source))
            return -1;
    }
    return secondsSince(start);
}

double cpLoop(const CopyTargets &targets, size_t sample)
{
    // sh takes the literal "sh" as $0 and the source as $1, shifts, then copies to each remaining
    // name, exiting 1 at the first failed cp.
    std::vector<std::string> args {"sh", "-c",
                                   "src=$1; shift; for n in \"$@\"; do cp -- \"$src\" \"$n\" || "
                                   "exit 1; done",
                                   "sh", targets.source};
    // Only the first `sample` names are copied.
    const size_t count = std::min(sample, targets.names.size());
    args.insert(args.end(), targets.names.begin(), targets.names.begin() + count);
    const auto start = Clock::now();
    if (!runProgram(args, targets.outputFolder))
        return -1;
    return secondsSince(start);
}

} // namespace PeerCopies
