// The copy benchmark: the copy run with the real Linux file operations against a bare
// copy_file_range loop, tee, a cp loop and the open+close floor, on the same names in the same
// folder, interleaved run by run; then how soon a large copy reports progress and stops when
// asked. Not part of the tests: scripts/bench.sh builds and runs it.
//
// The parts: Workloads (what is measured, and the runs of each method), PeerCopies and
// FileOperationRuns (the peers and the file operations driven directly), EngineRuns (the copy run
// and its memory), LargeSource (the large-source figures) and GoalReport (the goals and the
// tables). This file reads the options, prepares the folder and runs the parts in turn.

#include "bench/BenchFiles.h"
#include "bench/EngineRuns.h"
#include "bench/GoalReport.h"
#include "bench/LargeSource.h"
#include "bench/StickRuns.h"
#include "bench/Workloads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Options
{
    std::string folder;
    // On a virtual machine one disturbed run moves a median of five ratios by 10-30 %; eleven
    // hold it to a few per cent.
    int runs = 11;
    std::vector<std::string> only;
    bool memory = true;
    // A slow stick, when scripts/bench.sh could make one: its folder, its rate file, its pace.
    std::string stick;
    std::string stickRateFile;
    long stickPace = 0;
};

Options parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                die("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--dir")
            options.folder = value();
        else if (arg == "--runs")
            options.runs = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--only") {
            const std::string list = value();
            for (size_t start = 0; start <= list.size();) {
                const size_t comma = std::min(list.find(',', start), list.size());
                options.only.push_back(list.substr(start, comma - start));
                start = comma + 1;
            }
        } else if (arg == "--no-memory")
            options.memory = false;
        else if (arg == "--stick")
            options.stick = value();
        else if (arg == "--stick-rate-file")
            options.stickRateFile = value();
        else if (arg == "--stick-pace")
            options.stickPace = std::atol(value().c_str());
        else
            die("usage: klovix_bench --dir FOLDER [--runs N] [--only W1,W2,...,large,stick] "
                "[--no-memory] [--stick FOLDER --stick-rate-file FILE --stick-pace BYTES]");
    }
    if (options.folder.empty())
        die("--dir FOLDER is needed: a folder on the disk to measure");
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--memory-child") == 0)
        return memoryChild(std::atoi(argv[2]), argv[3], argv[4]);

    const Options options = parseOptions(argc, argv);
    // tee holds every name open at once: allow as many files as the system lets us.
    struct rlimit limit
    {
    };
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }

    // Everything goes into a folder of our own, removed at the end.
    std::string pattern = fs::absolute(options.folder).lexically_normal().string();
    pattern += "/klovix-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        die("cannot make a folder in " + options.folder);
    const std::string root = pattern;
    const std::string out = root + "/out";
    fs::create_directories(out);
    std::map<off_t, std::string> sources;
    for (const Workload &work : workloads()) {
        if (!sources.count(work.size)) {
            sources[work.size] = root + "/source-" + std::to_string(work.size) + ".bin";
            writeFile(sources[work.size], work.size, 1);
        }
    }

    const std::string fileSystem = fileSystemName(root);
    const bool clones = canClone(sources.begin()->second, out);
    char when[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&now));
    std::printf("Klovix copy benchmark, %s: %ld cores, %s (FICLONE %s), %d runs after a "
                "warm-up.\n",
                when, ::sysconf(_SC_NPROCESSORS_ONLN), fileSystem.c_str(),
                clones ? "works here: copies share blocks" : "not offered here", options.runs);
    // A workload that leaves more unwritten data than the kernel lets a writer keep runs at the
    // disk's pace from there on, so these decide what the large workloads measure.
    const double background = pageCount("nr_dirty_background_threshold") / pagesPerGiB;
    const double ceiling = pageCount("nr_dirty_threshold") / pagesPerGiB;
    if (background > 0 && ceiling > 0)
        std::printf("Unwritten data: background writeback from %.1f GiB, writers slowed from "
                    "%.1f GiB, held at %.1f GiB.\n",
                    background, (background + ceiling) / 2, ceiling);
    std::printf("Times in seconds: median [min-max]; ratios: median of the ratios of each "
                "run.\n\n");
    std::fflush(stdout);

    std::vector<std::string> timeLines;
    std::vector<std::string> largeLines;
    std::vector<std::string> stickLines;
    std::vector<Row> rows;
    for (const Workload &work : workloads()) {
        if (!options.only.empty() &&
            std::find(options.only.begin(), options.only.end(), work.key) == options.only.end())
            continue;
        const WorkloadTimes measured = measureWorkload(work, sources[work.size], out, options.runs);

        const std::string line = timeLine(work, measured);
        timeLines.push_back(line);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);

        const std::vector<Row> goals = goalRows(work, measured, options.runs);
        rows.insert(rows.end(), goals.begin(), goals.end());
    }

    if (options.only.empty() ||
        std::find(options.only.begin(), options.only.end(), "large") != options.only.end()) {
        LargeSourceFigures large = measureLargeSource(root, out, options.runs);
        largeLines = large.lines;
        rows.insert(rows.end(), large.rows.begin(), large.rows.end());
    }

    const bool stickWanted = options.only.empty() ||
        std::find(options.only.begin(), options.only.end(), "stick") != options.only.end();
    if (stickWanted && !options.stick.empty() && options.stickPace > 0) {
        // Each run waits for the stick's writing, ten seconds or more: three runs say enough.
        StickFigures stick = measureStick(options.stick, options.stickRateFile, options.stickPace,
                                          std::min(options.runs, 3));
        stickLines = stick.lines;
        rows.insert(rows.end(), stick.rows.begin(), stick.rows.end());
    } else if (stickWanted) {
        rows.push_back({"stick", "the stick's figures",
                        "no slow stick here (scripts/bench.sh makes "
                        "one as root with nbdkit and nbdfuse)",
                        false, true, false});
    }

    if (options.memory) {
        const std::string &source = sources[4096];
        const long small = peakMemoryKiB(10000, source, out);
        const long large = peakMemoryKiB(99999, source, out);
        char measured[96];
        std::snprintf(measured, sizeof measured, "%.1f MiB vs %.1f MiB (%+ld KiB)", large / 1024.0,
                      small / 1024.0, large - small);
        // Numbered names are made one at a time, so nothing may grow with the count.
        rows.push_back({"memory", "peak RSS of 99,999 copies stays that of 10,000 (+1 MiB)",
                        measured, large - small <= 1024});
    }

    const bool allMet = printReport(timeLines, largeLines, stickLines, rows);
    fs::remove_all(root);
    return allMet ? 0 : 1;
}
