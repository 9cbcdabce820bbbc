#pragma once

#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

// What one measured run writes: the same names for the copy run and for every peer.
struct CopyTargets
{
    std::string source; // absolute
    std::string outputFolder; // absolute
    std::vector<std::string> names; // relative to the output folder
    std::vector<std::string> folders; // relative, one per name, made before it; empty when flat

    std::string full(const std::string &relative) const { return outputFolder + '/' + relative; }
};

// The ways of making the same copies that the copy run is measured against. Each gives the wall
// time in seconds, or a negative number when it failed.
namespace PeerCopies {

// open(O_CREAT | O_TRUNC) + copy_file_range + close per name, after mkdir of its folder; with
// `untilOnDevice`, timed until a syncfs of the output folder's file system has returned.
double bareCopyLoop(const CopyTargets &targets, bool untilOnDevice = false);

// The reference of a run that reads its copies back: bareCopyLoop until on the device, then
// `beforeReading`, then per name its pages dropped (posix_fadvise DONTNEED) and `cmp` against
// the source. Negative also when a copy differs.
double checkedCopyLoop(const CopyTargets &targets, const std::function<void()> &beforeReading);

// The floor: open(O_CREAT | O_TRUNC) + close per name with no data, after mkdir of its folder.
double openCloseFloor(const CopyTargets &targets);

// tee with every name (in as few processes as the open-file limit allows), after one mkdir
// process for the folders.
double teeAll(const CopyTargets &targets);

// One cp process per name from a shell loop, over the first `sample` names.
double cpLoop(const CopyTargets &targets, size_t sample);

// Runs a program in a folder with stdin from a file (or /dev/null) and stdout to /dev/null;
// true when it exits with 0. `usage`, when given, receives the child's resource usage.
bool runProgram(const std::vector<std::string> &argv, const std::string &folder,
                const std::string &stdinPath = std::string(), struct rusage *usage = nullptr);

} // namespace PeerCopies
