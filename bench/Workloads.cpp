/*
 * Defines the benchmark's workloads and measures one of them against its peers. workloads() lists
 * each copy set with its goals. targetsFor turns a workload into the names the peer methods write,
 * and requestFor builds the engine's request for the same numbered names. measureWorkload runs
 * every method over those names, each on an emptied and synced output folder, checks every copy,
 * and keeps the times of all runs after the warm-up. methodName gives the label used in failure
 * messages and by verify.
 */
#include "bench/Workloads.h"

#include "bench/BenchFiles.h"
#include "bench/EngineRuns.h"
#include "bench/FileOperationRuns.h"

#include <QString>

#include <algorithm>
#include <random>

const char *methodName(Method method)
{
    switch (method) {
    case Method::Engine:
        return "Klovix engine";
    case Method::EngineNoWait:
        return "engine, no wait for the device";
    case Method::BareSync:
        return "copy_file_range loop + syncfs";
    case Method::TwoThreads:
        return "file operations, 2 threads";
    case Method::Bare:
        return "copy_file_range loop";
    case Method::Tee:
        return "tee";
    case Method::CpLoop:
        return "cp loop (scaled)";
    case Method::Floor:
        return "open+close floor";
    }
    // Reached only for a value outside the enum, since every case above returns.
    return "";
}

std::vector<Workload> workloads()
{
    using G = Goal;
    // Each entry follows Workload's field order: key, title, count, size, existing, folders,
    // cpSample, twoThreads, goals. A goal with a fourth field of EngineNoWait compares that method
    // with the peer instead of the full engine run.
    return {
        {"W1",
         "20,000 x 4 KiB, new targets, flat",
         20000,
         4096,
         false,
         false,
         200,
         true,
         {{Method::BareSync, G::AtMostTimes, 1.0},
          {Method::Bare, G::AtMostTimes, 1.0, Method::EngineNoWait},
          {Method::Tee, G::AtLeastFaster, 1.4, Method::EngineNoWait},
          {Method::CpLoop, G::AtLeastFaster, 100, Method::EngineNoWait}}},
        {"W1o",
         "20,000 x 4 KiB, every target exists",
         20000,
         4096,
         true,
         false,
         200,
         true,
         {{Method::BareSync, G::AtMostTimes, 1.3},
          {Method::Bare, G::AtMostTimes, 1.2, Method::EngineNoWait},
          {Method::Tee, G::Faster, 1, Method::EngineNoWait},
          {Method::CpLoop, G::AtLeastFaster, 30, Method::EngineNoWait}}},
        {"W2",
         "2,000 x 1 MiB, flat",
         2000,
         1 << 20,
         false,
         false,
         0,
         true,
         {{Method::BareSync, G::AtMostTimes, 1.1},
          {Method::Engine, G::Steady, 1.5},
          {Method::Bare, G::AtMostTimes, 1.15, Method::EngineNoWait},
          {Method::Tee, G::AtLeastFaster, 3, Method::EngineNoWait}}},
        {"W3",
         "20 x 256 MiB, flat",
         20,
         off_t(256) << 20,
         false,
         false,
         0,
         false,
         {{Method::BareSync, G::AtMostTimes, 1.1},
          {Method::Engine, G::Steady, 1.5},
          {Method::Bare, G::AtMostTimes, 1.1, Method::EngineNoWait},
          {Method::Tee, G::Faster, 1, Method::EngineNoWait}}},
        {"W4",
         "5,000 x 4 KiB, each in its own new folder",
         5000,
         4096,
         false,
         true,
         0,
         true,
         {{Method::BareSync, G::AtMostTimes, 1.0},
          {Method::Bare, G::AtMostTimes, 1.0, Method::EngineNoWait},
          {Method::Tee, G::Faster, 1, Method::EngineNoWait}}},
    };
}

CopyTargets targetsFor(const Workload &work, const std::string &source, const std::string &out,
                       size_t limit)
{
    CopyTargets targets;
    targets.source = source;
    targets.outputFolder = out;
    // The count is capped by `limit`: W1 with a limit of 200 gives c1.bin to c200.bin. With
    // folders, c3 is pushed together with c3/c3.bin, so folders and names stay paired one to one.
    const size_t count = std::min(size_t(work.count), limit);
    for (size_t n = 1; n <= count; ++n) {
        const std::string folder = 'c' + std::to_string(n);
        if (work.folders) {
            targets.folders.push_back(folder);
            targets.names.push_back(folder + '/' + folder + ".bin");
        } else {
            targets.names.push_back(folder + ".bin");
        }
    }
    return targets;
}

CopyRequest requestFor(const CopyTargets &targets, int count, bool folders)
{
    CopyRequest request;
    // The prefix "c" and start number 1 line up with the cN names that targetsFor makes, so the
    // engine and the peers write the same paths.
    request.mode = folders ? CopyMode::NumberedFolders : CopyMode::NumberedFlat;
    request.sourcePath = QString::fromStdString(targets.source);
    request.sourceExtension = QStringLiteral("bin");
    request.sourceFileName = QStringLiteral("source.bin");
    request.outputFolder = QString::fromStdString(targets.outputFolder);
    request.prefix = QStringLiteral("c");
    request.startNumber = 1;
    request.copyCount = count;
    return request;
}

WorkloadTimes measureWorkload(const Workload &work, const std::string &source,
                              const std::string &out, int runs)
{
    // size_t(-1) is the largest size_t, so this list holds every name. The sample is capped at
    // cpSample, and CpLoop is added only when cpSample is non-zero.
    const CopyTargets targets = targetsFor(work, source, out, size_t(-1));
    const CopyTargets sample = targetsFor(work, source, out, work.cpSample);

    std::vector<Method> methods = {Method::Engine,   Method::EngineNoWait, Method::Bare,
                                   Method::BareSync, Method::Tee,          Method::Floor};
    if (work.cpSample)
        methods.push_back(Method::CpLoop);
    if (work.twoThreads)
        methods.push_back(Method::TwoThreads);
    WorkloadTimes measured;
    std::map<Method, std::vector<double>> &times = measured.times;
    // Only when some goal is Steady does the engine run get a PauseWatch and collect pause and
    // time-left figures.
    const bool steadyGoal = std::any_of(work.goals.begin(), work.goals.end(),
                                        [](const Goal &g) { return g.kind == Goal::Steady; });
    // A fixed seed gives the same sequence of shuffles every time the benchmark runs.
    std::mt19937 order(20240607); // the same orders in every invocation

    // The loop makes runs + 1 passes; pass 0 is the warm-up.
    for (int run = 0; run <= runs; ++run) {
        // Run 0 warms the page cache and is not counted. The order is shuffled every run:
        // what ran just before (a heavy writer or an idle floor) changes how much the
        // kernel throttles the next writer, so no method may always follow the same one.
        std::shuffle(methods.begin(), methods.end(), order);
        for (const Method method : methods) {
            // Every method starts from an empty folder. For "existing" workloads all targets are
            // written again first, and the folder is synced before timing starts.
            emptyFolder(out);
            if (work.existing) {
                for (const std::string &name : targets.names)
                    writeFile(targets.full(name), work.size, 2);
            }
            syncFolder(out);
            double time = -1;
            // This is how many targets verify expects to be whole: all of them, none for Floor, or
            // only the sample for CpLoop.
            size_t written = targets.names.size();
            switch (method) {
            case Method::Engine: {
                PauseWatch watch;
                PauseWatch::WaitFigures wait;
                time = engineRun(targets, work.count, work.folders, true,
                                 steadyGoal ? &watch : nullptr, &wait);
                // Figures are kept only for measured runs. longestPause keeps the maximum across
                // them, and worstError is dropped when it is negative.
                if (run > 0 && steadyGoal) {
                    measured.longestPause = std::max(measured.longestPause, watch.longest());
                    measured.firstMoves.push_back(wait.firstMove);
                    if (wait.worstError >= 0)
                        measured.timeLeftErrors.push_back(wait.worstError);
                }
                break;
            }
            case Method::EngineNoWait:
                time = engineRun(targets, work.count, work.folders, false);
                break;
            case Method::BareSync:
                time = PeerCopies::bareCopyLoop(targets, true);
                break;
            case Method::TwoThreads:
                time = FileOperationRuns::twoThreads(targets);
                break;
            case Method::Bare:
                time = PeerCopies::bareCopyLoop(targets);
                break;
            case Method::Tee:
                time = PeerCopies::teeAll(targets);
                break;
            case Method::Floor:
                time = PeerCopies::openCloseFloor(targets);
                written = 0;
                break;
            case Method::CpLoop:
                time = PeerCopies::cpLoop(sample, work.cpSample);
                written = sample.names.size();
                // Scales the sample's time up to the full count. For W1, 200 cp processes timed
                // then multiplied by 20000 / 200 = 100.
                time *= double(work.count) / double(written);
                break;
            }
            // Any method reporting a negative time ends the whole benchmark.
            if (time < 0)
                die(std::string(methodName(method)) + " failed in " + work.key);
            // Verification runs on the warm-up pass too, so even an uncounted run must produce
            // whole copies.
            verify(targets, written, work.size, methodName(method));
            if (run > 0)
                times[method].push_back(time);
        }
    }
    // Leaves the output folder empty for the next workload.
    emptyFolder(out);
    return measured;
}
