#pragma once

#include "bench/Workloads.h"

#include <string>
#include <vector>

// The goals and the report: each goal measured against what it asks, and the tables printed.

struct Row
{
    std::string workload;
    std::string goal;
    std::string measured;
    bool met;
    bool counts = true; // false: shown for comparison, not a goal of the engine
    bool measurable = true; // false: this machine cannot show it; `measured` says why
};

// A workload's line of the times table: each method's median and range.
std::string timeLine(const Workload &work, WorkloadTimes result);

// The rows of the workload's goals, from its measured runs.
std::vector<Row> goalRows(const Workload &work, WorkloadTimes result, int runs);

// Prints the tables of times, of the large source, of the slow stick and of the goals; true when
// every goal that counts and that this machine can show is met.
bool printReport(const std::vector<std::string> &timeLines,
                 const std::vector<std::string> &largeLines,
                 const std::vector<std::string> &stickLines, const std::vector<Row> &rows);
