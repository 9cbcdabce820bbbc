/*
 * Runs the copy engine once and times it. The run uses either the Linux file operations, which
 * wait for the device, or a variant whose writeOut succeeds at once. A PauseWatch can be passed in
 * as the progress listener. After the run, the watch's looks at the final wait become two figures:
 * how soon the bytes left first fell, and the worst relative error of the time left the window
 * would show. Peak memory comes from running this same program again as a child with
 * --memory-child and reading the child's rusage.
 */
#include "bench/EngineRuns.h"

#include "bench/BenchFiles.h"
#include "bench/Workloads.h"
#include "engine/WriteOutPace.h"
#include "linux/LinuxFileOperations.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// The file operations as the program had them before its runs waited for the device.
class NoWaitFileOperations final : public LinuxFileOperations
{
public:
    // Reports success without asking anything of the device, so a run ends as soon as its copies
    // are written.
    FileStatus writeOut(WriteOutControl *) override { return FileStatus::success(); }
};

} // namespace

PauseWatch::WaitFigures PauseWatch::waitFigures(std::chrono::steady_clock::time_point end) const
{
    WaitFigures figures;
    if (m_left.empty())
        return figures;
    using Seconds = std::chrono::duration<double>;
    // A later look with less left than this first one is the first move.
    const qint64 atStart = m_left.front().left;
    // The time left as the progress window has it before steadying it: the device's recent pace.
    RecentPace device;
    for (const Look &look : m_left) {
        // Seconds since the final wait began, which is the clock the pace and firstMove use.
        const double waited = Seconds(look.when - m_writeOutStart).count();
        if (figures.firstMove < 0 && look.left < atStart)
            figures.firstMove = waited;
        // The pace gets milliseconds and the device's count, so each look's estimate uses only the
        // looks up to it.
        device.add(qint64(waited * 1000), double(look.onDevice));
        const double shown = writeOutSecondsLeft(device, look.left);
        const double real = Seconds(end - look.when).count();
        // A negative shown value means no estimate yet. Looks with under a second really left are
        // skipped, since a small remainder inflates the share. Example: shown 6 s, real 4 s gives
        // 0.5.
        if (shown >= 0 && real >= 1)
            figures.worstError = std::max(figures.worstError, std::abs(shown - real) / real);
    }
    // Reached only when the first look already had nothing left, since any later 0 below it would
    // have set firstMove; the move is then credited to the second look.
    if (figures.firstMove < 0 && m_left.back().left == 0 && m_left.size() > 1)
        figures.firstMove = Seconds(m_left[1].when - m_writeOutStart).count();
    return figures;
}

double engineRun(const CopyTargets &targets, int count, bool folders, bool waitForDevice,
                 PauseWatch *watch, PauseWatch::WaitFigures *wait)
{
    const CopyRequest request = requestFor(targets, count, folders);
    const auto start = std::chrono::steady_clock::now();
    // The choice of class alone decides whether the run waits for the device.
    std::unique_ptr<LinuxFileOperations> files = waitForDevice
        ? std::make_unique<LinuxFileOperations>()
        : std::make_unique<NoWaitFileOperations>();
    const bool allMade = runCopies(request, *files, watch).allMade();
    const auto end = std::chrono::steady_clock::now();
    if (watch && wait)
        *wait = watch->waitFigures(end);
    const double seconds = std::chrono::duration<double>(end - start).count();
    // The time is still measured when a copy was missing, but -1 replaces it.
    return allMade ? seconds : -1;
}

int memoryChild(int count, const std::string &source, const std::string &out)
{
    CopyTargets targets;
    targets.source = source;
    targets.outputFolder = out;
    // Plain files, waiting for the device; the exit status tells the parent whether every copy was
    // made.
    return engineRun(targets, count, false, true) >= 0 ? 0 : 1;
}

long peakMemoryKiB(int count, const std::string &source, const std::string &out)
{
    // The child starts with an empty output folder.
    emptyFolder(out);
    syncFolder(out);
    struct rusage usage
    {
    };
    // The running executable, so the child is this very program.
    const std::string self = fs::read_symlink("/proc/self/exe");
    if (!PeerCopies::runProgram({self, "--memory-child", std::to_string(count), source, out}, out,
                                std::string(), &usage))
        die("the memory run failed");
    emptyFolder(out);
    // On Linux ru_maxrss is in kilobytes; it is the child's peak, read by wait4.
    return usage.ru_maxrss;
}
