#pragma once

#include "engine/FileOperations.h"
#include "linux/LinuxSyscalls.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// Writes one file system out to its device (syncfs) on a thread of its own. The system call may
// take minutes on a slow medium and cannot be interrupted, so whoever waits for it does so in
// steps: it can tell the user how far the writing got, and stop waiting.
class BackgroundSync
{
public:
    // The thread holds `sys` until its call returns.
    explicit BackgroundSync(std::shared_ptr<LinuxSyscalls> sys) : m_sys(std::move(sys)) { }
    ~BackgroundSync(); // waits for the call, unless it was left
    BackgroundSync(const BackgroundSync &) = delete;
    BackgroundSync &operator=(const BackgroundSync &) = delete;

    // Starts writing out the file systems that hold `fds`, one after the other; the descriptors
    // are the caller's. The first failure is the outcome, but every file system is written out.
    FileStatus start(const std::vector<int> &fds);
    // The calls' outcome once they have returned; nothing while they still run.
    std::optional<FileStatus> waitFor(std::chrono::milliseconds timeout);
    // True when the call has returned; its thread is then ended.
    bool tryFinish();
    void wait();
    // Lets the call end by itself, after this object and its owner are gone.
    void leave();
    // Closes these descriptors once the calls have returned. A file whose pages are being written
    // out cannot be closed for the last time before they are on the device, which on a slow
    // stick takes as long as the write-out itself; its owner need not wait so long.
    void closeWhenDone(const std::vector<int> &fds);

private:
    struct Shared;

    std::shared_ptr<LinuxSyscalls> m_sys;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
