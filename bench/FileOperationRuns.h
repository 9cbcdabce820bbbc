#pragma once

#include "bench/PeerCopies.h"

#include <string>

// The Linux file operations driven directly, for what the copy run cannot show by itself yet:
// copies on two threads at once, and a large copy watched and stopped through a CopyControl.
namespace FileOperationRuns {

// The targets' copies made by two threads that share the names (each makes the folders of its
// own names), as the copy run's workers do. Seconds, or negative when a copy failed.
double twoThreads(const CopyTargets &targets);

// From the start of a run with this (large) source to the first progress report of its first
// copy, in seconds; the copy is then abandoned. Negative when no report came.
double firstProgress(const std::string &source, const std::string &outputFolder);

struct StopTime
{
    bool stopped; // false: the copy was made whole (or failed, with seconds < 0)
    double seconds; // from the request to the end of the run; else the whole copy's time
};

// From a cancel request, made by another thread once about half the source is written, to the
// end of the run.
StopTime cancelLatency(const std::string &source, const std::string &outputFolder);

} // namespace FileOperationRuns
