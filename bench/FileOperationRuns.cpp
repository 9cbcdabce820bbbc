/*
 * Drives LinuxFileOperations directly, with each measure wrapping its copies between beginRun and
 * endRun. twoThreads splits the names by parity between the calling thread and a second thread
 * that share one files object. firstProgress and cancelLatency pass copyFile a CopyControl, whose
 * bytesWritten and cancelRequested let the measure watch a copy and stop it. All times are on the
 * steady clock.
 */
#include "bench/FileOperationRuns.h"

#include "linux/LinuxFileOperations.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

QString text(const std::string &path)
{
    return QString::fromStdString(path);
}

// Notes when the first bytes were reported, and asks the copy to stop there.
class FirstReport : public CopyControl
{
public:
    void bytesWritten(qint64 bytes) override
    {
        // Only the first positive report is timed. From then on cancelRequested is true, so
        // copyFile ends with Cancelled.
        if (bytes > 0 && !m_seen) {
            m_seen = true;
            at = Clock::now();
        }
    }
    bool cancelRequested() const override { return m_seen; }

    Clock::time_point at;

private:
    bool m_seen = false;
};

// Counts the bytes written, for another thread to see, and stops when that thread asks.
class SharedControl : public CopyControl
{
public:
    // Atomic, because the copying thread adds to it while the canceller reads it.
    void bytesWritten(qint64 bytes) override { written.fetch_add(bytes); }
    bool cancelRequested() const override { return cancel.load(); }

    std::atomic<qint64> written {0};
    std::atomic<bool> cancel {false};
};

} // namespace

namespace FileOperationRuns {

double twoThreads(const CopyTargets &targets)
{
    const QString source = text(targets.source);
    const QString out = text(targets.outputFolder);
    std::vector<QString> names;
    std::vector<QString> folders;
    for (const std::string &name : targets.names)
        names.push_back(out + '/' + text(name));
    for (const std::string &folder : targets.folders)
        folders.push_back(out + '/' + text(folder));

    const auto start = Clock::now();
    LinuxFileOperations files;
    files.beginRun(source, out);
    std::atomic<bool> failed {false};
    // Each call takes every second index from `first`: one thread takes 0, 2, 4, the other 1, 3,
    // 5. folders[i] goes with names[i], so each thread makes the folders of its own copies.
    auto copies = [&](size_t first) {
        for (size_t i = first; i < names.size(); i += 2) {
            if (!folders.empty())
                files.makeFolder(folders[i]);
            if (!files.copyFile(source, names[i]))
                failed = true;
        }
    };
    // The second thread starts before the caller does its own share, so both shares run at once.
    std::thread second(copies, 1);
    copies(0);
    second.join();
    // Called only after the join, when no copy is still running.
    files.endRun();
    const double seconds = secondsBetween(start, Clock::now());
    return failed ? -1 : seconds;
}

double firstProgress(const std::string &source, const std::string &outputFolder)
{
    const auto start = Clock::now();
    LinuxFileOperations files;
    files.beginRun(text(source), text(outputFolder));
    FirstReport control;
    const FileStatus status =
        files.copyFile(text(source), text(outputFolder + "/first-progress.bin"), &control);
    files.endRun();
    // Any other outcome means no bytes were seen before the copy ended, so there is no report
    // time.
    if (status.problem != FileProblem::Cancelled)
        return -1;
    // Counted from before beginRun, as a run started by the window would be.
    return secondsBetween(start, control.at);
}

StopTime cancelLatency(const std::string &source, const std::string &outputFolder)
{
    LinuxFileOperations files;
    SharedControl control;
    std::atomic<bool> done {false};
    Clock::time_point requested;
    const auto started = Clock::now();
    // beginRun's result serves as the source size; with no positive size there is no half to wait
    // for.
    const qint64 size = files.beginRun(text(source), text(outputFolder));
    if (size <= 0) {
        files.endRun();
        return {false, -1};
    }
    // Like the window's button: another thread asks, at a moment that knows nothing of pieces.
    std::thread canceller([&] {
        // Example: with a 2 GiB source, cancel is set once about 1 GiB has been reported, or when
        // the copy has already returned.
        while (control.written.load() < size / 2 && !done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        requested = Clock::now();
        control.cancel = true;
    });
    const FileStatus status =
        files.copyFile(text(source), text(outputFolder + "/cancelled.bin"), &control);
    files.endRun();
    const auto ended = Clock::now();
    // Set after copyFile returns so the canceller leaves its loop even if half was never reached;
    // the join comes before `requested` is read.
    done = true;
    canceller.join();
    // The whole copy's time, from before beginRun.
    if (status.ok()) // made whole before the request could land, as a clone is
        return {false, secondsBetween(started, ended)};
    if (status.problem != FileProblem::Cancelled)
        return {false, -1};
    // From the cancel request to the end of the run.
    return {true, secondsBetween(requested, ended)};
}

} // namespace FileOperationRuns
