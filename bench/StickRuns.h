#pragma once

#include "bench/GoalReport.h"

#include <string>
#include <vector>

// The copy run onto a slow stick (scripts/bench.sh makes one: a memory disk served through
// nbdkit's rate filter, on a loop device): how far the time left in the wait for the device is
// from the real remainder, and how soon "Отмена" stops a run that replaces files there.
struct StickFigures
{
    std::vector<std::string> lines; // of the stick's table
    std::vector<Row> rows; // of the goals
};

// `folder` is on the stick; its pace is set by writing bytes a second to `rateFile`. `pace` is
// the pace of the measured runs, in bytes a second.
StickFigures measureStick(const std::string &folder, const std::string &rateFile, long pace,
                          int runs);
