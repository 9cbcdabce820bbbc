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
    FileStatus writeOut(WriteOutControl *) override { return FileStatus::success(); }
};

} // namespace

PauseWatch::WaitFigures PauseWatch::waitFigures(std::chrono::steady_clock::time_point end) const
{
    WaitFigures figures;
    if (m_left.empty())
        return figures;
    using Seconds = std::chrono::duration<double>;
    const qint64 atStart = m_left.front().second;
    for (const auto &[when, bytes] : m_left) {
        if (figures.firstMove < 0 && bytes < atStart)
            figures.firstMove = Seconds(when - m_writeOutStart).count();
        const auto waitedMs = qint64(Seconds(when - m_writeOutStart).count() * 1000);
        const double shown = writeOutSecondsLeft(atStart, bytes, waitedMs);
        const double real = Seconds(end - when).count();
        if (shown >= 0 && real >= 1)
            figures.worstError = std::max(figures.worstError, std::abs(shown - real) / real);
    }
    if (figures.firstMove < 0 && m_left.back().second == 0 && m_left.size() > 1)
        figures.firstMove = Seconds(m_left[1].first - m_writeOutStart).count();
    return figures;
}

double engineRun(const CopyTargets &targets, int count, bool folders, bool waitForDevice,
                 PauseWatch *watch, PauseWatch::WaitFigures *wait)
{
    const CopyRequest request = requestFor(targets, count, folders);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<LinuxFileOperations> files = waitForDevice
        ? std::make_unique<LinuxFileOperations>()
        : std::make_unique<NoWaitFileOperations>();
    const bool allMade = runCopies(request, *files, watch).allMade();
    const auto end = std::chrono::steady_clock::now();
    if (watch && wait)
        *wait = watch->waitFigures(end);
    const double seconds = std::chrono::duration<double>(end - start).count();
    return allMade ? seconds : -1;
}

int memoryChild(int count, const std::string &source, const std::string &out)
{
    CopyTargets targets;
    targets.source = source;
    targets.outputFolder = out;
    return engineRun(targets, count, false, true) >= 0 ? 0 : 1;
}

long peakMemoryKiB(int count, const std::string &source, const std::string &out)
{
    emptyFolder(out);
    syncFolder(out);
    struct rusage usage
    {
    };
    const std::string self = fs::read_symlink("/proc/self/exe");
    if (!PeerCopies::runProgram({self, "--memory-child", std::to_string(count), source, out}, out,
                                std::string(), &usage))
        die("the memory run failed");
    emptyFolder(out);
    return usage.ru_maxrss;
}
