// The copy benchmark: the copy run with the real Linux file operations against a bare
// copy_file_range loop, tee, a cp loop and the open+close floor, on the same names in the same
// folder, interleaved run by run; then how soon a large copy reports progress and stops when
// asked. Not part of the tests: scripts/bench.sh builds and runs it.

#include "bench/FileOperationRuns.h"
#include "bench/PeerCopies.h"
#include "engine/CopyRun.h"
#include "engine/WriteOutPace.h"
#include "linux/LinuxFileOperations.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum class Method { Engine, EngineNoWait, TwoThreads, Bare, BareSync, Tee, CpLoop, Floor };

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
    return "";
}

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

std::vector<Workload> workloads()
{
    using G = Goal;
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

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "klovix_bench: %s\n", what.c_str());
    std::exit(2);
}

// Bytes that differ along the file, written in large blocks.
void writeFile(const std::string &path, off_t size, char seed)
{
    std::vector<char> block(size_t(std::min<off_t>(size, 1 << 20)));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 + size_t(seed));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        die("cannot create " + path);
    for (off_t done = 0; done < size;) {
        const size_t chunk = size_t(std::min<off_t>(size - done, off_t(block.size())));
        const ssize_t n = ::write(fd, block.data(), chunk);
        if (n <= 0)
            die("cannot write " + path);
        done += n;
    }
    ::close(fd);
}

// Flushes what earlier runs left dirty, so that each run starts from the same state.
void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

void emptyFolder(const std::string &folder)
{
    fs::remove_all(folder);
    fs::create_directory(folder);
}

CopyTargets targetsFor(const Workload &work, const std::string &source, const std::string &out,
                       size_t limit)
{
    CopyTargets targets;
    targets.source = source;
    targets.outputFolder = out;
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

// Hears a run as the progress window does and keeps the longest wait between two reports: how
// long a user would look at a bar that does not move.
class PauseWatch final : public CopyProgress
{
public:
    void runStarted(qint64, qint64) override { mark(); }
    void copyStarted(const QString &) override { mark(); }
    void bytesWritten(qint64) override { mark(); }
    void copyFinished(bool) override { mark(); }
    bool cancelRequested() const override { return false; }
    void writeOutStarted() override
    {
        const std::lock_guard lock(m_mutex);
        m_writeOutStart = std::chrono::steady_clock::now();
        m_writingOut = true;
    }
    void unwrittenBytes(qint64 bytes) override
    {
        const std::lock_guard lock(m_mutex);
        if (m_writingOut)
            m_left.push_back({std::chrono::steady_clock::now(), bytes});
    }

    double longest() const { return m_longest; }

    // How the wait for the device looked to a user, once the run has ended at `end`: how soon
    // what is left first went down, and how far the time left that the window shows was from
    // the real remainder (the worst share, over the moments with a second or more to go).
    struct WaitFigures
    {
        double firstMove = -1; // seconds; -1: it never moved
        double worstError = -1; // -1: no time left was shown
    };
    WaitFigures waitFigures(std::chrono::steady_clock::time_point end) const
    {
        WaitFigures figures;
        if (m_left.empty())
            return figures;
        using Seconds = std::chrono::duration<double>;
        const qint64 atStart = m_left.front().second;
        for (const auto &[when, bytes] : m_left) {
            if (figures.firstMove < 0 && bytes < atStart)
                figures.firstMove = Seconds(when - m_writeOutStart).count();
            const auto waitedMs = qint64(Seconds(when - m_writeOutStart).count() * 1000);
            const double shown = writeOutSecondsLeft(atStart, bytes, waitedMs);
            const double real = Seconds(end - when).count();
            if (shown >= 0 && real >= 1)
                figures.worstError = std::max(figures.worstError, std::abs(shown - real) / real);
        }
        if (figures.firstMove < 0 && m_left.back().second == 0 && m_left.size() > 1)
            figures.firstMove = Seconds(m_left[1].first - m_writeOutStart).count();
        return figures;
    }

private:
    void mark()
    {
        const std::lock_guard lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        if (m_started)
            m_longest = std::max(m_longest, std::chrono::duration<double>(now - m_last).count());
        m_started = true;
        m_last = now;
    }

    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_last;
    bool m_started = false;
    double m_longest = 0;
    bool m_writingOut = false;
    std::chrono::steady_clock::time_point m_writeOutStart;
    std::vector<std::pair<std::chrono::steady_clock::time_point, qint64>> m_left;
};

// The file operations as the program had them before its runs waited for the device.
class NoWaitFileOperations final : public LinuxFileOperations
{
public:
    FileStatus writeOut(WriteOutControl *) override { return FileStatus::success(); }
};

double engineRun(const CopyTargets &targets, int count, bool folders, bool waitForDevice,
                 PauseWatch *watch = nullptr, PauseWatch::WaitFigures *wait = nullptr)
{
    const CopyRequest request = requestFor(targets, count, folders);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<LinuxFileOperations> files = waitForDevice
        ? std::make_unique<LinuxFileOperations>()
        : std::make_unique<NoWaitFileOperations>();
    const bool allMade = runCopies(request, *files, watch).allMade();
    const auto end = std::chrono::steady_clock::now();
    if (watch && wait)
        *wait = watch->waitFigures(end);
    const double seconds = std::chrono::duration<double>(end - start).count();
    return allMade ? seconds : -1;
}

// Every name was written whole: a benchmark of copies that went wrong would measure nothing.
void verify(const CopyTargets &targets, size_t count, off_t size, const char *method)
{
    for (size_t i = 0; i < count; ++i) {
        struct stat st
        {
        };
        const std::string path = targets.full(targets.names[i]);
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size)
            die(std::string(method) + " did not write " + path + " whole");
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string fileSystemName(const std::string &folder)
{
    struct statfs info
    {
    };
    if (::statfs(folder.c_str(), &info) != 0)
        return "unknown";
    switch (info.f_type) {
    case EXT4_SUPER_MAGIC:
        return "ext4";
    case BTRFS_SUPER_MAGIC:
        return "btrfs";
    case XFS_SUPER_MAGIC:
        return "XFS";
    case TMPFS_MAGIC:
        return "tmpfs";
    default: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", long(info.f_type));
        return hex;
    }
    }
}

bool canClone(const std::string &source, const std::string &folder)
{
    const std::string probe = folder + "/clone-probe";
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool cloned = from >= 0 && to >= 0 && ::ioctl(to, FICLONE, from) == 0;
    ::close(from);
    ::close(to);
    ::unlink(probe.c_str());
    return cloned;
}

// A counter of /proc/vmstat, in pages; 0 when the kernel does not say.
double pageCount(const char *key)
{
    std::FILE *file = std::fopen("/proc/vmstat", "r");
    if (!file)
        return 0;
    char name[64];
    long long value = 0;
    double found = 0;
    while (std::fscanf(file, "%63s %lld", name, &value) == 2) {
        if (std::strcmp(name, key) == 0)
            found = double(value);
    }
    std::fclose(file);
    return found;
}

const double pagesPerGiB = double(1 << 30) / double(::sysconf(_SC_PAGESIZE));

// The child side of the memory measure: one numbered run, nothing else.
int memoryChild(int count, const std::string &source, const std::string &out)
{
    CopyTargets targets;
    targets.source = source;
    targets.outputFolder = out;
    return engineRun(targets, count, false, true) >= 0 ? 0 : 1;
}

long peakMemoryKiB(int count, const std::string &source, const std::string &out)
{
    emptyFolder(out);
    syncFolder(out);
    struct rusage usage
    {
    };
    const std::string self = fs::read_symlink("/proc/self/exe");
    if (!PeerCopies::runProgram({self, "--memory-child", std::to_string(count), source, out}, out,
                                std::string(), &usage))
        die("the memory run failed");
    emptyFolder(out);
    return usage.ru_maxrss;
}

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.3f" : "%.1f", value);
    return text;
}

struct Options
{
    std::string folder;
    // On a virtual machine one disturbed run moves a median of five ratios by 10-30 %; eleven
    // hold it to a few per cent.
    int runs = 11;
    std::vector<std::string> only;
    bool memory = true;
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
        else
            die("usage: klovix_bench --dir FOLDER [--runs N] [--only W1,W2,...,large] "
                "[--no-memory]");
    }
    if (options.folder.empty())
        die("--dir FOLDER is needed: a folder on the disk to measure");
    return options;
}

struct Row
{
    std::string workload;
    std::string goal;
    std::string measured;
    bool met;
    bool counts = true; // false: shown for comparison, not a goal of the engine
    bool measurable = true; // false: this machine cannot show it; `measured` says why
};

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
    std::vector<Row> rows;
    for (const Workload &work : workloads()) {
        if (!options.only.empty() &&
            std::find(options.only.begin(), options.only.end(), work.key) == options.only.end())
            continue;
        const std::string &source = sources[work.size];
        const CopyTargets targets = targetsFor(work, source, out, size_t(-1));
        const CopyTargets sample = targetsFor(work, source, out, work.cpSample);

        std::vector<Method> methods = {Method::Engine,   Method::EngineNoWait, Method::Bare,
                                       Method::BareSync, Method::Tee,          Method::Floor};
        if (work.cpSample)
            methods.push_back(Method::CpLoop);
        if (work.twoThreads)
            methods.push_back(Method::TwoThreads);
        std::map<Method, std::vector<double>> times;
        const bool steadyGoal = std::any_of(work.goals.begin(), work.goals.end(),
                                            [](const Goal &g) { return g.kind == Goal::Steady; });
        double longestPause = 0; // over the engine's measured runs
        std::vector<double> firstMoves; // of the wait for the device, in the engine's runs
        std::vector<double> timeLeftErrors;
        std::mt19937 order(20240607); // the same orders in every invocation

        for (int run = 0; run <= options.runs; ++run) {
            // Run 0 warms the page cache and is not counted. The order is shuffled every run:
            // what ran just before (a heavy writer or an idle floor) changes how much the
            // kernel throttles the next writer, so no method may always follow the same one.
            std::shuffle(methods.begin(), methods.end(), order);
            for (const Method method : methods) {
                emptyFolder(out);
                if (work.existing) {
                    for (const std::string &name : targets.names)
                        writeFile(targets.full(name), work.size, 2);
                }
                syncFolder(out);
                double time = -1;
                size_t written = targets.names.size();
                switch (method) {
                case Method::Engine: {
                    PauseWatch watch;
                    PauseWatch::WaitFigures wait;
                    time = engineRun(targets, work.count, work.folders, true,
                                     steadyGoal ? &watch : nullptr, &wait);
                    if (run > 0 && steadyGoal) {
                        longestPause = std::max(longestPause, watch.longest());
                        firstMoves.push_back(wait.firstMove);
                        if (wait.worstError >= 0)
                            timeLeftErrors.push_back(wait.worstError);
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
                    time *= double(work.count) / double(written);
                    break;
                }
                if (time < 0)
                    die(std::string(methodName(method)) + " failed in " + work.key);
                verify(targets, written, work.size, methodName(method));
                if (run > 0)
                    times[method].push_back(time);
            }
        }
        emptyFolder(out);

        std::string line = "| " + work.key + ": " + work.title + " |";
        for (const Method method :
             {Method::Engine, Method::BareSync, Method::EngineNoWait, Method::Bare, Method::Tee,
              Method::CpLoop, Method::Floor, Method::TwoThreads}) {
            const std::vector<double> &t = times[method];
            if (t.empty()) {
                line += " - |";
                continue;
            }
            line += ' ' + seconds(median(t)) + " [" +
                seconds(*std::min_element(t.begin(), t.end())) + '-' +
                seconds(*std::max_element(t.begin(), t.end())) + "] |";
        }
        timeLines.push_back(line);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);

        for (const Goal &goal : work.goals) {
            if (goal.kind == Goal::Steady) {
                // The bare loop's own spread in the same runs tells what the disk allows.
                auto spread = [&](Method method) {
                    const std::vector<double> &t = times[method];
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
                              slowest, methodName(Method::BareSync), bareSlowest, longestPause);
                // When the bare loop cannot hold the limit either, the disk sets the spread and
                // this machine cannot tell a steady copy from an unsteady one. A steady engine
                // still counts as met.
                const bool shown = slowest <= goal.limit || bareSlowest <= goal.limit;
                std::string text = measured;
                if (!shown)
                    text += "; not shown here: the bare loop, which only writes, is as unsteady "
                            "in the same runs";
                rows.push_back({work.key, goalText, text, slowest <= goal.limit, true, shown});

                // The wait for the device as the progress window shows it.
                const double slowestMove = firstMoves.empty()
                    ? -1
                    : *std::max_element(firstMoves.begin(), firstMoves.end());
                const bool moved = !firstMoves.empty() &&
                    std::none_of(firstMoves.begin(), firstMoves.end(),
                                 [](double t) { return t < 0; });
                rows.push_back({work.key,
                                "wait for the device: progress moves within 0.5 s, every run",
                                moved ? seconds(slowestMove) + " s at the slowest"
                                      : std::string("did not move in some run"),
                                moved && slowestMove <= 0.5});
                if (timeLeftErrors.empty()) {
                    rows.push_back({work.key,
                                    "wait for the device: time left within 30 % of the real "
                                    "remainder",
                                    "never shown: every wait was over within a second", false,
                                    false, false});
                } else {
                    const double worst =
                        *std::max_element(timeLeftErrors.begin(), timeLeftErrors.end());
                    char measured[128];
                    std::snprintf(measured, sizeof measured,
                                  "%.0f %% at the worst moment (median run %.0f %%), %zu of %d "
                                  "runs showed it",
                                  worst * 100, median(timeLeftErrors) * 100, timeLeftErrors.size(),
                                  options.runs);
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
                    const double faster = 1 / ratio;
                    if (goal.kind == Goal::Faster)
                        std::snprintf(goalText, sizeof goalText, "%s faster than %s", who,
                                      methodName(goal.peer));
                    else
                        std::snprintf(goalText, sizeof goalText, "%s >= %gx faster than %s", who,
                                      goal.limit, methodName(goal.peer));
                    std::snprintf(measured, sizeof measured, "%.2fx faster", faster);
                    met = goal.kind == Goal::Faster ? faster > 1 : faster >= goal.limit;
                }
                rows.push_back({work.key, goalText, measured, met, method == Method::Engine});
            }
        }
    }

    if (options.only.empty() ||
        std::find(options.only.begin(), options.only.end(), "large") != options.only.end()) {
        // One 2 GiB source; each measured copy is abandoned, so its data is never kept.
        const std::string source = root + "/source-2GiB.bin";
        writeFile(source, off_t(2) << 30, 3);
        std::vector<double> first;
        std::vector<double> cancel;
        std::vector<double> whole; // copies made whole before a stop could land: clones
        for (int run = 0; run <= options.runs; ++run) {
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
            return seconds(median(t)) + " s [" + seconds(*std::min_element(t.begin(), t.end())) +
                "-" + seconds(*std::max_element(t.begin(), t.end())) + "]";
        };
        const std::string firstLine =
            "| first progress report of a run with a 2 GiB source | " + figure(first) + " |";
        const std::string cancelLine =
            "| cancel latency in the middle of a 2 GiB copy, request to the run's end | " +
            (cancel.empty() ? "- (every copy was whole first, in " + figure(whole) + ")"
                            : figure(cancel)) +
            " |";
        largeLines = {firstLine, cancelLine};
        std::printf("%s\n%s\n", firstLine.c_str(), cancelLine.c_str());
        std::fflush(stdout);
        const double slowestFirst = *std::max_element(first.begin(), first.end());
        rows.push_back({"large", "first progress report within 0.5 s, every run",
                        seconds(slowestFirst) + " s at the slowest", slowestFirst <= 0.5});
        if (!whole.empty()) {
            rows.push_back({"large", "cancel latency, median <= 0.2 s",
                            "no copy to stop: the file system clones, 2 GiB in " +
                                seconds(median(whole)) + " s",
                            false, false, false});
        } else {
            rows.push_back({"large", "cancel latency, median <= 0.2 s",
                            seconds(median(cancel)) + " s", median(cancel) <= 0.2});
        }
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
    std::printf("\n| workload | goal | measured | |\n|---|---|---|---|\n");
    bool allMet = true;
    for (const Row &row : rows) {
        const char *verdict = row.met ? "met" : "NOT MET";
        if (!row.counts)
            verdict = row.met ? "(would be met)" : "(would not be met)";
        if (!row.measurable)
            verdict = "(this machine cannot show it)";
        std::printf("| %s | %s | %s | %s |\n", row.workload.c_str(), row.goal.c_str(),
                    row.measured.c_str(), verdict);
        allMet = allMet && (row.met || !row.counts || !row.measurable);
    }
    fs::remove_all(root);
    return allMet ? 0 : 1;
}
