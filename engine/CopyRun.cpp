#include "engine/CopyRun.h"

#include "engine/NameCollisions.h"
#include "engine/PathSeparator.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

QString join(const QString &left, const QString &right)
{
    return left + kPathSeparator + right;
}

// What the copying threads of one run share.
struct SharedRun
{
    const CopyRequest &request;
    FileOperations &files;
    CopyProgress *progress;
    CopyPlan &plan;
    CopyTally &tally;
    const qint64 sourceBytes;
    std::atomic<bool> halted {false}; // a copy was abandoned, or a thread broke down
    std::atomic<qint64> bytesWritten {0}; // as the progress heard them
    QElapsedTimer clock;
    std::atomic<qint64> nextLook {0}; // when the device is looked at next, by the clock

    bool stopping() const
    {
        return halted.load(std::memory_order_relaxed) || (progress && progress->cancelRequested());
    }

    // Tells the progress how much the output device has written; the look costs a read of a
    // system file, so it is made a few times a second at most, whatever the copies.
    void lookAtDevice(bool now)
    {
        if (!progress)
            return;
        const qint64 time = clock.elapsed();
        qint64 due = nextLook.load(std::memory_order_relaxed);
        if (!now && (time < due || !nextLook.compare_exchange_strong(due, time + kLookEveryMs)))
            return;
        const qint64 written = files.deviceBytesWritten();
        if (written >= 0)
            progress->bytesOnDevice(std::min(written, bytesWritten.load()));
    }

    static constexpr qint64 kLookEveryMs = 100;

    // Two copies in flight on a nearly full disk can each take part of the space and both fail,
    // or the later one take the room that the earlier one needed, where one at a time would have
    // made the first copies. Once the disk has room for fewer than two copies, or after the first
    // failure for space, one thread goes on alone (`alone`: its number) and makes the copies that
    // the other left, first, once the other thread has finished its copy in hand.
    struct Retry
    {
        PlannedCopy copy;
        qint64 reported = 0;
    };
    std::mutex aloneLock {};
    std::condition_variable aloneWake {};
    int copying = 0; // threads that take copies
    std::atomic<int> alone {-1};
    std::vector<Retry> retries {};

    bool goesOnAlone(int worker) const
    {
        const int single = alone.load();
        return single < 0 || single == worker;
    }

    // Copies that replace files are held by the file operations until a batch of them can be put
    // in place behind one wait for the device. While a batch is put in place no copy is in hand,
    // so that the wait is the device's alone and a stop lands in it at once.
    std::mutex heldLock {};
    std::condition_variable heldWake {};
    int inHand = 0; // copies being made
    bool placing = false;
    std::map<qint64, QString> heldNames {}; // by the copy's place in the run
};

// Watches a wait for the device: the final one, which its own request stops, or a batch's, which
// a cancel of the copies stops.
class WriteOutWatch : public WriteOutControl
{
public:
    WriteOutWatch(SharedRun &run, bool final) : m_run(run), m_final(final) { }

    void stillWaiting() override { m_run.lookAtDevice(false); }

    bool stopRequested() const override
    {
        if (!m_run.progress)
            return false;
        return m_final ? m_run.progress->stopWaitingRequested() : m_run.stopping();
    }

private:
    SharedRun &m_run;
    const bool m_final;
};

// Puts the held copies in place and counts each as it ends.
class HeldPlacing : public HeldOutcomes
{
public:
    explicit HeldPlacing(SharedRun &run) : m_run(run) { }

    void placed(qint64 key, const FileStatus &status, bool replacedRunCopy) override
    {
        QString name;
        {
            const std::lock_guard<std::mutex> lock(m_run.heldLock);
            const auto held = m_run.heldNames.find(key);
            if (held == m_run.heldNames.end())
                return;
            name = held->second;
            m_run.heldNames.erase(held);
        }
        if (status.problem == FileProblem::Cancelled) {
            m_run.halted.store(true, std::memory_order_relaxed);
            return;
        }
        if (status.ok()) {
            m_run.tally.recordMade(key);
            if (replacedRunCopy) {
                m_run.tally.recordReplacement(key);
                if (m_run.progress)
                    m_run.progress->earlierCopyReplaced();
            }
        } else {
            m_run.tally.recordFailure(key, name, status);
        }
        if (m_run.progress)
            m_run.progress->copyFinished(status.ok());
    }

    // Waits for the device and puts the held copies in place; `final` at the run's end.
    void placeAll(bool final)
    {
        if (m_run.progress)
            m_run.progress->waitForDeviceStarted(final);
        m_run.lookAtDevice(true);
        WriteOutWatch watch(m_run, final);
        m_run.files.placeHeld(*this, &watch);
        if (m_run.progress && !final)
            m_run.progress->waitForDeviceEnded();
    }

private:
    SharedRun &m_run;
};

// Watches the copy in hand for one copying thread. The file operations may report the bytes in
// any pieces, too few (a clone) or too many (a source that grew); the progress hears exactly the
// source's size per finished copy.
class CopyWatch : public CopyControl
{
public:
    explicit CopyWatch(SharedRun &run) : m_run(run) { }

    // A copy tried again goes on from what its first try reported.
    void startCopy(qint64 index, qint64 reported = 0)
    {
        m_index = index;
        m_reported = reported;
        m_replacedRunCopy = false;
    }
    qint64 reported() const { return m_reported; }
    bool replacedEarlierCopy() const { return m_replacedRunCopy; }

    void bytesWritten(qint64 bytes) override
    {
        report(std::clamp<qint64>(bytes, 0, m_run.sourceBytes - m_reported));
    }

    bool cancelRequested() const override { return m_run.stopping(); }
    void replacedRunCopy() override { m_replacedRunCopy = true; }
    qint64 holdKey() const override { return m_index; }

    void finishCopy() { report(m_run.sourceBytes - m_reported); }

private:
    void report(qint64 bytes)
    {
        if (bytes <= 0)
            return;
        m_reported += bytes;
        if (!m_run.progress)
            return;
        m_run.bytesWritten.fetch_add(bytes);
        m_run.progress->bytesWritten(bytes);
        m_run.lookAtDevice(false);
    }

    SharedRun &m_run;
    qint64 m_index = 0;
    qint64 m_reported = 0;
    bool m_replacedRunCopy = false;
};

// A folder that exists already is no failure: the copy goes into it.
bool folderUsable(const FileStatus &status)
{
    return status.ok() ||
        (status.problem == FileProblem::SystemError && status.systemError == EEXIST);
}

// One copying thread: takes the plan's copies one by one until none is left or the run stops.
class CopyWorker
{
public:
    CopyWorker(SharedRun &run, int number) : m_run(run), m_watch(run), m_number(number)
    {
        const std::lock_guard<std::mutex> lock(m_run.aloneLock);
        ++m_run.copying;
    }
    ~CopyWorker()
    {
        {
            const std::lock_guard<std::mutex> lock(m_run.aloneLock);
            --m_run.copying;
        }
        m_run.aloneWake.notify_all();
    }
    CopyWorker(const CopyWorker &) = delete;
    CopyWorker &operator=(const CopyWorker &) = delete;

    void run()
    {
        PlannedCopy copy;
        bool retried = false;
        while (!m_run.stopping() && m_run.goesOnAlone(m_number)) {
            if (m_run.alone.load() == m_number && !retried) {
                retried = true;
                retryAlone();
                continue;
            }
            bool left = false;
            if (!takeNext(copy, left))
                break;
            if (left)
                continue;
            enter();
            make(copy);
            leave();
        }
    }

private:
    void enter()
    {
        std::unique_lock<std::mutex> lock(m_run.heldLock);
        m_run.heldWake.wait(lock, [this] { return !m_run.placing; });
        ++m_run.inHand;
    }

    // Ends a copy in hand; a full batch of held copies is then put in place.
    // A copy is no longer in hand; a thread that waits to place a batch hears of it. Nobody
    // waits most of the time, and then the copy loop makes no wake-up call.
    void letGo()
    {
        bool placingWaits = false;
        {
            const std::lock_guard<std::mutex> lock(m_run.heldLock);
            --m_run.inHand;
            placingWaits = m_run.placing && m_run.inHand == 0;
        }
        if (placingWaits)
            m_run.heldWake.notify_all();
    }

    void leave()
    {
        letGo();
        if (m_run.files.heldBatchFull())
            placeHeld();
    }

    // Puts the held copies in place once no copy is in hand; another thread doing so already is
    // waited for instead.
    void placeHeld()
    {
        // A stopping run would stop a batch's wait at once and drop its complete copies; the
        // final wait puts them in place instead, as it does the copies of a batch not yet full.
        if (m_run.stopping())
            return;
        {
            std::unique_lock<std::mutex> lock(m_run.heldLock);
            if (m_run.placing) {
                m_run.heldWake.wait(lock, [this] { return !m_run.placing; });
                return;
            }
            m_run.placing = true;
            m_run.heldWake.wait(lock, [this] { return m_run.inHand == 0; });
        }
        HeldPlacing(m_run).placeAll(false);
        {
            const std::lock_guard<std::mutex> lock(m_run.heldLock);
            m_run.placing = false;
        }
        m_run.heldWake.notify_all();
    }

    // Waits until the other thread has let go, then makes the copies that the full disk turned
    // away while two were in flight, in their order.
    void retryAlone()
    {
        std::vector<SharedRun::Retry> retries;
        {
            std::unique_lock<std::mutex> lock(m_run.aloneLock);
            m_run.aloneWake.wait(lock, [this] { return m_run.copying == 1; });
            retries.swap(m_run.retries);
        }
        std::sort(retries.begin(), retries.end(),
                  [](const auto &a, const auto &b) { return a.copy.index < b.copy.index; });
        for (const SharedRun::Retry &retry : retries) {
            if (m_run.stopping())
                return;
            enter();
            make(retry.copy, retry.reported);
            leave();
        }
    }

    void make(const PlannedCopy &copy, qint64 reported = 0)
    {
        const QString relative = copy.hasFolder ? join(copy.folder, copy.fileName) : copy.fileName;
        if (m_run.progress)
            m_run.progress->copyStarted(relative);
        m_watch.startCopy(copy.index, reported);
        FileStatus status = attempt(copy, relative);
        if (status.diskFull() && m_run.files.holdsCopies()) {
            // Held copies take room beside the files they are to replace; put in place, they
            // free that room for this copy.
            placeHeldInHand();
            if (!m_run.stopping()) {
                m_watch.startCopy(copy.index, m_watch.reported());
                status = attempt(copy, relative);
            }
        }
        if (status.problem == FileProblem::Cancelled) {
            m_run.halted.store(true, std::memory_order_relaxed);
            return;
        }
        if (status.diskFull() && deferred(copy))
            return;
        m_watch.finishCopy();
        if (status.problem == FileProblem::Held) {
            const std::lock_guard<std::mutex> lock(m_run.heldLock);
            m_run.heldNames.emplace(copy.index, relative);
            return; // counted when it is put in place
        }
        if (status.ok()) {
            m_run.tally.recordMade(copy.index);
            if (m_watch.replacedEarlierCopy()) {
                m_run.tally.recordReplacement(copy.index);
                if (m_run.progress)
                    m_run.progress->earlierCopyReplaced();
            }
        } else {
            m_run.tally.recordFailure(copy.index, relative, status);
        }
        if (m_run.progress)
            m_run.progress->copyFinished(status.ok());
    }

    // As placeHeld(), by a thread with a copy in hand, which is left out of the wait for the
    // copies in hand.
    void placeHeldInHand()
    {
        letGo();
        placeHeld();
        const std::lock_guard<std::mutex> lock(m_run.heldLock);
        ++m_run.inHand;
    }

    FileStatus attempt(const PlannedCopy &copy, const QString &relative)
    {
        // Names come from the user and from list files; a ".." among them would lead a copy out of
        // the output folder, so such a copy fails before anything is made.
        if (hasParentComponent(relative))
            return FileStatus::of(FileProblem::OutsideOutputFolder);
        const QString &outputFolder = m_run.request.outputFolder;
        FileStatus folderStatus;
        if (copy.hasFolder)
            folderStatus = m_run.files.makeFolder(join(outputFolder, copy.folder));
        const FileStatus status =
            m_run.files.copyFile(m_run.request.sourcePath, join(outputFolder, relative), &m_watch);
        // A copy into a folder that could not be made fails for the folder's reason, which
        // says more than "no such folder".
        if (!status.ok() && status.problem != FileProblem::Cancelled && !folderUsable(folderStatus))
            return folderStatus;
        return status;
    }

    // Takes the next copy; false when none is left. A copy taken while the other thread goes on
    // alone, or when the disk has no room for it beside the other thread's copy in hand, is left
    // (`left`) for the thread that goes on alone, which makes it after that copy in hand and
    // before any later one. The copies are taken and the room looked at under one lock, in the
    // copies' order, so that each copy made beside another found room for both.
    bool takeNext(PlannedCopy &copy, bool &left)
    {
        const std::lock_guard<std::mutex> lock(m_run.aloneLock);
        left = false;
        if (!m_run.plan.take(copy))
            return false;
        const int single = m_run.alone.load();
        if (single == m_number || m_run.copying < 2)
            return true;
        if (single < 0) {
            if (m_run.files.hasRoomFor(2, m_run.sourceBytes))
                return true;
            m_run.alone.store(m_number);
        }
        m_run.retries.push_back({copy, 0});
        left = true;
        return true;
    }

    // A copy that met a full disk while another thread copied is kept to be tried again alone.
    bool deferred(const PlannedCopy &copy)
    {
        const std::lock_guard<std::mutex> lock(m_run.aloneLock);
        int single = m_run.alone.load();
        if (single < 0 && m_run.copying < 2)
            return false; // nobody copied beside it: the disk is full for this copy alone
        if (single < 0)
            m_run.alone.compare_exchange_strong(single, m_number);
        else if (single == m_number && m_run.copying < 2)
            return false; // tried alone already
        m_run.retries.push_back({copy, m_watch.reported()});
        return true;
    }

    SharedRun &m_run;
    CopyWatch m_watch;
    const int m_number;
};

// The copies are independent of each other, and the file operations keep each one whole, so a
// second thread may take them as they come; a copy's own folder is made by the thread that
// makes the copy, just before it.
void makeCopies(SharedRun &run, int threads)
{
    // The file operations tell every failure by their FileStatus and throw nothing; the one
    // failure caught here is the system's refusal of another thread.
    std::thread helper;
    if (threads > 1) {
        try {
            helper = std::thread([&run] { CopyWorker(run, 1).run(); });
        } catch (const std::system_error &) {
            // No thread to be had: one makes all the copies, as it would without parallel copies.
        }
    }
    CopyWorker(run, 0).run();
    if (helper.joinable())
        helper.join();
}

// After a write-out that failed: asks the file operations of each copy made whether it reached the
// device, and counts those that did not as failed. False when the user stopped the asking.
bool findCopiesNotOnDevice(const CopyRequest &request, FileOperations &files, CopyTally &tally,
                           CopyProgress *progress)
{
    CopyPlan replay(request);
    PlannedCopy copy;
    while (replay.take(copy)) {
        if (progress && progress->stopWaitingRequested())
            return false;
        if (!tally.wasMade(copy.index))
            continue;
        const QString relative = copy.hasFolder ? join(copy.folder, copy.fileName) : copy.fileName;
        const FileStatus status = files.confirmOnDevice(join(request.outputFolder, relative));
        if (!status.ok())
            tally.recordNotOnDevice(copy.index, relative, status);
    }
    return true;
}

// Watches the check: the final wait's stop ends it, between two reads.
class CheckWatch : public CheckControl
{
public:
    explicit CheckWatch(CopyProgress *progress) : m_progress(progress) { }

    void bytesChecked(qint64 bytes) override
    {
        if (m_progress && bytes > 0)
            m_progress->bytesChecked(bytes);
    }
    bool stopRequested() const override { return m_progress && m_progress->stopWaitingRequested(); }

private:
    CopyProgress *m_progress;
};

// Reads each copy made back from the device, in the run's order, and counts those that the device
// did not keep as failed.
void checkCopies(const CopyRequest &request, FileOperations &files, CopyTally &tally,
                 qint64 sourceBytes, CopyProgress *progress, CopyOutcome &outcome)
{
    outcome.checkRan = true;
    const qint64 copies = tally.made();
    if (progress)
        progress->checkStarted(copies, copies * sourceBytes);
    CheckWatch watch(progress);
    qint64 bad = 0;
    CopyPlan replay(request);
    PlannedCopy copy;
    while (replay.take(copy)) {
        if (!tally.wasMade(copy.index))
            continue;
        if (watch.stopRequested()) {
            outcome.checkStopped = true;
            break;
        }
        const QString relative = copy.hasFolder ? join(copy.folder, copy.fileName) : copy.fileName;
        const FileStatus status =
            files.checkCopy(copy.index, join(request.outputFolder, relative), &watch);
        if (status.problem == FileProblem::Cancelled) {
            outcome.checkStopped = true;
            break;
        }
        if (status.ok()) {
            ++outcome.checked;
        } else {
            ++bad;
            tally.recordNotOnDevice(copy.index, relative, status);
        }
        if (progress)
            progress->copyChecked(status.ok());
    }
    // Not one copy came back as it was written: the medium, not a copy, is at fault.
    outcome.mediumFaulty = !outcome.checkStopped && bad > 0 && outcome.checked == 0;
}

} // namespace

CopyOutcome runCopies(const CopyRequest &request, FileOperations &files, CopyProgress *progress)
{
    CopyPlan plan(request);
    CopyOutcome outcome;
    outcome.planned = plan.size();
    outcome.unendedLine = plan.unendedLine();
    if (request.outputFolder.isEmpty()) {
        // Joined to an empty folder, every name would lead to the root of the file system.
        outcome.noOutputFolder = true;
        return outcome;
    }

    const qint64 sourceBytes =
        qMax<qint64>(files.beginRun(request.sourcePath, request.outputFolder), 0);
    const auto endRun = qScopeGuard([&files] { files.endRun(); });
    if (progress) {
        progress->runStarted(plan.size(), sourceBytes);
        if (files.checksCopies())
            progress->checkAhead();
    }

    CopyTally tally;
    SharedRun run {request, files, progress, plan, tally, sourceBytes, {}, {}, {}, {}};
    run.clock.start();
    // Two threads win on small copies, where system calls cost more than the data. Large copies
    // are bound by the disk's writeback, and two at once only double the dirty data that the
    // kernel then throttles.
    const bool parallel =
        files.allowsParallelCopies() && plan.size() > 1 && sourceBytes <= kLargestParallelSource;
    makeCopies(run, parallel ? 2 : 1);
    // Copies held to replace files are complete: they are put in place even after a cancel, as
    // part of the final wait, which the user may still stop.
    const bool held = files.holdsCopies();
    if (held)
        HeldPlacing(run).placeAll(true);

    outcome.made = tally.made();
    // A copy in the page cache is not yet on the device: a medium pulled out now would lose it.
    // A stopped run waits too, for the copies it counts as written.
    if (outcome.made > 0) {
        if (progress && !held)
            progress->waitForDeviceStarted(true);
        run.lookAtDevice(true);
        WriteOutWatch watch(run, true);
        outcome.writeOut = files.writeOut(&watch);
        if (!outcome.writeOut.ok() && outcome.writeOut.problem != FileProblem::Cancelled &&
            findCopiesNotOnDevice(request, files, tally, progress)) {
            // Each copy was asked on its own; a second write-out tells whether the device now
            // holds what the run counts as written.
            outcome.writeOut = files.writeOut(&watch);
        }
        // A stick may say it has written what it never kept: only reading back tells.
        if (outcome.writeOut.ok() && files.checksCopies() && tally.made() > 0)
            checkCopies(request, files, tally, sourceBytes, progress, outcome);
        outcome.made = tally.made();
    }
    outcome.failed = tally.failed();
    outcome.failures = tally.failures();
    findNamesFellTogether(request, tally, outcome);
    return outcome;
}
