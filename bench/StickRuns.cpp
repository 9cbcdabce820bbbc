#include "bench/StickRuns.h"

#include "bench/BenchFiles.h"
#include "bench/PeerCopies.h"
#include "bench/Workloads.h"
#include "engine/CopyRun.h"
#include "engine/WriteOutPace.h"
#include "linux/LinuxFileOperations.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// The stick's pace, which nbdkit's rate filter reads again every few tenths of a second.
void setPace(const std::string &rateFile, long bytesPerSecond)
{
    // Replaced whole, as the filter asks: it may read the file at any moment.
    const std::string fresh = rateFile + ".new";
    std::ofstream(fresh) << bytesPerSecond * 8 << '\n'; // the filter counts bits
    fs::rename(fresh, rateFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

// The same, at once: for a change of pace in the middle of a run.
void setPaceNow(const std::string &rateFile, long bytesPerSecond)
{
    const std::string fresh = rateFile + ".new";
    std::ofstream(fresh) << bytesPerSecond * 8 << '\n';
    fs::rename(fresh, rateFile);
}

// Hears a run as the progress window does: the run's own bytes on the device in the final wait,
// and, on request, a stop of the copies or of the wait, timed from the request to what it stops.
class StickWatch final : public CopyProgress
{
public:
    void bytesWritten(qint64 bytes) override { m_written.fetch_add(bytes); }
    bool cancelRequested() const override { return m_cancel.load(); }
    bool stopWaitingRequested() const override { return m_stopWaiting.load(); }
    void waitForDeviceStarted(bool final) override
    {
        const std::lock_guard lock(m_lock);
        if (final) {
            m_finalStart = Clock::now();
            m_final = true;
        }
    }
    void checkStarted(qint64, qint64) override
    {
        if (onCheck)
            onCheck();
        const std::lock_guard lock(m_lock);
        m_checkStart = Clock::now();
        m_checking = true;
    }
    bool checking() const
    {
        const std::lock_guard lock(m_lock);
        return m_checking;
    }
    // When the final wait ended: the check began, or the run ended at `end`.
    Clock::time_point waitEnd(Clock::time_point end) const
    {
        const std::lock_guard lock(m_lock);
        return m_checking ? m_checkStart : end;
    }
    std::function<void()> onCheck; // heard as the check begins, on the run's thread
    void bytesOnDevice(qint64 bytes) override
    {
        const std::lock_guard lock(m_lock);
        if (m_final)
            m_left.push_back({Clock::now(), bytes, std::max<qint64>(0, m_written.load() - bytes)});
    }

    void cancel()
    {
        const std::lock_guard lock(m_lock);
        m_cancelAt = Clock::now();
        m_cancel.store(true);
    }
    // Seconds from the cancel to the copies' end (the final wait's start), or -1.
    double copiesStopped() const
    {
        const std::lock_guard lock(m_lock);
        return m_final && m_cancel.load() ? Seconds(m_finalStart - m_cancelAt).count() : -1;
    }
    Clock::time_point cancelledAt() const
    {
        const std::lock_guard lock(m_lock);
        return m_cancelAt;
    }
    bool inFinalWait() const
    {
        const std::lock_guard lock(m_lock);
        return m_final;
    }
    void stopWaiting() { m_stopWaiting.store(true); }

    // How far the time left that the window would show 4 s into the wait was from the real
    // remainder, once the wait has ended at `end`; -1 when the wait was too short to tell.
    double timeLeftError(Clock::time_point end) const
    {
        const std::lock_guard lock(m_lock);
        if (m_left.empty())
            return -1;
        RecentPace device;
        for (const Look &look : m_left) {
            const double waited = Seconds(look.when - m_finalStart).count();
            device.add(qint64(waited * 1000), double(look.onDevice));
            if (waited < 4)
                continue;
            const double shown = writeOutSecondsLeft(device, look.left);
            const double real = Seconds(end - look.when).count();
            if (shown < 0 || real < 1)
                return -1;
            return std::abs(shown - real) / real;
        }
        return -1;
    }

private:
    mutable std::mutex m_lock;
    std::atomic<qint64> m_written {0};
    std::atomic<bool> m_cancel {false};
    std::atomic<bool> m_stopWaiting {false};
    bool m_final = false;
    bool m_checking = false;
    Clock::time_point m_checkStart;
    Clock::time_point m_finalStart;
    Clock::time_point m_cancelAt;
    struct Look
    {
        Clock::time_point when;
        qint64 onDevice;
        qint64 left;
    };
    std::vector<Look> m_left;
};

// A run on a thread of its own, so that a stop can be asked for while it goes on.
class RunInBackground
{
public:
    RunInBackground(const CopyRequest &request, StickWatch &watch)
        : m_thread([this, request, &watch] {
              runCopies(request, m_files, &watch);
              m_end = Clock::now();
              m_ended.store(true);
          })
    { }
    ~RunInBackground() { join(); }

    bool ended() const { return m_ended.load(); }
    // When the run returned; once ended() or join().
    Clock::time_point end() const { return m_end; }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    LinuxFileOperations m_files;
    std::atomic<bool> m_ended {false};
    Clock::time_point m_end;
    std::thread m_thread; // last: it starts once the rest is made
};

std::string figure(double value, const char *unit)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f%s", value, unit);
    return text;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

StickFigures measureStick(const std::string &folder, const std::string &rateFile, long pace,
                          int runs)
{
    StickFigures figures;
    const std::string source = folder + "/../stick-source.bin";
    const std::string out = folder + "/out";
    const off_t size = off_t(8) << 20;
    writeFile(source, size, 3);
    fs::create_directories(out);
    CopyTargets targets;
    targets.source = source;
    targets.outputFolder = out;

    // Each run starts on an idle stick: what earlier runs left is written out at full pace, and
    // `existing` files of the run's names stand in the output folder.
    const auto freshStick = [&](int existing) {
        setPace(rateFile, pace * 50);
        emptyFolder(out);
        for (int i = 1; i <= existing; ++i)
            writeFile(out + "/c" + std::to_string(i) + ".bin", size, 7);
        syncFolder(out);
        setPace(rateFile, pace);
    };
    const auto waitForFinalWait = [](const StickWatch &watch, const RunInBackground &run) {
        while (!watch.inFinalWait() && !run.ended())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    // The wait: six new copies of 8 MiB, about ten seconds of the stick's writing.
    std::vector<double> errors;
    for (int run = 0; run < runs; ++run) {
        freshStick(0);
        StickWatch watch;
        LinuxFileOperations files;
        const CopyOutcome outcome = runCopies(requestFor(targets, 6, false), files, &watch);
        const double error = watch.timeLeftError(watch.waitEnd(Clock::now()));
        if (!outcome.allMade())
            die("a copy onto the stick was not made");
        if (error >= 0)
            errors.push_back(error);
    }

    // "Отмена" 3 s into a run that replaces 40 copies of 8 MiB: the copies stop, and with them
    // the wait of the batch in hand.
    std::vector<double> stopCopies;
    for (int run = 0; run < runs; ++run) {
        freshStick(40);
        StickWatch watch;
        RunInBackground running(requestFor(targets, 40, false), watch);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        watch.cancel();
        // Stopped copies end the run, or lead to the wait for the copies made.
        waitForFinalWait(watch, running);
        if (watch.copiesStopped() >= 0)
            stopCopies.push_back(watch.copiesStopped());
        else if (running.ended())
            stopCopies.push_back(Seconds(running.end() - watch.cancelledAt()).count());
    }

    // A stop of the final wait: new copies, stopped a second into their wait.
    std::vector<double> stopWait;
    for (int run = 0; run < runs; ++run) {
        freshStick(0);
        StickWatch watch;
        RunInBackground running(requestFor(targets, 6, false), watch);
        waitForFinalWait(watch, running);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const bool waiting = !running.ended();
        const auto stopAt = Clock::now();
        watch.stopWaiting();
        running.join();
        if (waiting)
            stopWait.push_back(Seconds(running.end() - stopAt).count());
    }

    // The check: six new copies of 8 MiB read back from the stick, against the copy loop, syncfs
    // and cmp of each copy after its pages are dropped, on the same stick; with reads as slow as
    // the writes (the worst case), and three times faster (the pace set as the reading begins).
    struct Checked
    {
        double klovix;
        double reference;
        double checkShare; // of the run's time, the reading back's
    };
    std::vector<Checked> checked;
    CopyTargets loopTargets = targets;
    for (const char *name : {"r1.bin", "r2.bin", "r3.bin", "r4.bin", "r5.bin", "r6.bin"})
        loopTargets.names.push_back(name);
    for (const long readFactor : {1L, 3L}) {
        std::vector<double> ours;
        std::vector<double> theirs;
        std::vector<double> shares;
        for (int run = 0; run < runs; ++run) {
            freshStick(0);
            const double loop = PeerCopies::checkedCopyLoop(
                loopTargets, [&] { setPaceNow(rateFile, pace * readFactor); });
            if (loop < 0)
                die("the reference could not read its copies back from the stick");
            theirs.push_back(loop);

            freshStick(0);
            StickWatch watch;
            watch.onCheck = [&] { setPaceNow(rateFile, pace * readFactor); };
            LinuxFileOperations files;
            const auto start = Clock::now();
            const CopyOutcome outcome = runCopies(requestFor(targets, 6, false), files, &watch);
            const auto end = Clock::now();
            if (!outcome.allMade() || !outcome.checkRan)
                die("a copy onto the stick was not made, or not read back");
            ours.push_back(Seconds(end - start).count());
            shares.push_back(Seconds(end - watch.waitEnd(end)).count() /
                             Seconds(end - start).count());
        }
        checked.push_back({median(ours), median(theirs), median(shares)});
    }

    // "Отмена" a second into the check of six copies of 8 MiB.
    std::vector<double> stopCheck;
    for (int run = 0; run < runs; ++run) {
        freshStick(0);
        StickWatch watch;
        RunInBackground running(requestFor(targets, 6, false), watch);
        while (!watch.checking() && !running.ended())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const bool checking = !running.ended();
        const auto stopAt = Clock::now();
        watch.stopWaiting();
        running.join();
        if (checking)
            stopCheck.push_back(Seconds(running.end() - stopAt).count());
    }

    const double error = median(errors);
    const double copies = median(stopCopies);
    const double wait = median(stopWait);
    const double check = median(stopCheck);
    char paceText[64];
    std::snprintf(paceText, sizeof paceText, "%.1f MB/s", double(pace) / 1e6);
    figures.lines.push_back("| time left 4 s into the wait for 6 x 8 MiB at " +
                            std::string(paceText) + ", off the real remainder | " +
                            (error >= 0 ? figure(error * 100, " %") : std::string("-")) + " |");
    figures.lines.push_back("| \"Отмена\" 3 s into a run replacing 40 x 8 MiB: copies stopped | " +
                            (copies >= 0 ? figure(copies, " s") : std::string("-")) + " |");
    figures.lines.push_back("| \"Отмена\" a second into the wait for 6 x 8 MiB: run ended | " +
                            (wait >= 0 ? figure(wait, " s") : std::string("-")) + " |");
    const char *readPaces[] = {"as slow as the writes", "3x faster than the writes"};
    for (size_t i = 0; i < checked.size(); ++i) {
        const Checked &c = checked[i];
        figures.lines.push_back("| 6 x 8 MiB read back, reads " + std::string(readPaces[i]) +
                                ": checked run / copy loop + syncfs + cmp | " +
                                figure(c.klovix, " s") + " / " + figure(c.reference, " s") + " = " +
                                figure(c.klovix / c.reference, "x") + ", the check " +
                                figure(c.checkShare * 100, " %") + " of the run |");
        figures.rows.push_back(
            {"stick", "checked run within 1.1x its reference, reads " + std::string(readPaces[i]),
             figure(c.klovix / c.reference, "x"), c.klovix <= 1.1 * c.reference, true, true});
    }
    figures.lines.push_back("| \"Отмена\" a second into the check of 6 x 8 MiB: run ended | " +
                            (check >= 0 ? figure(check, " s") : std::string("-")) + " |");
    figures.rows.push_back({"stick", "\"Отмена\" stops the check of the copies within 0.3 s",
                            check >= 0 ? figure(check, " s") : "the check ended before",
                            check >= 0 && check <= 0.3, true, check >= 0});
    figures.rows.push_back({"stick", "wait for the device: time left 4 s in within 30 %",
                            error >= 0 ? figure(error * 100, " %") : "the wait was too short",
                            error >= 0 && error <= 0.3, true, error >= 0});
    figures.rows.push_back({"stick", "\"Отмена\" stops the copies of a replacing run within 0.3 s",
                            copies >= 0 ? figure(copies, " s") : "the run ended before",
                            copies >= 0 && copies <= 0.3, true, copies >= 0});
    figures.rows.push_back({"stick", "\"Отмена\" stops the wait for the device within 0.3 s",
                            wait >= 0 ? figure(wait, " s") : "the wait ended before",
                            wait >= 0 && wait <= 0.3, true, wait >= 0});

    setPace(rateFile, pace * 50);
    emptyFolder(out);
    fs::remove(source);
    return figures;
}
