#pragma once

#include "bench/PeerCopies.h"
#include "engine/CopyRequest.h"

#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

// The workloads: the copies measured, how many runs of which methods, and the goals that the
// engine's times must meet against its peers.

enum class Method { Engine, EngineNoWait, TwoThreads, Bare, BareSync, Tee, CpLoop, Floor };

const char *methodName(Method method);

// A goal compares the engine with one peer in the same run, or (Steady) the engine's slowest run
// with its median. Goals of another subject are shown for comparison and do not count: the
// program's runs now end with their copies on the device, which tee and the plain loop do not
// wait for.
struct Goal
{
    Method peer;
    enum Kind { AtMostTimes, AtLeastFaster, Faster, Steady } kind;
    double limit;
    Method subject = Method::Engine;
};

struct Workload
{
    std::string key;
    std::string title;
    int count;
    off_t size;
    bool existing; // every target exists before each run
    bool folders; // each copy in its own new folder
    size_t cpSample; // 0: no cp loop
    bool twoThreads; // also the file operations on two threads, as the run's workers use them
    std::vector<Goal> goals;
};

std::vector<Workload> workloads();

// The names a workload writes, at most `limit` of them.
CopyTargets targetsFor(const Workload &work, const std::string &source, const std::string &out,
                       size_t limit);

// The copy run's request for the same names.
CopyRequest requestFor(const CopyTargets &targets, int count, bool folders);

// What the runs of one workload measured, the warm-up left out.
struct WorkloadTimes
{
    std::map<Method, std::vector<double>> times; // seconds, run by run
    double longestPause = 0; // over the engine's measured runs
    std::vector<double> firstMoves; // of the wait for the device, in the engine's runs
    std::vector<double> timeLeftErrors;
};

// A warm-up and `runs` measured runs of every method on the workload, in `out`, each run in
// another order; every copy is checked to be whole.
WorkloadTimes measureWorkload(const Workload &work, const std::string &source,
                              const std::string &out, int runs);
