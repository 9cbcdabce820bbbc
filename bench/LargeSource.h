#pragma once

#include "bench/GoalReport.h"

#include <string>
#include <vector>

// A large source copied through the file operations with a CopyControl: how soon the first
// progress report comes, and how soon a copy stops when asked.
struct LargeSourceFigures
{
    std::vector<std::string> lines; // of the large source's table
    std::vector<Row> rows; // of the goals
};

// Measures with a 2 GiB source written in `root`, copies into `out`: a warm-up and `runs`
// measured runs.
LargeSourceFigures measureLargeSource(const std::string &root, const std::string &out, int runs);
