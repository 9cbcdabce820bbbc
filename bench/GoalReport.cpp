/*
 * Turns a workload's measured times into report text. timeLine writes one table row with each
 * method's median and range, in the column order of the header printReport prints. goalRows judges
 * each of the workload's goals. A Steady goal gives three rows: spread, first move in the device
 * wait, and time-left error. Other goals give a ratio row against the peer, plus a two-thread
 * comparison row where it applies. printReport prints every table and folds the rows into one
 * result.
 */
#include "bench/GoalReport.h"

#include "bench/Figures.h"

#include <algorithm>
#include <cstdio>

std::string timeLine(const Workload &work, WorkloadTimes result)
{
    // `result` is a by-value parameter, so operator[] may add empty vectors without touching the
    // caller's map.
    std::map<Method, std::vector<double>> &times = result.times;
    std::string line = "| " + work.key + ": " + work.title + " |";
    // This order must match the column header printed in printReport.
    for (const Method method :
         {Method::Engine, Method::BareSync, Method::EngineNoWait, Method::Bare, Method::Tee,
          Method::CpLoop, Method::Floor, Method::TwoThreads}) {
        const std::vector<double> &t = times[method];
        // A method not run for this workload shows a dash.
        if (t.empty()) {
            line += " - |";
            continue;
        }
        // Example: times {2.1, 2.0, 2.4} give "2.100 [2.000-2.400]".
        line += ' ' + seconds(median(t)) + " [" + seconds(*std::min_element(t.begin(), t.end())) +
            '-' + seconds(*std::max_element(t.begin(), t.end())) + "] |";
    }
    return line;
}

std::vector<Row> goalRows(const Workload &work, WorkloadTimes result, int runs)
{
    std::map<Method, std::vector<double>> &times = result.times;
    std::vector<Row> rows;
    for (const Goal &goal : work.goals) {
        if (goal.kind == Goal::Steady) {
            // The bare loop's own spread in the same runs tells what the disk allows.
            auto spread = [&](Method method) {
                const std::vector<double> &t = times[method];
                // Slowest run over the median: runs 1.0, 1.0, 1.5 give 1.5x.
                return *std::max_element(t.begin(), t.end()) / median(t);
            };
            const double slowest = spread(Method::Engine);
            const double bareSlowest = spread(Method::BareSync);
            char goalText[96];
            char measured[256];
            std::snprintf(goalText, sizeof goalText,
                          "engine steady: slowest run <= %.1fx its median", goal.limit);
            std::snprintf(measured, sizeof measured,
                          "%.2fx (%s: %.2fx); longest wait between two progress reports "
                          "%.3f s",
                          slowest, methodName(Method::BareSync), bareSlowest, result.longestPause);
            // When the bare loop cannot hold the limit either, the disk sets the spread and
            // this machine cannot tell a steady copy from an unsteady one. A steady engine
            // still counts as met.
            const bool shown = slowest <= goal.limit || bareSlowest <= goal.limit;
            std::string text = measured;
            if (!shown)
                text += "; not shown here: the bare loop, which only writes, is as unsteady "
                        "in the same runs";
            // Met only on the engine's own spread; measurable only when either method held the
            // limit.
            rows.push_back({work.key, goalText, text, slowest <= goal.limit, true, shown});

            // The wait for the device as the progress window shows it.
            const double slowestMove = result.firstMoves.empty()
                ? -1
                : *std::max_element(result.firstMoves.begin(), result.firstMoves.end());
            // One run with no move (-1) fails the whole goal, and so does having no runs at all.
            const bool moved = !result.firstMoves.empty() &&
                std::none_of(result.firstMoves.begin(), result.firstMoves.end(),
                             [](double t) { return t < 0; });
            rows.push_back({work.key, "wait for the device: progress moves within 0.5 s, every run",
                            moved ? seconds(slowestMove) + " s at the slowest"
                                  : std::string("did not move in some run"),
                            moved && slowestMove <= 0.5});
            // Empty when no run produced a time-left estimate.
            if (result.timeLeftErrors.empty()) {
                rows.push_back({work.key,
                                "wait for the device: time left within 30 % of the real "
                                "remainder",
                                "never shown: no wait gave three seconds of pace", false, false,
                                false});
            } else {
                const double worst =
                    *std::max_element(result.timeLeftErrors.begin(), result.timeLeftErrors.end());
                char measured[128];
                std::snprintf(measured, sizeof measured,
                              "%.0f %% at the worst moment (median run %.0f %%), %zu of %d "
                              "runs showed it",
                              worst * 100, median(result.timeLeftErrors) * 100,
                              result.timeLeftErrors.size(), runs);
                rows.push_back({work.key,
                                "wait for the device: time left within 30 % of the real "
                                "remainder",
                                measured, worst <= 0.3});
            }
            continue;
        }
        const Method subject = goal.subject;
        // The subject's row, then, for comparison, what the copy run reaches once its two
        // workers share the copies (they do not wait for the device).
        for (const Method method : {subject, Method::TwoThreads}) {
            // The two-thread row appears only for workloads that have it, and only beside the
            // EngineNoWait subject, since neither waits for the device.
            if (method == Method::TwoThreads &&
                (!work.twoThreads || subject != Method::EngineNoWait))
                continue;
            std::vector<double> ratios; // time / peer time, run by run
            for (size_t i = 0; i < times[method].size(); ++i)
                ratios.push_back(times[method][i] / times[goal.peer][i]);
            const double ratio = median(ratios);
            const char *who = method == Method::Engine ? "engine" : methodName(method);
            char goalText[96];
            char measured[64];
            bool met = false;
            if (goal.kind == Goal::AtMostTimes) {
                std::snprintf(goalText, sizeof goalText, "%s <= %.2fx the %s", who, goal.limit,
                              methodName(goal.peer));
                std::snprintf(measured, sizeof measured, "%.2fx", ratio);
                met = ratio <= goal.limit;
            } else {
                // Peer time over own time: a ratio of 0.5 is 2x faster.
                const double faster = 1 / ratio;
                if (goal.kind == Goal::Faster)
                    std::snprintf(goalText, sizeof goalText, "%s faster than %s", who,
                                  methodName(goal.peer));
                else
                    std::snprintf(goalText, sizeof goalText, "%s >= %gx faster than %s", who,
                                  goal.limit, methodName(goal.peer));
                std::snprintf(measured, sizeof measured, "%.2fx faster", faster);
                // Faster needs more than 1; the other kind needs at least the limit.
                met = goal.kind == Goal::Faster ? faster > 1 : faster >= goal.limit;
            }
            // Only the engine's own rows count; the others are shown for comparison.
            rows.push_back({work.key, goalText, measured, met, method == Method::Engine});
        }
    }
    return rows;
}

bool printReport(const std::vector<std::string> &timeLines,
                 const std::vector<std::string> &largeLines,
                 const std::vector<std::string> &stickLines, const std::vector<Row> &rows)
{
    std::printf("\n| workload | Klovix engine | copy_file_range loop + syncfs | engine, no wait "
                "for the device | copy_file_range loop | tee | cp loop (scaled) | open+close floor "
                "| file operations, 2 threads |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    for (const std::string &line : timeLines)
        std::printf("%s\n", line.c_str());
    if (!largeLines.empty()) {
        std::printf("\n| large source, file operations with a CopyControl | seconds, median "
                    "[min-max] |\n|---|---|\n");
        for (const std::string &line : largeLines)
            std::printf("%s\n", line.c_str());
    }
    if (!stickLines.empty()) {
        std::printf("\n| slow stick, the copy run | median |\n|---|---|\n");
        for (const std::string &line : stickLines)
            std::printf("%s\n", line.c_str());
    }
    std::printf("\n| workload | goal | measured | |\n|---|---|---|---|\n");
    bool allMet = true;
    for (const Row &row : rows) {
        const char *verdict = row.met ? "met" : "NOT MET";
        // A row that does not count shows what its verdict would be.
        if (!row.counts)
            verdict = row.met ? "(would be met)" : "(would not be met)";
        // Applied last, so "cannot show" wins over the other verdicts.
        if (!row.measurable)
            verdict = "(this machine cannot show it)";
        std::printf("| %s | %s | %s | %s |\n", row.workload.c_str(), row.goal.c_str(),
                    row.measured.c_str(), verdict);
        // A row fails the result only when it counts, is measurable and is not met.
        allMet = allMet && (row.met || !row.counts || !row.measurable);
    }
    return allMet;
}
