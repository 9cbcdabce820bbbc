/*
 * Writes a 2 GiB source and, in each run, times the first progress report and then the cancel
 * latency, each in an emptied and synced output folder. Run 0 is a warm-up and is left out of the
 * figures. The two table lines are printed at once and also returned. Two goal rows are judged:
 * first report within 0.5 s, and median cancel latency within 0.2 s. The cancel goal cannot be
 * shown when copies were made whole first.
 */
#include "bench/LargeSource.h"

#include "bench/BenchFiles.h"
#include "bench/Figures.h"
#include "bench/FileOperationRuns.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

LargeSourceFigures measureLargeSource(const std::string &root, const std::string &out, int runs)
{
    LargeSourceFigures figures;
    // One 2 GiB source; each measured copy is abandoned, so its data is never kept.
    const std::string source = root + "/source-2GiB.bin";
    // off_t(2) << 30 is 2147483648 bytes, which is 2 GiB.
    writeFile(source, off_t(2) << 30, 3);
    std::vector<double> first;
    std::vector<double> cancel;
    std::vector<double> whole; // copies made whole before a stop could land: clones
    // runs + 1 passes; pass 0 is the warm-up.
    for (int run = 0; run <= runs; ++run) {
        // Each measure starts from an empty folder that has been synced.
        emptyFolder(out);
        syncFolder(out);
        const double progress = FileOperationRuns::firstProgress(source, out);
        emptyFolder(out);
        syncFolder(out);
        const FileOperationRuns::StopTime stop = FileOperationRuns::cancelLatency(source, out);
        if (progress < 0 || stop.seconds < 0)
            die("the large copy was not watched or stopped as asked");
        if (run > 0) {
            first.push_back(progress);
            (stop.stopped ? cancel : whole).push_back(stop.seconds);
        }
    }
    emptyFolder(out);
    fs::remove(source);
    auto figure = [](const std::vector<double> &t) {
        return seconds(median(t)) + " s [" + seconds(*std::min_element(t.begin(), t.end())) + "-" +
            seconds(*std::max_element(t.begin(), t.end())) + "]";
    };
    const std::string firstLine =
        "| first progress report of a run with a 2 GiB source | " + figure(first) + " |";
    const std::string cancelLine =
        "| cancel latency in the middle of a 2 GiB copy, request to the run's end | " +
        (cancel.empty() ? "- (every copy was whole first, in " + figure(whole) + ")"
                        : figure(cancel)) +
        " |";
    figures.lines = {firstLine, cancelLine};
    std::printf("%s\n%s\n", firstLine.c_str(), cancelLine.c_str());
    std::fflush(stdout);
    const double slowestFirst = *std::max_element(first.begin(), first.end());
    figures.rows.push_back({"large", "first progress report within 0.5 s, every run",
                            seconds(slowestFirst) + " s at the slowest", slowestFirst <= 0.5});
    // A single whole copy makes the cancel goal unmeasurable, even if other runs stopped.
    if (!whole.empty()) {
        figures.rows.push_back(
            {"large", "cancel latency, median <= 0.2 s",
             "no copy to stop: the file system clones, 2 GiB in " + seconds(median(whole)) + " s",
             false, false, false});
    } else {
        figures.rows.push_back({"large", "cancel latency, median <= 0.2 s",
                                seconds(median(cancel)) + " s", median(cancel) <= 0.2});
    }
    return figures;
}
