#include "engine/CopyRun.h"
#include "tests/support/CopyRequests.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QWaitCondition>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <limits>
#include <map>
#include <thread>

using Failing = QHash<QString, FileStatus>; // target → why its copy fails

Q_DECLARE_METATYPE(CopyRequest)
Q_DECLARE_METATYPE(FileStatus)
Q_DECLARE_METATYPE(Failing)
Q_DECLARE_METATYPE(CopyOutcome)

namespace {

// What a host and a progress heard, in one order: on one thread, the exact course of a run.
class Timeline
{
public:
    void add(const QString &event)
    {
        const QMutexLocker locker(&m_lock);
        m_events << event;
    }
    QStringList events() const
    {
        const QMutexLocker locker(&m_lock);
        return m_events;
    }

private:
    mutable QMutex m_lock;
    QStringList m_events;
};

void note(Timeline *timeline, const QString &event)
{
    if (timeline)
        timeline->add(event);
}

// A target as the messages name it, relative to the output folder.
QString relativeName(const QString &target)
{
    const QString folder = QStringLiteral("/out/");
    return target.startsWith(folder) ? target.mid(folder.size()) : target;
}

// Records every host operation; folders and copies named in `failing` fail, each copy reports the
// source's size in `pieces`. Copies to the targets in `holding` replace a file and are held until
// placeHeld(), which puts them in place in the order of their keys; `heldBatch` of them make a
// full batch. Thread-safe, so that it can stand for file operations that allow parallel copies.
class RecordingHost : public FileOperations
{
public:
    explicit RecordingHost(bool parallel = false) : m_parallel(parallel) { }

    FileStatus makeFolder(const QString &path) override
    {
        record("mkdir " + path);
        return existingFolders.contains(path) ? FileStatus::fromErrno(EEXIST)
                                              : failing.value("mkdir " + path);
    }
    FileStatus copyFile(const QString &source, const QString &target, CopyControl *control) override
    {
        record("copy " + source + " > " + target);
        m_inFlight.fetchAndAddRelaxed(1);
        const auto landed = qScopeGuard([this] { m_inFlight.fetchAndAddRelaxed(-1); });
        const qint64 key = control ? control->holdKey() : -1;
        const auto ended = qScopeGuard([this, key] { endPair(key); });
        if (key >= 0 && key % 2 == 0 && key + 1 < reversePairsBelow)
            awaitPair(key + 1);
        if (target == lingering)
            m_placingBegun.tryAcquire(1, lingerMs);
        if (!control)
            m_withoutControl.storeRelaxed(1);
        else
            for (const qint64 piece : pieces)
                control->bytesWritten(piece);
        // The held copies take the room that this copy needs until they are put in place.
        if (fullWhileHeld.contains(target) && holdsCopies())
            return FileStatus::fromErrno(ENOSPC);
        const FileStatus status = failing.value(target);
        if (status.ok() && control && holding.contains(target) && control->holdKey() >= 0) {
            const QMutexLocker locker(&m_lock);
            m_held.emplace(control->holdKey(), target);
            m_heldKeys.insert(target, control->holdKey());
            return FileStatus::of(FileProblem::Held);
        }
        if (status.ok() && control && madeUnderFoldedName(target))
            control->replacedRunCopy();
        return status;
    }
    qint64 beginRun(const QString &source, const QString &) override
    {
        record("begin " + source);
        return sourceBytes;
    }
    void endRun() override { record("end"); }
    bool allowsParallelCopies() const override { return m_parallel; }
    FileStatus writeOut(WriteOutControl *control) override
    {
        ++writeOuts;
        note(timeline, "write out");
        if (control)
            control->stillWaiting();
        stopHeard = control && control->stopRequested();
        return writeOutResults.isEmpty() ? writeOutResult : writeOutResults.takeFirst();
    }
    qint64 deviceBytesWritten() override { return deviceWritten; }
    bool heldBatchFull() const override
    {
        const QMutexLocker locker(&m_lock);
        return qsizetype(m_held.size()) >= heldBatch;
    }
    bool holdsCopies() const override
    {
        const QMutexLocker locker(&m_lock);
        return !m_held.empty();
    }
    // A stopped wait puts none in place ("drop"); else each copy is put in place ("place") or
    // fails for its reason in `placeFailing`.
    void placeHeld(HeldOutcomes &outcomes, WriteOutControl *control) override
    {
        std::map<qint64, QString> batch;
        {
            const QMutexLocker locker(&m_lock);
            ++m_placeCalls;
            batch.swap(m_held);
        }
        // No copy may be in hand while the held ones are put in place; a copying thread that
        // went on would be caught in the pause. Only then does a lingering copy hear of it.
        noteInFlight();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        noteInFlight();
        m_placingBegun.release();
        if (control)
            control->stillWaiting();
        const bool stopped = control && control->stopRequested();
        for (const auto &[key, target] : batch) {
            record((stopped ? "drop " : "place ") + target);
            note(timeline, (stopped ? "drop " : "place ") + relativeName(target));
            outcomes.placed(
                key, stopped ? FileStatus::of(FileProblem::Cancelled) : placeFailing.value(target),
                false);
        }
    }
    FileStatus confirmOnDevice(const QString &target) override
    {
        confirmed << relativeName(target);
        return notOnDevice.value(target);
    }
    bool checksCopies() const override { return checks; }
    // Reads the source's size back, unless the control stops the check first; a copy whose
    // result is Cancelled stands for a stop heard in the middle of it.
    FileStatus checkCopy(qint64 key, const QString &target, CheckControl *control) override
    {
        checkedNames << relativeName(target);
        checkedKeys << key;
        const FileStatus status = badOnDevice.value(target);
        if (control) {
            if (control->stopRequested())
                return FileStatus::of(FileProblem::Cancelled);
            if (status.problem != FileProblem::Cancelled)
                control->bytesChecked(sourceBytes);
        }
        return status;
    }
    void showMessage(const QString &text) { messages << text; }
    // The run as the window makes it: the copies, then the closing message.
    void run(const CopyRequest &request)
    {
        showMessage(closingMessage(request, runCopies(request, *this)));
    }

    QStringList log() const
    {
        const QMutexLocker locker(&m_lock);
        return m_log;
    }
    bool copiedWithoutControl() const { return m_withoutControl.loadRelaxed(); }
    int placeCalls() const
    {
        const QMutexLocker locker(&m_lock);
        return m_placeCalls;
    }
    int inFlightWhilePlacing() const { return m_inFlightWhilePlacing.loadRelaxed(); }
    // The key each held copy came with, by its target.
    QHash<QString, qint64> heldKeys() const
    {
        const QMutexLocker locker(&m_lock);
        return m_heldKeys;
    }

    QStringList messages;
    Failing failing; // a folder's key is "mkdir " and its path
    QSet<QString> existingFolders;
    qint64 sourceBytes = 0;
    QList<qint64> pieces;
    int writeOuts = 0;
    FileStatus writeOutResult;
    QList<FileStatus> writeOutResults; // the first write-outs' results, before writeOutResult
    bool stopHeard = false;
    qint64 deviceWritten = -1;
    // Names that differ only in case or composition are one file, as on most sticks.
    bool foldsNames = false;
    QSet<QString> holding;
    qsizetype heldBatch = std::numeric_limits<qsizetype>::max();
    Failing placeFailing;
    QSet<QString> fullWhileHeld;
    Failing notOnDevice; // what confirmOnDevice says of a target; the others are on the device
    QStringList confirmed;
    bool checks = false; // the copies are read back from the device
    Failing badOnDevice; // what checkCopy says of a target; the others read back as written
    QStringList checkedNames;
    QList<qint64> checkedKeys;
    Timeline *timeline = nullptr;
    // On two threads, the copy at each even place below this one ends only after the copy at
    // the next place: a pair's later copy is made first.
    qint64 reversePairsBelow = 0;
    // The copy to this target stays in hand until held copies are being put in place, or for
    // lingerMs.
    QString lingering;
    int lingerMs = 0;

private:
    void record(const QString &entry)
    {
        const QMutexLocker locker(&m_lock);
        m_log << entry;
    }

    void awaitPair(qint64 key)
    {
        QMutexLocker locker(&m_pairLock);
        const QDeadlineTimer patience(30000);
        while (!m_pairsEnded.contains(key) && m_pairEnded.wait(&m_pairLock, patience)) { }
    }
    void endPair(qint64 key)
    {
        const QMutexLocker locker(&m_pairLock);
        m_pairsEnded.insert(key);
        m_pairEnded.wakeAll();
    }

    void noteInFlight()
    {
        const int inFlight = m_inFlight.loadRelaxed();
        if (inFlight > m_inFlightWhilePlacing.loadRelaxed())
            m_inFlightWhilePlacing.storeRelaxed(inFlight);
    }

    // Whether a copy made earlier in the run stands under a name that this one takes for its own.
    bool madeUnderFoldedName(const QString &target)
    {
        const QString key =
            foldsNames ? target.normalized(QString::NormalizationForm_C).toLower() : target;
        const QMutexLocker locker(&m_lock);
        if (m_made.contains(key))
            return true;
        m_made.insert(key);
        return false;
    }

    const bool m_parallel;
    mutable QMutex m_lock;
    QStringList m_log;
    QAtomicInt m_withoutControl;
    QSet<QString> m_made;
    std::map<qint64, QString> m_held;
    QHash<QString, qint64> m_heldKeys;
    int m_placeCalls = 0;
    QAtomicInt m_inFlight;
    QAtomicInt m_inFlightWhilePlacing;
    QSemaphore m_placingBegun;
    QMutex m_pairLock;
    QWaitCondition m_pairEnded;
    QSet<qint64> m_pairsEnded;
};

// Hears a run as the progress window would, and stops it once `stopAfterCopies` copies have
// ended, `stopAtByte` bytes have been written, or, with `cancelInBatchWait`, a batch's wait for
// the device has begun.
class RecordingProgress : public CopyProgress
{
public:
    void runStarted(qint64 plannedCopies, qint64 sourceBytes) override
    {
        const QMutexLocker locker(&m_lock);
        starts << QString("%1 × %2").arg(plannedCopies).arg(sourceBytes);
    }
    void copyStarted(const QString &name) override
    {
        const QMutexLocker locker(&m_lock);
        inHand << name;
        note(timeline, "copy " + name);
    }
    void bytesWritten(qint64 bytes) override
    {
        const QMutexLocker locker(&m_lock);
        if (bytes <= 0)
            nonPositiveReports++;
        this->bytes += bytes;
    }
    void copyFinished(bool made) override
    {
        const QMutexLocker locker(&m_lock);
        ++(made ? this->made : failed);
        note(timeline, made ? "made" : "failed");
    }
    void earlierCopyReplaced() override
    {
        const QMutexLocker locker(&m_lock);
        ++replaced;
    }
    bool cancelRequested() const override
    {
        const QMutexLocker locker(&m_lock);
        return m_cancelled || made + failed >= stopAfterCopies || bytes >= stopAtByte;
    }
    void bytesOnDevice(qint64 bytes) override
    {
        const QMutexLocker locker(&m_lock);
        onDevice << bytes;
        if (bytes < 0 || bytes > this->bytes)
            ++onDeviceBeyondWritten;
    }
    void waitForDeviceStarted(bool final) override
    {
        const QMutexLocker locker(&m_lock);
        if (m_inBatchWait || finalWaits > 0)
            ++waitsOutOfTurn;
        if (final) {
            ++finalWaits;
        } else {
            ++batchWaits;
            m_inBatchWait = true;
            m_cancelled = m_cancelled || cancelInBatchWait;
        }
        note(timeline, final ? "final wait" : "wait");
    }
    void waitForDeviceEnded() override
    {
        const QMutexLocker locker(&m_lock);
        if (!m_inBatchWait)
            ++waitsOutOfTurn;
        m_inBatchWait = false;
        ++batchEnds;
        note(timeline, "waited");
    }
    bool stopWaitingRequested() const override
    {
        const QMutexLocker locker(&m_lock);
        return stopWaiting || checkedGood + checkedBad >= stopAfterChecks;
    }
    void checkStarted(qint64 copies, qint64 bytes) override
    {
        const QMutexLocker locker(&m_lock);
        checkStarts << QString("%1 × %2").arg(copies).arg(bytes);
        if (finalWaits == 0)
            ++waitsOutOfTurn;
    }
    void bytesChecked(qint64 bytes) override
    {
        const QMutexLocker locker(&m_lock);
        this->checkedBytes += bytes;
    }
    void copyChecked(bool good) override
    {
        const QMutexLocker locker(&m_lock);
        ++(good ? checkedGood : checkedBad);
    }

    qint64 stopAfterCopies = std::numeric_limits<qint64>::max();
    qint64 stopAtByte = std::numeric_limits<qint64>::max();
    bool cancelInBatchWait = false;
    QStringList starts;
    QStringList inHand;
    qint64 bytes = 0;
    qint64 made = 0;
    qint64 replaced = 0;
    qint64 failed = 0;
    int nonPositiveReports = 0;
    QList<qint64> onDevice;
    int onDeviceBeyondWritten = 0; // heard as on the device before the run had written it
    int finalWaits = 0;
    int batchWaits = 0;
    int batchEnds = 0;
    // A wait that began inside another, a batch's wait begun after the final one, or an end
    // without its beginning.
    int waitsOutOfTurn = 0;
    bool stopWaiting = false;
    qint64 stopAfterChecks = std::numeric_limits<qint64>::max(); // the check stops after these
    QStringList checkStarts;
    qint64 checkedBytes = 0;
    qint64 checkedGood = 0;
    qint64 checkedBad = 0;
    Timeline *timeline = nullptr;

private:
    mutable QMutex m_lock;
    bool m_cancelled = false;
    bool m_inBatchWait = false;
};

// Copies in pieces of 100 bytes and, like the real file operations, abandons the copy in hand
// when a cancel is asked for between two pieces.
class PiecewiseFiles : public FileOperations
{
public:
    FileStatus makeFolder(const QString &) override { return FileStatus(); }
    FileStatus copyFile(const QString &, const QString &target, CopyControl *control) override
    {
        for (qint64 written = 0; written < kSourceBytes; written += 100) {
            control->bytesWritten(100);
            if (control->cancelRequested()) {
                log << "abandoned " + target;
                return FileStatus::of(FileProblem::Cancelled);
            }
        }
        log << "made " + target;
        return FileStatus();
    }
    qint64 beginRun(const QString &, const QString &) override { return kSourceBytes; }

    static constexpr qint64 kSourceBytes = 1000;
    QStringList log;
};

const QString kSuccess = QStringLiteral("Файлы записаны в ");
const QString kError = QStringLiteral("Ошибка. Файлы не записаны");
const QString kFailedHeader = QStringLiteral("Не записаны:");

QString unended(const QString &line)
{
    return QStringLiteral(
               "Последняя строка «\u2068%1\u2069» пропущена: она не завершена нажатием Enter")
        .arg(line);
}

using CopyRequests::list;
using CopyRequests::numbered;

QStringList copies(const QStringList &targets)
{
    QStringList log;
    for (const QString &target : targets)
        log << (target.startsWith("mkdir ") ? target : "copy /src/page.htm > " + target);
    return log;
}

// The host operations between "begin" and "end".
QStringList operationsOf(const RecordingHost &host)
{
    const QStringList log = host.log();
    if (log.size() < 2 || !log.first().startsWith("begin ") || log.last() != "end")
        return {"<no begin and end>"};
    return log.mid(1, log.size() - 2);
}

FileStatus systemError(int error)
{
    return FileStatus::fromErrno(error);
}

} // namespace

class TestCopyRun : public QObject
{
    Q_OBJECT

private slots:
    void copyNumberText_data();
    void copyNumberText();
    void operations_data();
    void operations();
    void closingMessage_data();
    void closingMessage();
    void messageTexts_data();
    void messageTexts();
    void outputFolderIsolated_data();
    void outputFolderIsolated();
    void namesFellTogether_data();
    void namesFellTogether();
    void groupedNumbers_data();
    void groupedNumbers();
    void failureReasons_data();
    void failureReasons();
    void reasonsInRussian_data();
    void reasonsInRussian();
    void unknownErrorNamedInRussianFirst();
    void trailingSeparatorKeptInMessage();
    void emptyExtensionDropsTheDot();
    void numbersBeyond32Bits();
    void noOutputFolder();
    void stoppedBetweenCopies_data();
    void stoppedBetweenCopies();
    void cancelInTheMiddleOfACopy();
    void bytesAddUp_data();
    void bytesAddUp();
    void writeOutEndsTheRun_data();
    void writeOutEndsTheRun();
    void parallelRunKeepsFailuresInOrder();
    void largeSourceCopiedOnOneThread();
    void fullDiskTriedAgainAlone_data();
    void fullDiskTriedAgainAlone();
    void nearlyFullDiskMakesTheFirstCopies();
    void heldReplacements_data();
    void heldReplacements();
    void noCopyInHandWhilePlacing();
    void heldCopiesWhenStopped_data();
    void heldCopiesWhenStopped();
    void fullDiskWhileHeld_data();
    void fullDiskWhileHeld();
    void failedWriteOut_data();
    void failedWriteOut();
    void readBack_data();
    void readBack();
    void madeRanges_data();
    void madeRanges();
};

void TestCopyRun::copyNumberText_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("plain") << qint64(10) << "10";
    QTest::newRow("no sign") << qint64(-7) << "7";
    QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << "9223372036854775808";
}

void TestCopyRun::copyNumberText()
{
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(copyNumber(n), text);
}

void TestCopyRun::operations_data()
{
    QTest::addColumn<CopyRequest>("request");
    QTest::addColumn<QStringList>("expected"); // between "begin" and "end"

    QTest::newRow("flat, unpadded numbers")
        << numbered(CopyMode::NumberedFlat, "ds", 9, "ty", 3)
        << copies({"/out/ds9ty.htm", "/out/ds10ty.htm", "/out/ds11ty.htm"});
    QTest::newRow("flat, empty prefix and suffix, start 0")
        << numbered(CopyMode::NumberedFlat, "", 0, "", 2, "txt")
        << QStringList {"copy /src/page.txt > /out/0.txt", "copy /src/page.txt > /out/1.txt"};
    QTest::newRow("folders: folder before its copy")
        << numbered(CopyMode::NumberedFolders, "a", 5, "b", 2)
        << copies({"mkdir /out/a5b", "/out/a5b/a5b.htm", "mkdir /out/a6b", "/out/a6b/a6b.htm"});
    QTest::newRow("keep name starts at 1 whatever the start box holds")
        << numbered(CopyMode::NumberedFoldersKeepName, "x", 40, "", 2)
        << copies({"mkdir /out/x1", "/out/x1/page.htm", "mkdir /out/x2", "/out/x2/page.htm"});
    QTest::newRow("count 0") << numbered(CopyMode::NumberedFolders, "a", 1, "", 0) << QStringList();
    QTest::newRow("negative count")
        << numbered(CopyMode::NumberedFlat, "a", 1, "", -4) << QStringList();
    QTest::newRow("prefix leading out of the folder")
        << numbered(CopyMode::NumberedFolders, "../a", 1, "", 1) << QStringList();

    QTest::newRow("list flat, empty names passed over")
        << list(CopyMode::ListFlat, "\r\na.txt\r\n\r\nb.txt\r\nunfinished")
        << copies({"/out/a.txt", "/out/b.txt"});
    QTest::newRow("list flat, subfolder name, no folder made")
        << list(CopyMode::ListFlat, "\r\nsub/a.txt\r\n") << copies({"/out/sub/a.txt"});
    QTest::newRow("list folders") << list(CopyMode::ListFolders,
                                          "\r\nsong.mp3\r\na.b.c\r\nreadme\r\n.hidden\r\n")
                                  << copies({"mkdir /out/song", "/out/song/song.mp3",
                                             "mkdir /out/a", "/out/a/a.b.c", "mkdir /out/readme",
                                             "/out/readme/readme", "mkdir /out/", "/out//.hidden"});
    QTest::newRow("list folders, shared folder")
        << list(CopyMode::ListFolders, "\r\na.txt\r\na.doc\r\n")
        << copies({"mkdir /out/a", "/out/a/a.txt", "mkdir /out/a", "/out/a/a.doc"});
    QTest::newRow("list, the same name twice") << list(CopyMode::ListFlat, "\r\na.txt\r\na.txt\r\n")
                                               << copies({"/out/a.txt", "/out/a.txt"});
    QTest::newRow("parent components make nothing")
        << list(CopyMode::ListFolders, "\r\n../x.txt\r\n..\r\nsub/../../y\r\nok.txt\r\n")
        << copies({"mkdir /out/ok", "/out/ok/ok.txt"});
    QTest::newRow("dots that are not a parent are names")
        << list(CopyMode::ListFlat, "\r\n...\r\n..a\r\n") << copies({"/out/...", "/out/..a"});
    QTest::newRow("a line break without its CR is part of the name")
        << list(CopyMode::ListFlat, "\r\na\nb\r\nc\r\r\n") << copies({"/out/a\nb", "/out/c\r"});
    QTest::newRow("empty list") << list(CopyMode::ListFlat, "") << QStringList();
}

// On one thread the operations come exactly in order. On two, every copy is made once, and a
// copy's folder is made before it by the same thread, so it is logged before the copy.
void TestCopyRun::operations()
{
    QFETCH(CopyRequest, request);
    QFETCH(QStringList, expected);

    RecordingHost host;
    host.run(request);
    QCOMPARE(operationsOf(host), expected);
    QCOMPARE(host.messages.size(), 1);
    QVERIFY(!host.copiedWithoutControl());

    RecordingHost parallel(true);
    parallel.run(request);
    QStringList operations = operationsOf(parallel);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (!expected[i].startsWith("mkdir "))
            continue;
        const QString copy = expected.value(i + 1);
        // The copy's own folder shows somewhere before the copy.
        const qsizetype copyAt = operations.indexOf(copy);
        QVERIFY2(copyAt > 0 && operations.mid(0, copyAt).contains(expected[i]), qPrintable(copy));
    }
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    operations.sort();
    QCOMPARE(operations, sortedExpected);
    QCOMPARE(parallel.messages, host.messages);
}

void TestCopyRun::closingMessage_data()
{
    QTest::addColumn<CopyRequest>("request");
    QTest::addColumn<Failing>("failing");
    QTest::addColumn<QStringList>("lines");

    const CopyRequest three = numbered(CopyMode::NumberedFlat, "", 1, "", 3);
    const CopyRequest forty = numbered(CopyMode::NumberedFlat, "", 1, "", 40);
    QTest::newRow("all made: the old text")
        << three << Failing() << QStringList {kSuccess + "\u2068/out\u2069"};
    QTest::newRow("count 0") << numbered(CopyMode::NumberedFlat, "", 1, "", 0) << Failing()
                             << QStringList {kError};
    QTest::newRow("negative count")
        << numbered(CopyMode::NumberedFlat, "", 1, "", -3) << Failing() << QStringList {kError};
    QTest::newRow("empty list") << list(CopyMode::ListFlat, "") << Failing()
                                << QStringList {kError};
    QTest::newRow("only a break") << list(CopyMode::ListFlat, "\r\n") << Failing()
                                  << QStringList {kError};
    QTest::newRow("trailing empty lines do not count")
        << list(CopyMode::ListFlat, "\r\na.txt\r\n\r\n\r\n") << Failing()
        << QStringList {kSuccess + "\u2068/out\u2069"};

    // A list file from a text editor, or a typed list, whose last name was not ended.
    QTest::newRow("last line unended, the rest made")
        << list(CopyMode::ListFlat, "\r\nа.txt\r\nб.txt\r\nв.txt") << Failing()
        << QStringList {kSuccess + "\u2068/out\u2069", unended("в.txt")};
    QTest::newRow("only name unended") << list(CopyMode::ListFolders, "\r\na.txt") << Failing()
                                       << QStringList {kError, unended("a.txt")};
    QTest::newRow("no line break at all")
        << list(CopyMode::ListFlat, "a.txt") << Failing() << QStringList {kError, unended("a.txt")};
    QTest::newRow("unended line after a failure")
        << list(CopyMode::ListFlat, "\r\na\r\nb\r\nc") << Failing {{"/out/b", systemError(EACCES)}}
        << QStringList {"Ошибка. Записано 1 из 2 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u2068b\u2069»: нет доступа", unended("c")};

    // A name that the file system refuses, in the middle of a list.
    QTest::newRow("missing folder in the middle")
        << list(CopyMode::ListFlat, "\r\nАня.txt\r\nБоря/Петров\r\nВера.txt\r\n")
        << Failing {{"/out/Боря/Петров", systemError(ENOENT)}}
        << QStringList {"Ошибка. Записано 2 из 3 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u2068Боря/Петров\u2069»: нет такой папки"};
    const QString longName = QString(300, u'я') + ".txt";
    QTest::newRow("name too long in the middle")
        << list(CopyMode::ListFlat, "\r\na\r\n" + longName + "\r\nb\r\n")
        << Failing {{"/out/" + longName, systemError(ENAMETOOLONG)}}
        << QStringList {"Ошибка. Записано 2 из 3 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u2068" + QString(30, u'я') + "…" + QString(25, u'я') +
                            ".txt\u2069»: слишком длинное имя"};
    // A name cannot turn the text around it: its direction controls show as U+FFFD, and it
    // stands isolated, so that an override in it does not reverse the reason after it.
    QTest::newRow("a right-to-left override in a name")
        << list(CopyMode::ListFlat, "\r\na.txt\r\nevil\u202Etxt.exe\r\n")
        << Failing {{"/out/evil\u202Etxt.exe", systemError(EISDIR)}}
        << QStringList {"Ошибка. Записано 1 из 2 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u2068evil\uFFFDtxt.exe\u2069»: на месте копии стоит папка"};
    QTest::newRow("a name that closes the isolate itself")
        << list(CopyMode::ListFlat, "\r\na\u2069\u202Eb\r\nc\r\n")
        << Failing {{"/out/a\u2069\u202Eb", systemError(EACCES)}}
        << QStringList {"Ошибка. Записано 1 из 2 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u2068a\uFFFD\uFFFDb\u2069»: нет доступа"};
    QTest::newRow("a name leading out of the folder")
        << list(CopyMode::ListFlat, "\r\na.txt\r\n../b.txt\r\n") << Failing()
        << QStringList {"Ошибка. Записано 1 из 2 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u2068../b.txt\u2069»: имя ведёт за пределы выходной папки"};

    // Every copy fails: the old error text and the first failure; nothing claims a copy.
    Failing readOnly;
    for (int n = 1; n <= 3; ++n)
        readOnly.insert(QString("/out/%1.htm").arg(n), systemError(EROFS));
    QTest::newRow("every copy fails")
        << three << readOnly << QStringList {kError, "«\u20681.htm\u2069»: диск только для чтения"};
    QTest::newRow("the last of 40 fails")
        << forty << Failing {{"/out/40.htm", systemError(ENOSPC)}}
        << QStringList {"Ошибка. Записано 39 из 40 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u206840.htm\u2069»: нет места на диске"};
    QTest::newRow("earlier ones fail, the last is made")
        << three
        << Failing {{"/out/1.htm", FileStatus::of(FileProblem::TargetIsSource)},
                    {"/out/2.htm", systemError(EISDIR)}}
        << QStringList {"Ошибка. Записано 1 из 3 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u20681.htm\u2069»: это сам файл-оригинал",
                        "«\u20682.htm\u2069»: на месте копии стоит папка"};
    Failing eight;
    for (int n = 2; n <= 9; ++n)
        eight.insert(QString("/out/%1.htm").arg(n), systemError(n % 2 ? EACCES : EDQUOT));
    QTest::newRow("five failures named, the rest counted")
        << numbered(CopyMode::NumberedFlat, "", 1, "", 12) << eight
        << QStringList {"Ошибка. Записано 4 из 12 копий в \u2068/out\u2069",
                        kFailedHeader,
                        "«\u20682.htm\u2069»: превышена квота диска",
                        "«\u20683.htm\u2069»: нет доступа",
                        "«\u20684.htm\u2069»: превышена квота диска",
                        "«\u20685.htm\u2069»: нет доступа",
                        "«\u20686.htm\u2069»: превышена квота диска",
                        "и ещё 3 копии"};
    QTest::newRow("folder mode: the folder's reason")
        << numbered(CopyMode::NumberedFolders, "a", 1, "", 2)
        << Failing {{"mkdir /out/a2", systemError(EROFS)}, {"/out/a2/a2.htm", systemError(ENOENT)}}
        << QStringList {"Ошибка. Записано 1 из 2 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u2068a2/a2.htm\u2069»: диск только для чтения"};
}

void TestCopyRun::closingMessage()
{
    QFETCH(CopyRequest, request);
    QFETCH(Failing, failing);
    QFETCH(QStringList, lines);

    RecordingHost host;
    host.failing = failing;
    RecordingProgress progress;
    const CopyOutcome outcome = runCopies(request, host, &progress);
    host.showMessage(::closingMessage(request, outcome));
    QCOMPARE(host.messages.size(), 1);
    QCOMPARE(host.messages.first().split(u'\n'), lines);

    // The progress counted the same copies as the message.
    QCOMPARE(progress.made, outcome.made);
    QCOMPARE(progress.failed, outcome.failed);
    QCOMPARE(outcome.made + outcome.failed, outcome.planned);
    QVERIFY(!outcome.stopped());
    QCOMPARE(outcome.failures.size(), qMin<qint64>(outcome.failed, kKeptFailures));

    // Without a progress to hear it, the run ends with the same message.
    RecordingHost whole;
    whole.failing = failing;
    whole.run(request);
    QCOMPARE(whole.messages, host.messages);
}

// Texts that need large or odd numbers, straight from an outcome.
void TestCopyRun::messageTexts_data()
{
    QTest::addColumn<CopyOutcome>("outcome");
    QTest::addColumn<QStringList>("lines");

    const auto outcome = [](qint64 planned, qint64 made, qint64 failed, int named = 0) {
        CopyOutcome result;
        result.planned = planned;
        result.made = made;
        result.failed = failed;
        for (int i = 0; i < named; ++i)
            result.failures << CopyFailure {i, QString("f%1").arg(i), systemError(ENOSPC)};
        return result;
    };

    QTest::newRow("all of 99 999")
        << outcome(99999, 99999, 0) << QStringList {kSuccess + "\u2068/out\u2069"};
    QTest::newRow("30 000 of 99 999")
        << outcome(99999, 30000, 69999, 5)
        << QStringList {"Ошибка. Записано 30_000 из 99_999 копий в \u2068/out\u2069",
                        kFailedHeader,
                        "«\u2068f0\u2069»: нет места на диске",
                        "«\u2068f1\u2069»: нет места на диске",
                        "«\u2068f2\u2069»: нет места на диске",
                        "«\u2068f3\u2069»: нет места на диске",
                        "«\u2068f4\u2069»: нет места на диске",
                        "и ещё 69_994 копии"};
    QTest::newRow("of 21: genitive singular")
        << outcome(21, 20, 1, 1)
        << QStringList {"Ошибка. Записано 20 из 21 копии в \u2068/out\u2069", kFailedHeader,
                        "«\u2068f0\u2069»: нет места на диске"};
    QTest::newRow("one more") << outcome(10, 4, 6, 5)
                              << QStringList {"Ошибка. Записано 4 из 10 копий в \u2068/out\u2069",
                                              kFailedHeader,
                                              "«\u2068f0\u2069»: нет места на диске",
                                              "«\u2068f1\u2069»: нет места на диске",
                                              "«\u2068f2\u2069»: нет места на диске",
                                              "«\u2068f3\u2069»: нет места на диске",
                                              "«\u2068f4\u2069»: нет места на диске",
                                              "и ещё 1 копия"};
    CopyOutcome many = outcome(40, 40, 0);
    many.replaced = 9;
    many.fellTogether = 8;
    for (int i = 0; i < 5; ++i)
        many.fellTogetherNames << ReplacedCopy {i + 1, QString("N%1").arg(i),
                                                i == 2 ? QString() : QString("n%1").arg(i)};
    QTest::newRow("many names fell together, one without its earlier name")
        << many
        << QStringList {"Записано 31 файл из 40 копий в \u2068/out\u2069",
                        "Этот диск не различает некоторые имена, и копия под таким именем "
                        "заменила записанную раньше:",
                        "«\u2068n0\u2069» и «\u2068N0\u2069»",
                        "«\u2068n1\u2069» и «\u2068N1\u2069»",
                        "«\u2068N2\u2069»",
                        "«\u2068n3\u2069» и «\u2068N3\u2069»",
                        "«\u2068n4\u2069» и «\u2068N4\u2069»",
                        "и ещё 3 копии"};
    QTest::newRow("stopped after 12 of 40")
        << outcome(40, 12, 0)
        << QStringList {"Запись остановлена. Записано 12 из 40 копий в \u2068/out\u2069"};
    QTest::newRow("stopped before any copy")
        << outcome(40, 0, 0) << QStringList {"Запись остановлена. Записано 0 из 40 копий"};
    QTest::newRow("stopped with a failure")
        << outcome(40, 12, 1, 1)
        << QStringList {"Запись остановлена. Записано 12 из 40 копий в \u2068/out\u2069",
                        kFailedHeader, "«\u2068f0\u2069»: нет места на диске"};
    QTest::newRow("stopped after 30 000, 11 failed")
        << outcome(99999, 30000, 16, 5)
        << QStringList {"Запись остановлена. Записано 30_000 из 99_999 копий в \u2068/out\u2069",
                        kFailedHeader,
                        "«\u2068f0\u2069»: нет места на диске",
                        "«\u2068f1\u2069»: нет места на диске",
                        "«\u2068f2\u2069»: нет места на диске",
                        "«\u2068f3\u2069»: нет места на диске",
                        "«\u2068f4\u2069»: нет места на диске",
                        "и ещё 11 копий"};
    CopyOutcome noneKept = outcome(3, 0, 3, 3);
    noneKept.writeOut = systemError(EIO);
    QTest::newRow("the device fails and no copy is left made: no line of copies made")
        << noneKept
        << QStringList {"Ошибка. Копии не удалось записать на диск: ошибка ввода-вывода",
                        kFailedHeader, "«\u2068f0\u2069»: нет места на диске",
                        "«\u2068f1\u2069»: нет места на диске",
                        "«\u2068f2\u2069»: нет места на диске"};
}

void TestCopyRun::messageTexts()
{
    QFETCH(CopyOutcome, outcome);
    QFETCH(QStringList, lines);
    const CopyRequest request = numbered(CopyMode::NumberedFlat, "", 1, "", 1);
    // The rows write the no-break space between digit groups as "_".
    lines.replaceInStrings(QStringLiteral("_"), QString(QChar(0x00A0)));
    QCOMPARE(::closingMessage(request, outcome).split(u'\n'), lines);
}

// The output folder's name is the user's data as the copies' names are: a right-to-left override
// in it must not turn the words after it around ("…/outexe.jpg" for "out<RLO>gpj.exe"), nor a
// line break in it start a line of its own, in any of the messages that name the folder.
void TestCopyRun::outputFolderIsolated_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<CopyOutcome>("outcome");
    QTest::addColumn<QStringList>("lines");

    // Shown: each character that could turn the text or break its line as U+FFFD, the rest as it
    // is, the whole in one isolate.
    const QString override = QStringLiteral("/home/u/out\u202Egpj.exe");
    const QString shown = QStringLiteral("\u2068/home/u/out\uFFFDgpj.exe\u2069");
    const auto outcome = [](qint64 planned, qint64 made, qint64 failed) {
        CopyOutcome result;
        result.planned = planned;
        result.made = made;
        result.failed = failed;
        if (failed > 0)
            result.failures << CopyFailure {made, QStringLiteral("f"), systemError(EACCES)};
        return result;
    };
    QTest::newRow("all written") << override << outcome(3, 3, 0) << QStringList {kSuccess + shown};
    QTest::newRow("some failed") << override << outcome(3, 2, 1)
                                 << QStringList {"Ошибка. Записано 2 из 3 копий в " + shown,
                                                 kFailedHeader, "«\u2068f\u2069»: нет доступа"};
    QTest::newRow("stopped") << override << outcome(3, 1, 0)
                             << QStringList {"Запись остановлена. Записано 1 из 3 копий в " +
                                             shown};
    CopyOutcome waitStopped = outcome(3, 3, 0);
    waitStopped.writeOut = FileStatus::of(FileProblem::Cancelled);
    QTest::newRow("the wait for the device stopped")
        << override << waitStopped
        << QStringList {"Ожидание записи на диск прервано. Создано 3 из 3 копий в " + shown +
                            ", но они, возможно, ещё не сохранены на диске.",
                        "Не извлекайте носитель и не выключайте компьютер, пока система не "
                        "закончит запись."};
    CopyOutcome deviceFailed = outcome(3, 3, 0);
    deviceFailed.writeOut = systemError(EIO);
    QTest::newRow("the device failed")
        << override << deviceFailed
        << QStringList {"Ошибка. Копии не удалось записать на диск: ошибка ввода-вывода",
                        "Создано 3 из 3 копий в " + shown +
                            ", но на диске они могут быть неполными или отсутствовать."};
    CopyOutcome fellTogether = outcome(2, 2, 0);
    fellTogether.replaced = 1;
    fellTogether.fellTogether = 1;
    fellTogether.fellTogetherNames << ReplacedCopy {1, QStringLiteral("A"), QStringLiteral("a")};
    QTest::newRow("names fell together")
        << override << fellTogether
        << QStringList {"Записано 1 файл из 2 копий в " + shown,
                        "Этот диск не различает некоторые имена, и копия под таким именем "
                        "заменила записанную раньше:",
                        "«\u2068a\u2069» и «\u2068A\u2069»"};
    QTest::newRow("isolates and marks of its own")
        << QStringLiteral("/o\u2066\u2069\u200F\u061Cut") << outcome(1, 1, 0)
        << QStringList {kSuccess + "\u2068/o\uFFFD\uFFFD\uFFFD\uFFFDut\u2069"};
    QTest::newRow("line breaks")
        << QStringLiteral("/out\n\u202Eb\u2029c\rd") << outcome(3, 2, 1)
        << QStringList {
               "Ошибка. Записано 2 из 3 копий в \u2068/out\uFFFD\uFFFDb\uFFFDc\uFFFDd\u2069",
               kFailedHeader, "«\u2068f\u2069»: нет доступа"};
}

void TestCopyRun::outputFolderIsolated()
{
    QFETCH(QString, folder);
    QFETCH(CopyOutcome, outcome);
    QFETCH(QStringList, lines);
    CopyRequest request = numbered(CopyMode::NumberedFlat, "", 1, "", outcome.planned);
    request.outputFolder = folder;
    QCOMPARE(::closingMessage(request, outcome).split(u'\n'), lines);
}

// On a file system that takes "a" and "A" for one name, the later copy replaces the earlier one:
// the message counts the files that are left and names the names that fell together. A name
// the list repeats letter for letter is the user's own doing and stays unmentioned. The progress
// window counts files as well, repeated names included.
void TestCopyRun::namesFellTogether_data()
{
    QTest::addColumn<CopyRequest>("request");
    QTest::addColumn<Failing>("failing");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("files"); // left on the disk

    const QString header = QStringLiteral(
        "Этот диск не различает некоторые имена, и копия под таким именем заменила записанную "
        "раньше:");
    const auto pair = [](const QString &earlier, const QString &later) {
        return u'«' + QChar(0x2068) + earlier + QChar(0x2069) + QStringLiteral("» и «") +
            QChar(0x2068) + later + QChar(0x2069) + u'»';
    };
    QTest::newRow("case and Cyrillic case")
        << list(CopyMode::ListFlat, "\r\na\r\nA\r\nКопия\r\nкопия\r\nb\r\n") << Failing()
        << QStringList {"Записано 3 файла из 5 копий в \u2068/out\u2069", header, pair("a", "A"),
                        pair("Копия", "копия")}
        << qint64(3);
    QTest::newRow("a name repeated letter for letter")
        << list(CopyMode::ListFlat, "\r\na\r\na\r\nb\r\n") << Failing()
        << QStringList {kSuccess + "\u2068/out\u2069"} << qint64(2);
    QTest::newRow("repeated, then in another case")
        << list(CopyMode::ListFlat, "\r\na\r\na\r\nA\r\n") << Failing()
        << QStringList {"Записано 1 файл из 3 копий в \u2068/out\u2069", header, pair("a", "A")}
        << qint64(1);
    QTest::newRow("composed and decomposed letters")
        << list(CopyMode::ListFlat, "\r\n\u0439.txt\r\n\u0438\u0306.txt\r\n") << Failing()
        << QStringList {"Записано 1 файл из 2 копий в \u2068/out\u2069", header,
                        pair("\u0439.txt", "\u0438\u0306.txt")}
        << qint64(1);
    QTest::newRow("folders of their own")
        << list(CopyMode::ListFolders, "\r\nA.txt\r\na.txt\r\n") << Failing()
        << QStringList {"Записано 1 файл из 2 копий в \u2068/out\u2069", header,
                        pair("A/A.txt", "a/a.txt")}
        << qint64(1);
    // However often a name comes, its repeats are the user's doing, never the disk's.
    QTest::newRow("one name listed 99 times")
        << list(CopyMode::ListFlat, "\r\n" + QString("a\r\n").repeated(99)) << Failing()
        << QStringList {kSuccess + "\u2068/out\u2069"} << qint64(1);
    QTest::newRow("70 times, then in another case")
        << list(CopyMode::ListFlat, "\r\n" + QString("a\r\n").repeated(70) + "A\r\n") << Failing()
        << QStringList {"Записано 1 файл из 71 копии в \u2068/out\u2069", header, pair("a", "A")}
        << qint64(1);
    QTest::newRow("70 pairs, each name twice")
        << list(CopyMode::ListFlat,
                [] {
                    QString names = "\r\n";
                    for (int i = 0; i < 70; ++i)
                        names += QString("n%1\r\nn%1\r\n").arg(i);
                    return names;
                }())
        << Failing() << QStringList {kSuccess + "\u2068/out\u2069"} << qint64(70);
    // The earlier spelling's copy failed, so the copy replaced is the one of the same spelling.
    QTest::newRow("the other spelling was not made")
        << list(CopyMode::ListFlat, "\r\na\r\nA\r\na\r\n")
        << Failing {{"/out/A", systemError(EACCES)}}
        << QStringList {"Ошибка. Записано 2 из 3 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u2068A\u2069»: нет доступа"}
        << qint64(1);
    QTest::newRow("beside a failure")
        << list(CopyMode::ListFlat, "\r\na\r\nb\r\nA\r\n")
        << Failing {{"/out/b", systemError(EACCES)}}
        << QStringList {"Ошибка. Записано 1 файл из 3 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u2068b\u2069»: нет доступа", header, pair("a", "A")}
        << qint64(1);
}

void TestCopyRun::namesFellTogether()
{
    QFETCH(CopyRequest, request);
    QFETCH(Failing, failing);
    QFETCH(QStringList, lines);
    QFETCH(qint64, files);

    // One thread; two; two where of each pair of places the later copy is made first, so that
    // the copy of the earlier place is the one that replaces.
    for (const int threads : {1, 2, -2}) {
        RecordingHost host(threads != 1);
        if (threads < 0)
            host.reversePairsBelow = CopyPlan(request).size();
        host.foldsNames = true;
        host.failing = failing;
        RecordingProgress progress;
        const CopyOutcome outcome = runCopies(request, host, &progress);
        QCOMPARE(::closingMessage(request, outcome).split(u'\n'), lines);
        QCOMPARE(progress.made - progress.replaced, files);
        QCOMPARE(outcome.files(), files);
    }
}

void TestCopyRun::groupedNumbers_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    const QChar space(0x00A0);
    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("four digits stay whole") << qint64(9999) << "9999";
    QTest::newRow("five digits") << qint64(30000) << QString("30") + space + "000";
    QTest::newRow("six digits") << qint64(123456) << QString("123") + space + "456";
    QTest::newRow("seven digits") << qint64(1234567)
                                  << QString("1") + space + "234" + space + "567";
    QTest::newRow("negative") << qint64(-99999) << QString("-99") + space + "999";
}

void TestCopyRun::groupedNumbers()
{
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(groupedNumber(n), text);
}

void TestCopyRun::failureReasons_data()
{
    QTest::addColumn<FileStatus>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no space") << systemError(ENOSPC) << "нет места на диске";
    QTest::newRow("no inode left") << FileStatus::of(FileProblem::NoFreeInodes)
                                   << "на диске не осталось места для новых файлов";
    QTest::newRow("no access") << systemError(EACCES) << "нет доступа";
    QTest::newRow("not permitted") << systemError(EPERM) << "нет доступа";
    QTest::newRow("no such folder") << systemError(ENOENT) << "нет такой папки";
    QTest::newRow("folder in the way") << systemError(EISDIR) << "на месте копии стоит папка";
    QTest::newRow("file in the way") << systemError(ENOTDIR) << "на месте папки стоит файл";
    QTest::newRow("name too long") << systemError(ENAMETOOLONG) << "слишком длинное имя";
    QTest::newRow("read-only disk") << systemError(EROFS) << "диск только для чтения";
    QTest::newRow("quota") << systemError(EDQUOT) << "превышена квота диска";
    QTest::newRow("input/output") << systemError(EIO) << "ошибка ввода-вывода";
    QTest::newRow("too large") << systemError(EFBIG) << "файл больше, чем разрешено";
    QTest::newRow("no memory") << systemError(ENOMEM) << "не хватает памяти";
    QTest::newRow("rare") << systemError(EMLINK) << "слишком много ссылок или вложенных папок";
    QTest::newRow("no words of ours: the number, then the system's text")
        << systemError(200) << "системная ошибка 200 (" + qt_error_string(200) + ")";
    QTest::newRow("output folder removed")
        << FileStatus::of(FileProblem::OutputFolderGone) << "выходная папка удалена";
    QTest::newRow("name not allowed")
        << FileStatus::of(FileProblem::NameNotAllowed) << "недопустимое имя для этого диска";
    QTest::newRow("no error number") << systemError(0) << "неизвестная ошибка";
    QTest::newRow("outside") << FileStatus::of(FileProblem::OutsideOutputFolder)
                             << "имя ведёт за пределы выходной папки";
    QTest::newRow("the source itself")
        << FileStatus::of(FileProblem::TargetIsSource) << "это сам файл-оригинал";
    QTest::newRow("source missing")
        << FileStatus::of(FileProblem::SourceMissing) << "нет файла-оригинала";
    QTest::newRow("source not a file")
        << FileStatus::of(FileProblem::SourceNotAFile) << "файл-оригинал — не обычный файл";
    QTest::newRow("source changed")
        << FileStatus::of(FileProblem::SourceChanged) << "файл-оригинал изменился во время записи";
    QTest::newRow("target not a file")
        << FileStatus::of(FileProblem::TargetNotAFile) << "на месте копии стоит не обычный файл";
    QTest::newRow("cancelled") << FileStatus::of(FileProblem::Cancelled) << "запись прервана";
    QTest::newRow("held, never put in place")
        << FileStatus::of(FileProblem::Held) << "запись прервана";
    QTest::newRow("not on the device") << FileStatus {FileProblem::NotOnDevice, EIO}
                                       << "не сохранена на диске: ошибка ввода-вывода";
    QTest::newRow("not on the device, no error number")
        << FileStatus::of(FileProblem::NotOnDevice) << "не сохранена на диске: неизвестная ошибка";
}

void TestCopyRun::failureReasons()
{
    QFETCH(FileStatus, status);
    QFETCH(QString, reason);
    QVERIFY(!reason.isEmpty());
    QCOMPARE(failureReason(status), reason);
}

// Every reason a copy can meet reads in Russian, even where the system speaks English: no Latin
// letter, and none of them falls back to the sentence for an error without words of ours.
void TestCopyRun::reasonsInRussian_data()
{
    QTest::addColumn<int>("error");
    const struct
    {
        const char *name;
        int error;
    } errors[] = {
        {"EMFILE", EMFILE},
        {"ENFILE", ENFILE},
        {"ENOTCONN", ENOTCONN},
        {"ECONNABORTED", ECONNABORTED},
        {"ECONNRESET", ECONNRESET},
        {"EPIPE", EPIPE},
        {"ENOMEM", ENOMEM},
        {"ENOBUFS", ENOBUFS},
        {"ENXIO", ENXIO},
        {"ENODEV", ENODEV},
        {"ENOMEDIUM", ENOMEDIUM},
        {"ETXTBSY", ETXTBSY},
        {"EBUSY", EBUSY},
        {"ELOOP", ELOOP},
        {"EXDEV", EXDEV},
        {"EINVAL", EINVAL},
        {"EAGAIN", EAGAIN},
        {"EINTR", EINTR},
        {"ESTALE", ESTALE},
        {"EOVERFLOW", EOVERFLOW},
        {"EMLINK", EMLINK},
        {"ENOTEMPTY", ENOTEMPTY},
        {"EEXIST", EEXIST},
        {"EILSEQ", EILSEQ},
        {"ENOTSUP", ENOTSUP},
        {"EOPNOTSUPP", EOPNOTSUPP},
        {"ENOSYS", ENOSYS},
        {"ENOTTY", ENOTTY},
        {"ETIMEDOUT", ETIMEDOUT},
        {"EHOSTDOWN", EHOSTDOWN},
        {"EHOSTUNREACH", EHOSTUNREACH},
        {"ENETDOWN", ENETDOWN},
        {"ENETUNREACH", ENETUNREACH},
        {"ECONNREFUSED", ECONNREFUSED},
        {"EBADF", EBADF},
        {"EUCLEAN", EUCLEAN},
        {"EBADMSG", EBADMSG},
        {"EREMOTEIO", EREMOTEIO},
        {"ENOLCK", ENOLCK},
        {"EDEADLK", EDEADLK},
        {"ECANCELED", ECANCELED},
        {"ENOSPC", ENOSPC},
        {"EACCES", EACCES},
        {"EPERM", EPERM},
        {"ENOENT", ENOENT},
        {"EISDIR", EISDIR},
        {"ENOTDIR", ENOTDIR},
        {"ENAMETOOLONG", ENAMETOOLONG},
        {"EROFS", EROFS},
        {"EDQUOT", EDQUOT},
        {"EIO", EIO},
        {"EFBIG", EFBIG},
    };
    for (const auto &e : errors)
        QTest::newRow(e.name) << e.error;
}

void TestCopyRun::reasonsInRussian()
{
    QFETCH(int, error);
    // The system's texts in English, as under LANG=C: a reason that falls back to them shows.
    const QByteArray before = setlocale(LC_MESSAGES, nullptr);
    setlocale(LC_MESSAGES, "C");
    const auto restore = qScopeGuard([&before] { setlocale(LC_MESSAGES, before.constData()); });
    QVERIFY(qt_error_string(error).contains(QRegularExpression("[A-Za-z]")));

    for (const FileStatus &status :
         {systemError(error), FileStatus {FileProblem::NotOnDevice, error}}) {
        const QString reason = failureReason(status);
        QVERIFY2(!reason.contains(QRegularExpression("[A-Za-z]")), qPrintable(reason));
        QVERIFY2(!reason.contains(QStringLiteral("системная ошибка")), qPrintable(reason));
        QVERIFY2(reason.contains(QRegularExpression("^[а-яё]")), qPrintable(reason));
    }
}

// An error number without words of ours: a Russian sentence with the number comes first, and
// the system's text, in whatever language it speaks, only after it.
void TestCopyRun::unknownErrorNamedInRussianFirst()
{
    const QByteArray before = setlocale(LC_MESSAGES, nullptr);
    setlocale(LC_MESSAGES, "C");
    const auto restore = qScopeGuard([&before] { setlocale(LC_MESSAGES, before.constData()); });
    for (const int error : {EKEYREJECTED, EHWPOISON, 200}) {
        const QString reason = failureReason(systemError(error));
        const QString russian = QStringLiteral("системная ошибка %1").arg(error);
        QVERIFY2(reason.startsWith(russian + " ("), qPrintable(reason));
        QVERIFY2(reason.endsWith(qt_error_string(error) + ")"), qPrintable(reason));
    }
}

void TestCopyRun::trailingSeparatorKeptInMessage()
{
    CopyRequest request = numbered(CopyMode::NumberedFolders, "a", 1, "", 2);
    request.outputFolder = "/out/";
    RecordingHost host;
    host.existingFolders.insert("/out//a1"); // an existing folder is no reason to stop
    host.run(request);
    QCOMPARE(operationsOf(host).mid(0, 2), copies({"mkdir /out//a1", "/out//a1/a1.htm"}));
    QCOMPARE(host.messages, QStringList {kSuccess + "\u2068/out/\u2069"});

    RecordingHost failing;
    failing.failing.insert("/out//a2/a2.htm", systemError(EACCES));
    failing.run(request);
    QCOMPARE(failing.messages.value(0).split(u'\n').first(),
             QStringLiteral("Ошибка. Записано 1 из 2 копий в \u2068/out/\u2069"));
}

void TestCopyRun::emptyExtensionDropsTheDot()
{
    CopyRequest request = numbered(CopyMode::NumberedFolders, "ds", 2, "ty", 1, "");
    request.sourcePath = "/src/page";
    RecordingHost host;
    host.run(request);
    QCOMPARE(operationsOf(host),
             (QStringList {"mkdir /out/ds2ty", "copy /src/page > /out/ds2ty/ds2ty"}));
}

void TestCopyRun::numbersBeyond32Bits()
{
    const qint32 highest = std::numeric_limits<qint32>::max();
    const CopyRequest request = numbered(CopyMode::NumberedFlat, "", highest, "", 2);
    RecordingHost host;
    host.run(request);
    QCOMPARE(operationsOf(host), copies({"/out/2147483647.htm", "/out/2147483648.htm"}));
}

// Joined to an empty output folder, names would land at the root of the file system.
void TestCopyRun::noOutputFolder()
{
    CopyRequest request = list(CopyMode::ListFolders, "\r\na.txt\r\nb");
    request.outputFolder.clear();
    RecordingHost host;
    host.run(request);
    QCOMPARE(host.log(), QStringList());
    QCOMPARE(host.messages.value(0).split(u'\n'),
             (QStringList {kError, "Не выбрана выходная папка", unended("b")}));
}

void TestCopyRun::stoppedBetweenCopies_data()
{
    QTest::addColumn<qint64>("stopAfter");
    QTest::addColumn<Failing>("failing");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("Отмена after 12 of 40")
        << qint64(12) << Failing()
        << QStringList {"Запись остановлена. Записано 12 из 40 копий в \u2068/out\u2069"};
    QTest::newRow("before the first copy")
        << qint64(0) << Failing() << QStringList {"Запись остановлена. Записано 0 из 40 копий"};
    QTest::newRow("after a failure")
        << qint64(12) << Failing {{"/out/3.htm", systemError(EACCES)}}
        << QStringList {"Запись остановлена. Записано 11 из 40 копий в \u2068/out\u2069",
                        kFailedHeader, "«\u20683.htm\u2069»: нет доступа"};
    QTest::newRow("during the last copy: every copy made")
        << qint64(40) << Failing() << QStringList {kSuccess + "\u2068/out\u2069"};
}

void TestCopyRun::stoppedBetweenCopies()
{
    QFETCH(qint64, stopAfter);
    QFETCH(Failing, failing);
    QFETCH(QStringList, lines);

    const CopyRequest request = numbered(CopyMode::NumberedFlat, "", 1, "", 40);
    RecordingHost host;
    host.failing = failing;
    RecordingProgress progress;
    progress.stopAfterCopies = stopAfter;
    const CopyOutcome outcome = runCopies(request, host, &progress);
    QCOMPARE(::closingMessage(request, outcome).split(u'\n'), lines);
    QCOMPARE(qint64(operationsOf(host).size()), stopAfter);
    QCOMPARE(progress.made + progress.failed, stopAfter);
    QCOMPARE(outcome.stopped(), stopAfter < 40);
}

// The copy in hand is abandoned at the byte where the cancel comes; no further copy begins.
void TestCopyRun::cancelInTheMiddleOfACopy()
{
    const CopyRequest request = numbered(CopyMode::NumberedFlat, "", 1, "", 5);
    PiecewiseFiles files;
    RecordingProgress progress;
    progress.stopAtByte = 2550;
    const CopyOutcome outcome = runCopies(request, files, &progress);

    QCOMPARE(files.log,
             (QStringList {"made /out/1.htm", "made /out/2.htm", "abandoned /out/3.htm"}));
    QCOMPARE(outcome.made, 2);
    QCOMPARE(outcome.failed, 0);
    QVERIFY(outcome.stopped());
    QCOMPARE(progress.bytes, 2600);
    QCOMPARE(progress.inHand, (QStringList {"1.htm", "2.htm", "3.htm"}));
    QCOMPARE(::closingMessage(request, outcome),
             QStringLiteral("Запись остановлена. Записано 2 из 5 копий в \u2068/out\u2069"));
}

void TestCopyRun::bytesAddUp_data()
{
    QTest::addColumn<qint64>("sourceBytes");
    QTest::addColumn<QList<qint64>>("pieces"); // what the file operations report per copy
    QTest::addColumn<bool>("parallel");

    QTest::newRow("in pieces") << qint64(1000) << QList<qint64> {300, 300, 400} << false;
    QTest::newRow("a clone reports nothing") << qint64(1000) << QList<qint64>() << false;
    QTest::newRow("a grown source reports too much")
        << qint64(1000) << QList<qint64> {800, 800} << false;
    QTest::newRow("odd pieces") << qint64(1000) << QList<qint64> {0, -5, 999} << false;
    QTest::newRow("empty source") << qint64(0) << QList<qint64> {} << false;
    QTest::newRow("two threads") << qint64(1000) << QList<qint64> {300, 300, 400} << true;
    QTest::newRow("two threads, too much") << qint64(1000) << QList<qint64> {800, 800} << true;
}

// Made and failed copies alike account for the source's size: the bar ends full.
void TestCopyRun::bytesAddUp()
{
    QFETCH(qint64, sourceBytes);
    QFETCH(QList<qint64>, pieces);
    QFETCH(bool, parallel);

    const CopyRequest request = numbered(CopyMode::NumberedFlat, "", 1, "", 7);
    RecordingHost host(parallel);
    host.sourceBytes = sourceBytes;
    host.pieces = pieces;
    host.failing.insert("/out/2.htm", systemError(EIO));
    host.failing.insert("/out/5.htm", systemError(ENOSPC));
    RecordingProgress progress;
    const CopyOutcome outcome = runCopies(request, host, &progress);

    QCOMPARE(progress.starts, QStringList {QString("7 × %1").arg(sourceBytes)});
    QCOMPARE(progress.bytes, 7 * sourceBytes);
    QCOMPARE(progress.nonPositiveReports, 0);
    QCOMPARE(progress.made, 5);
    QCOMPARE(progress.failed, 2);
    QCOMPARE(outcome.made, 5);
    QCOMPARE(outcome.failed, 2);
    QCOMPARE(
        outcome.failures,
        (QList<CopyFailure> {{1, "2.htm", systemError(EIO)}, {4, "5.htm", systemError(ENOSPC)}}));
}

// Parallel file operations where the copy to `waiting` holds on until the copy to `awaited` has
// begun, or until `patienceMs` have gone: one thread alone never gets there.
// The run ends by waiting for the copies made to reach the device, whatever stopped the copies;
// copies that may not be there are never called written.
void TestCopyRun::writeOutEndsTheRun_data()
{
    QTest::addColumn<Failing>("failing");
    QTest::addColumn<qint64>("stopAfterCopies");
    QTest::addColumn<FileStatus>("writeOut");
    QTest::addColumn<int>("writeOuts");
    QTest::addColumn<QStringList>("lines");

    const qint64 never = std::numeric_limits<qint64>::max();
    Failing all;
    for (int n = 1; n <= 3; ++n)
        all.insert(QString("/out/%1.htm").arg(n), systemError(EACCES));
    QTest::newRow("all made and on the device") << Failing() << never << FileStatus::success() << 1
                                                << QStringList {kSuccess + "\u2068/out\u2069"};
    QTest::newRow("none made: nothing to wait for")
        << all << never << FileStatus::success() << 0
        << QStringList {kError, "«\u20681.htm\u2069»: нет доступа"};
    QTest::newRow("stopped: the copies made are waited for")
        << Failing() << qint64(2) << FileStatus::success() << 1
        << QStringList {"Запись остановлена. Записано 2 из 3 копий в \u2068/out\u2069"};
    QTest::newRow("stopped at once: nothing to wait for")
        << Failing() << qint64(0) << FileStatus::success() << 0
        << QStringList {"Запись остановлена. Записано 0 из 3 копий"};
    QTest::newRow("the device fails")
        << Failing() << never << systemError(EIO) << 1
        << QStringList {
               "Ошибка. Копии не удалось записать на диск: ошибка ввода-вывода",
               "Создано 3 из 3 копий в \u2068/out\u2069, но на диске они могут быть неполными или "
               "отсутствовать."};
    QTest::newRow("the device fails after a failed copy")
        << Failing {{"/out/2.htm", systemError(ENOSPC)}} << never << systemError(ENOSPC) << 1
        << QStringList {
               "Ошибка. Копии не удалось записать на диск: нет места на диске",
               "Создано 2 из 3 копий в \u2068/out\u2069, но на диске они могут быть неполными или "
               "отсутствовать.",
               kFailedHeader, "«\u20682.htm\u2069»: нет места на диске"};
    QTest::newRow("the wait stopped")
        << Failing() << never << FileStatus::of(FileProblem::Cancelled) << 1
        << QStringList {
               "Ожидание записи на диск прервано. Создано 3 из 3 копий в \u2068/out\u2069, но они, "
               "возможно, ещё не сохранены на диске.",
               "Не извлекайте носитель и не выключайте компьютер, пока система не "
               "закончит запись."};
    QTest::newRow("copies stopped, then the wait")
        << Failing() << qint64(1) << FileStatus::of(FileProblem::Cancelled) << 1
        << QStringList {
               "Ожидание записи на диск прервано. Создано 1 из 3 копий в \u2068/out\u2069, но они, "
               "возможно, ещё не сохранены на диске.",
               "Не извлекайте носитель и не выключайте компьютер, пока система не "
               "закончит запись."};
}

void TestCopyRun::writeOutEndsTheRun()
{
    QFETCH(Failing, failing);
    QFETCH(qint64, stopAfterCopies);
    QFETCH(FileStatus, writeOut);
    QFETCH(int, writeOuts);
    QFETCH(QStringList, lines);

    const CopyRequest request = numbered(CopyMode::NumberedFlat, "", 1, "", 3);
    RecordingHost host;
    host.failing = failing;
    host.writeOutResult = writeOut;
    host.sourceBytes = 100;
    host.pieces = {100};
    // The device's count holds more than this run wrote: other programs write to it too.
    host.deviceWritten = 1 << 20;
    RecordingProgress progress;
    progress.stopAfterCopies = stopAfterCopies;
    progress.stopWaiting = true;
    const CopyOutcome outcome = runCopies(request, host, &progress);
    QCOMPARE(host.writeOuts, writeOuts);
    QCOMPARE(progress.finalWaits, writeOuts);
    QCOMPARE(progress.batchWaits, 0);
    QCOMPARE(host.stopHeard, writeOuts > 0);
    QCOMPARE(outcome.writeOut, writeOut);
    QCOMPARE(::closingMessage(request, outcome).split(u'\n'), lines);
    // What the progress hears as on the device is never more than the run had written by then.
    QCOMPARE(progress.onDevice.isEmpty(), progress.bytes == 0);
    QCOMPARE(progress.onDeviceBeyondWritten, 0);
    if (writeOuts > 0)
        QCOMPARE(progress.onDevice.last(), progress.bytes);
}

class WaitingHost : public RecordingHost
{
public:
    WaitingHost(QString waiting, QString awaited, int patienceMs)
        : RecordingHost(true),
          m_waiting(std::move(waiting)),
          m_awaited(std::move(awaited)),
          m_patienceMs(patienceMs)
    { }
    FileStatus copyFile(const QString &source, const QString &target, CopyControl *control) override
    {
        if (target == m_awaited)
            m_awaitedBegun.release();
        if (target == m_waiting)
            awaitedBegunMeanwhile = m_awaitedBegun.tryAcquire(1, m_patienceMs);
        return RecordingHost::copyFile(source, target, control);
    }
    bool awaitedBegunMeanwhile = false;

private:
    const QString m_waiting;
    const QString m_awaited;
    const int m_patienceMs;
    QSemaphore m_awaitedBegun;
};

// The second failure of the run is heard first: copy 2 waits until copy 6 has begun, which the
// other thread takes only after it has finished copies 3, 4 and 5. The list still follows the run's
// order, and the counts are exact.
void TestCopyRun::parallelRunKeepsFailuresInOrder()
{
    const CopyRequest request = numbered(CopyMode::NumberedFlat, "", 1, "", 200);
    WaitingHost host("/out/2.htm", "/out/6.htm", 30000);
    for (int n = 2; n <= 200; n += 2)
        host.failing.insert(QString("/out/%1.htm").arg(n), systemError(n == 2 ? EACCES : EIO));
    RecordingProgress progress;
    const CopyOutcome outcome = runCopies(request, host, &progress);

    QVERIFY(host.awaitedBegunMeanwhile);
    QCOMPARE(outcome.made, 100);
    QCOMPARE(outcome.failed, 100);
    QVERIFY(!outcome.stopped());
    QCOMPARE(outcome.failures,
             (QList<CopyFailure> {{1, "2.htm", systemError(EACCES)},
                                  {3, "4.htm", systemError(EIO)},
                                  {5, "6.htm", systemError(EIO)},
                                  {7, "8.htm", systemError(EIO)},
                                  {9, "10.htm", systemError(EIO)}}));
    QCOMPARE(progress.made, 100);
    QCOMPARE(progress.failed, 100);
    QCOMPARE(operationsOf(host).size(), 200);
}

// A second copy may begin while the first waits only when two threads copy.
void TestCopyRun::largeSourceCopiedOnOneThread()
{
    const CopyRequest request = numbered(CopyMode::NumberedFlat, "", 1, "", 4);
    WaitingHost small("/out/1.htm", "/out/2.htm", 2000);
    small.sourceBytes = kLargestParallelSource;
    QCOMPARE(runCopies(request, small).made, 4);
    QVERIFY(small.awaitedBegunMeanwhile);

    WaitingHost large("/out/1.htm", "/out/2.htm", 2000);
    large.sourceBytes = kLargestParallelSource + 1;
    QCOMPARE(runCopies(request, large).made, 4);
    QVERIFY(!large.awaitedBegunMeanwhile);
}

namespace {

// A nearly full disk with room for one copy and a half: two copies in flight each take part of
// the room, and both fail; one at a time, one fits.
class CrowdedDisk : public FileOperations
{
public:
    explicit CrowdedDisk(bool parallel) : m_parallel(parallel) { }

    FileStatus makeFolder(const QString &) override { return FileStatus(); }
    FileStatus copyFile(const QString &, const QString &target, CopyControl *control) override
    {
        QMutexLocker locker(&m_lock);
        m_inFlight << target;
        if (m_inFlight.size() == 2)
            m_crowded += m_inFlight;
        m_arrived.wakeAll();
        // Two threads start their copies together; a copy alone waits in vain, a little.
        m_arrived.wait(&m_lock, QDeadlineTimer(m_parallel ? 300 : 0));
        const bool crowded = m_crowded.remove(target);
        m_inFlight.remove(target);
        control->bytesWritten(kSize / 2);
        if (m_free < (crowded ? 2 * kSize : kSize))
            return FileStatus::fromErrno(ENOSPC);
        m_free -= kSize;
        control->bytesWritten(kSize / 2);
        return FileStatus();
    }
    qint64 beginRun(const QString &, const QString &) override { return kSize; }
    bool allowsParallelCopies() const override { return m_parallel; }

    static constexpr qint64 kSize = 1000;

private:
    const bool m_parallel;
    QMutex m_lock;
    QWaitCondition m_arrived;
    QSet<QString> m_inFlight;
    QSet<QString> m_crowded;
    qint64 m_free = kSize * 3 / 2;
};

} // namespace

// A full disk that turned away two copies in flight has room for one of them alone: the run goes
// on with one thread and tries them again, so it makes as many copies as one thread would.
void TestCopyRun::fullDiskTriedAgainAlone_data()
{
    QTest::addColumn<bool>("parallel");
    QTest::newRow("two threads") << true;
    QTest::newRow("one thread") << false;
}

void TestCopyRun::fullDiskTriedAgainAlone()
{
    QFETCH(bool, parallel);

    const CopyRequest request = numbered(CopyMode::NumberedFlat, "", 1, "", 4);
    CrowdedDisk disk(parallel);
    RecordingProgress progress;
    const CopyOutcome outcome = runCopies(request, disk, &progress);
    QCOMPARE(outcome.made, 1);
    QCOMPARE(outcome.failed, 3);
    QList<QString> failed;
    for (const CopyFailure &failure : outcome.failures) {
        QCOMPARE(failure.status, systemError(ENOSPC));
        failed << failure.name;
    }
    QCOMPARE(failed, QList<QString>({"2.htm", "3.htm", "4.htm"}));
    // A copy tried twice still accounts for the source's size once.
    QCOMPARE(progress.bytes, 4 * CrowdedDisk::kSize);
    QCOMPARE(progress.made, 1);
    QCOMPARE(progress.failed, 3);
}

namespace {

// A nearly full disk with room for two copies and a half, whose copies take their room when they
// end. The copy of 2.htm is held back until 3.htm has ended (a second at most), as a thread that
// the system gives less time would be.
class FillingDisk : public FileOperations
{
public:
    FileStatus makeFolder(const QString &) override { return FileStatus(); }
    FileStatus copyFile(const QString &, const QString &target, CopyControl *control) override
    {
        const QString name = target.section(u'/', -1);
        QMutexLocker locker(&m_lock);
        if (name == "2.htm")
            m_ended.wait(&m_lock, QDeadlineTimer(1000));
        control->bytesWritten(kSize);
        if (m_free < kSize)
            return FileStatus::fromErrno(ENOSPC);
        m_free -= kSize;
        m_made << name;
        m_ended.wakeAll();
        return FileStatus();
    }
    qint64 beginRun(const QString &, const QString &) override { return kSize; }
    bool allowsParallelCopies() const override { return true; }
    bool hasRoomFor(qint64 copies, qint64 bytes) override
    {
        QMutexLocker locker(&m_lock);
        ++asks;
        return bytes == kSize && m_free >= copies * bytes;
    }

    QStringList made() const
    {
        QMutexLocker locker(&m_lock);
        return m_made;
    }

    static constexpr qint64 kSize = 1000;
    std::atomic<int> asks {0};

private:
    mutable QMutex m_lock;
    QWaitCondition m_ended;
    QStringList m_made;
    qint64 m_free = kSize * 5 / 2;
};

} // namespace

// Near a full disk the copies made are the first ones, as one thread would make them: once the
// disk has no room for two copies, the run goes on with one thread, and a later copy cannot take
// the room that an earlier one needs.
void TestCopyRun::nearlyFullDiskMakesTheFirstCopies()
{
    const CopyRequest request = numbered(CopyMode::NumberedFlat, "", 1, "", 4);
    FillingDisk disk;
    const CopyOutcome outcome = runCopies(request, disk);
    QCOMPARE(disk.made(), QStringList({"1.htm", "2.htm"}));
    QCOMPARE(outcome.made, 2);
    QList<QString> failed;
    for (const CopyFailure &failure : outcome.failures) {
        QCOMPARE(failure.status, systemError(ENOSPC));
        failed << failure.name;
    }
    QCOMPARE(failed, QList<QString>({"3.htm", "4.htm"}));
    QVERIFY(disk.asks > 0);
}

namespace {

// A course of a run written as one line: "copy 1.htm, made, final wait, write out".
QStringList steps(const QString &text)
{
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral(", "));
}

QSet<QString> outTargets(const QStringList &names)
{
    QSet<QString> targets;
    for (const QString &name : names)
        targets.insert("/out/" + name);
    return targets;
}

Failing outFailing(const QHash<QString, FileStatus> &byName)
{
    Failing failing;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        failing.insert("/out/" + it.key(), it.value());
    return failing;
}

FileStatus lost(int error)
{
    return FileStatus {FileProblem::NotOnDevice, error};
}

// Five numbered copies of a source of 100 bytes, 1.htm to 5.htm.
const CopyRequest kFive = numbered(CopyMode::NumberedFlat, "", 1, "", 5);

void setUpFive(RecordingHost &host)
{
    host.sourceBytes = 100;
    host.pieces = {100};
}

} // namespace

// Copies that replace files come back held; the run counts each only when placeHeld tells how it
// ended, in the run's order whenever that comes, and puts a full batch in place between two
// copies, with no copy in hand, inside a wait for the device of its own.
void TestCopyRun::heldReplacements_data()
{
    QTest::addColumn<QStringList>("holding");
    QTest::addColumn<int>("batch"); // held copies that make a full batch; 0: never full
    QTest::addColumn<Failing>("failing");
    QTest::addColumn<Failing>("placeFailing");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("timeline"); // on one thread

    QTest::newRow("batches of two, the last held copy placed in the final wait")
        << QStringList {"2.htm", "3.htm", "5.htm"} << 2 << Failing() << Failing()
        << QStringList {kSuccess + "\u2068/out\u2069"}
        << steps("copy 1.htm, made, copy 2.htm, copy 3.htm, wait, place 2.htm, made, "
                 "place 3.htm, made, waited, copy 4.htm, made, copy 5.htm, final wait, "
                 "place 5.htm, made, write out");
    QTest::newRow("a held copy fails where it is put: named in the run's order")
        << QStringList {"2.htm", "4.htm"} << 2 << outFailing({{"3.htm", systemError(EIO)}})
        << outFailing({{"2.htm", systemError(EACCES)}})
        << QStringList {"Ошибка. Записано 3 из 5 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u20682.htm\u2069»: нет доступа",
                        "«\u20683.htm\u2069»: ошибка ввода-вывода"}
        << steps("copy 1.htm, made, copy 2.htm, copy 3.htm, failed, copy 4.htm, wait, "
                 "place 2.htm, failed, place 4.htm, made, waited, copy 5.htm, made, final wait, "
                 "write out");
    QTest::newRow("every copy held, batches of one")
        << QStringList {"1.htm", "2.htm", "3.htm", "4.htm", "5.htm"} << 1 << Failing() << Failing()
        << QStringList {kSuccess + "\u2068/out\u2069"}
        << steps("copy 1.htm, wait, place 1.htm, made, waited, copy 2.htm, wait, place 2.htm, "
                 "made, waited, copy 3.htm, wait, place 3.htm, made, waited, copy 4.htm, wait, "
                 "place 4.htm, made, waited, copy 5.htm, wait, place 5.htm, made, waited, "
                 "final wait, write out");
    QTest::newRow("never a full batch: all placed in the final wait")
        << QStringList {"1.htm", "2.htm", "3.htm", "4.htm", "5.htm"} << 0 << Failing() << Failing()
        << QStringList {kSuccess + "\u2068/out\u2069"}
        << steps("copy 1.htm, copy 2.htm, copy 3.htm, copy 4.htm, copy 5.htm, final wait, "
                 "place 1.htm, made, place 2.htm, made, place 3.htm, made, place 4.htm, made, "
                 "place 5.htm, made, write out");
    Failing readOnly;
    for (int n = 1; n <= 5; ++n)
        readOnly.insert(QString("/out/%1.htm").arg(n), systemError(EROFS));
    QTest::newRow("no held copy can be put in place: nothing to write out")
        << QStringList {"1.htm", "2.htm", "3.htm", "4.htm", "5.htm"} << 2 << Failing() << readOnly
        << QStringList {kError, "«\u20681.htm\u2069»: диск только для чтения"}
        << steps("copy 1.htm, copy 2.htm, wait, place 1.htm, failed, place 2.htm, failed, waited, "
                 "copy 3.htm, copy 4.htm, wait, place 3.htm, failed, place 4.htm, failed, waited, "
                 "copy 5.htm, final wait, place 5.htm, failed");
}

void TestCopyRun::heldReplacements()
{
    QFETCH(QStringList, holding);
    QFETCH(int, batch);
    QFETCH(Failing, failing);
    QFETCH(Failing, placeFailing);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, timeline);

    for (const bool parallel : {false, true}) {
        Timeline heard;
        RecordingHost host(parallel);
        setUpFive(host);
        host.holding = outTargets(holding);
        if (batch > 0)
            host.heldBatch = batch;
        host.failing = failing;
        host.placeFailing = placeFailing;
        host.timeline = &heard;
        RecordingProgress progress;
        progress.timeline = &heard;
        const CopyOutcome outcome = runCopies(kFive, host, &progress);

        QCOMPARE(::closingMessage(kFive, outcome).split(u'\n'), lines);
        if (!parallel)
            QCOMPARE(heard.events(), timeline);
        QCOMPARE(progress.made, outcome.made);
        QCOMPARE(progress.failed, outcome.failed);
        QCOMPARE(outcome.made + outcome.failed, outcome.planned);
        QCOMPARE(progress.bytes, 5 * 100);
        // Each held copy came with its place in the run as its key, and was put in place once.
        QCOMPARE(host.heldKeys().size(), holding.size());
        for (const QString &name : holding) {
            const QString target = "/out/" + name;
            QCOMPARE(host.heldKeys().value(target, -1), name.chopped(4).toLongLong() - 1);
            QCOMPARE(host.log().count("place " + target), 1);
        }
        QCOMPARE(host.inFlightWhilePlacing(), 0);
        // The final wait comes once, when copies were made or some were held to the end (on two
        // threads the last batch may have taken them all).
        const bool placedAtTheEnd = host.placeCalls() == progress.batchWaits + 1;
        QVERIFY(placedAtTheEnd || host.placeCalls() == progress.batchWaits);
        QCOMPARE(progress.finalWaits, outcome.made > 0 || placedAtTheEnd ? 1 : 0);
        QCOMPARE(progress.batchWaits, progress.batchEnds);
        QCOMPARE(progress.waitsOutOfTurn, 0);
        QCOMPARE(host.writeOuts, outcome.made > 0 ? 1 : 0);
    }
}

// Two threads: the held copy 1 ends only once copy 2 is in hand, and copy 2 stays in hand until
// held copies are put in place. The run must wait for copy 2 to end before it puts copy 1 in
// place, so copy 2 lingers in vain; a run that did not wait would place beside it.
void TestCopyRun::noCopyInHandWhilePlacing()
{
    WaitingHost host("/out/1.htm", "/out/2.htm", 30000);
    setUpFive(host);
    host.holding = outTargets({"1.htm"});
    host.heldBatch = 1;
    host.lingering = "/out/2.htm";
    host.lingerMs = 300;
    RecordingProgress progress;
    const CopyOutcome outcome = runCopies(kFive, host, &progress);

    QVERIFY(host.awaitedBegunMeanwhile);
    QCOMPARE(host.inFlightWhilePlacing(), 0);
    QCOMPARE(host.placeCalls(), 1);
    QCOMPARE(outcome.made, 5);
    QCOMPARE(progress.batchWaits, 1);
    QCOMPARE(progress.batchEnds, 1);
}

// A batch's wait is stopped by a cancel of the copies: its held copies are dropped, neither made
// nor failed. Held copies left when the copies are cancelled are complete, and the final wait
// puts them in place, unless that wait is stopped too.
void TestCopyRun::heldCopiesWhenStopped_data()
{
    QTest::addColumn<int>("batch"); // 0: never full
    QTest::addColumn<qint64>("stopAtByte");
    QTest::addColumn<bool>("cancelInBatchWait");
    QTest::addColumn<bool>("stopWaiting");
    QTest::addColumn<QStringList>("timeline");
    QTest::addColumn<QStringList>("lines");

    const qint64 never = std::numeric_limits<qint64>::max();
    const QStringList waitStopped {
        "Ожидание записи на диск прервано. Создано %1 из 5 копий в \u2068/out\u2069, но они, "
        "возможно, ещё не "
        "сохранены на диске.",
        "Не извлекайте носитель и не выключайте компьютер, пока система не закончит запись."};
    QTest::newRow("a cancel in a batch's wait drops the batch")
        << 2 << never << true << false
        << steps("copy 1.htm, made, copy 2.htm, copy 3.htm, wait, drop 2.htm, drop 3.htm, waited, "
                 "final wait, write out")
        << QStringList {"Запись остановлена. Записано 1 из 5 копий в \u2068/out\u2069"};
    QTest::newRow("copies cancelled: the held ones placed in the final wait")
        << 0 << qint64(300) << false << false
        << steps("copy 1.htm, made, copy 2.htm, copy 3.htm, final wait, place 2.htm, made, "
                 "place 3.htm, made, write out")
        << QStringList {"Запись остановлена. Записано 3 из 5 копий в \u2068/out\u2069"};
    QTest::newRow("copies cancelled as a batch fills: the final wait places it")
        << 2 << qint64(300) << false << false
        << steps("copy 1.htm, made, copy 2.htm, copy 3.htm, final wait, place 2.htm, made, "
                 "place 3.htm, made, write out")
        << QStringList {"Запись остановлена. Записано 3 из 5 копий в \u2068/out\u2069"};
    QTest::newRow("the final wait stopped: the held copies dropped")
        << 0 << never << false << true
        << steps("copy 1.htm, made, copy 2.htm, copy 3.htm, copy 4.htm, made, copy 5.htm, made, "
                 "final wait, drop 2.htm, drop 3.htm, write out")
        << QStringList {waitStopped[0].arg(3), waitStopped[1]};
    QTest::newRow("copies cancelled, then the final wait stopped")
        << 0 << qint64(300) << false << true
        << steps("copy 1.htm, made, copy 2.htm, copy 3.htm, final wait, drop 2.htm, drop 3.htm, "
                 "write out")
        << QStringList {waitStopped[0].arg(1), waitStopped[1]};
}

void TestCopyRun::heldCopiesWhenStopped()
{
    QFETCH(int, batch);
    QFETCH(qint64, stopAtByte);
    QFETCH(bool, cancelInBatchWait);
    QFETCH(bool, stopWaiting);
    QFETCH(QStringList, timeline);
    QFETCH(QStringList, lines);

    Timeline heard;
    RecordingHost host;
    setUpFive(host);
    host.holding = outTargets({"2.htm", "3.htm"});
    if (batch > 0)
        host.heldBatch = batch;
    // A wait that its control stops ends at once as stopped.
    host.writeOutResult = stopWaiting ? FileStatus::of(FileProblem::Cancelled) : FileStatus();
    host.timeline = &heard;
    RecordingProgress progress;
    progress.stopAtByte = stopAtByte;
    progress.cancelInBatchWait = cancelInBatchWait;
    progress.stopWaiting = stopWaiting;
    progress.timeline = &heard;
    const CopyOutcome outcome = runCopies(kFive, host, &progress);

    QCOMPARE(heard.events(), timeline);
    QCOMPARE(::closingMessage(kFive, outcome).split(u'\n'), lines);
    QVERIFY(outcome.stopped());
    QCOMPARE(outcome.failed, 0);
    QCOMPARE(progress.made, outcome.made);
    QCOMPARE(progress.failed, 0);
    QCOMPARE(progress.waitsOutOfTurn, 0);
    QVERIFY(!host.holdsCopies());
}

// Held copies take room beside the files they are to replace: a copy that finds the disk full
// has them put in place first, then is tried once more.
void TestCopyRun::fullDiskWhileHeld_data()
{
    QTest::addColumn<bool>("parallel");
    QTest::addColumn<Failing>("failing");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("timeline"); // on one thread

    const QStringList made = steps(
        "copy 1.htm, copy 2.htm, copy 3.htm, wait, place 1.htm, made, place 2.htm, made, waited, "
        "made, copy 4.htm, made, copy 5.htm, made, final wait, write out");
    QTest::newRow("one thread: made on its second try")
        << false << Failing() << QStringList {kSuccess + "\u2068/out\u2069"} << made;
    QTest::newRow("two threads: made on its second try")
        << true << Failing() << QStringList {kSuccess + "\u2068/out\u2069"} << QStringList();
    const Failing full = outFailing({{"3.htm", systemError(ENOSPC)}});
    const QStringList stillFull {"Ошибка. Записано 4 из 5 копий в \u2068/out\u2069", kFailedHeader,
                                 "«\u20683.htm\u2069»: нет места на диске"};
    QTest::newRow("one thread: still full")
        << false << full << stillFull
        << steps("copy 1.htm, copy 2.htm, copy 3.htm, wait, place 1.htm, made, place 2.htm, made, "
                 "waited, failed, copy 4.htm, made, copy 5.htm, made, final wait, write out");
    QTest::newRow("two threads: still full") << true << full << stillFull << QStringList();
}

void TestCopyRun::fullDiskWhileHeld()
{
    QFETCH(bool, parallel);
    QFETCH(Failing, failing);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, timeline);

    Timeline heard;
    RecordingHost host(parallel);
    setUpFive(host);
    host.holding = outTargets({"1.htm", "2.htm"});
    host.fullWhileHeld = outTargets({"3.htm"});
    host.failing = failing;
    host.timeline = &heard;
    RecordingProgress progress;
    progress.timeline = &heard;
    const CopyOutcome outcome = runCopies(kFive, host, &progress);

    QCOMPARE(::closingMessage(kFive, outcome).split(u'\n'), lines);
    if (!parallel)
        QCOMPARE(heard.events(), timeline);
    // A try that met the full disk while copies were held is followed by their placing, then
    // by the next try.
    const QStringList log = host.log();
    const QString copy3 = QStringLiteral("copy /src/page.htm > /out/3.htm");
    const qsizetype first = log.indexOf(copy3);
    const qsizetype second = log.indexOf(copy3, first + 1);
    if (!parallel)
        QVERIFY(second > first);
    if (second > first) {
        const QStringList between = log.mid(first + 1, second - first - 1);
        QVERIFY2(between.contains("place /out/1.htm") || between.contains("place /out/2.htm"),
                 qPrintable(between.join(u'\n')));
    }
    QCOMPARE(log.count("place /out/1.htm"), 1);
    QCOMPARE(log.count("place /out/2.htm"), 1);
    QCOMPARE(host.inFlightWhilePlacing(), 0);
    // A copy tried twice still accounts for the source's size once.
    QCOMPARE(progress.bytes, 5 * 100);
    QCOMPARE(progress.made, outcome.made);
    QCOMPARE(progress.failed, outcome.failed);
    QCOMPARE(progress.batchWaits, progress.batchEnds);
    QCOMPARE(progress.finalWaits, 1);
    QCOMPARE(progress.waitsOutOfTurn, 0);
}

// A write-out that failed has each copy made asked whether it reached the device; those that
// did not are failures of their own, and a second write-out tells whether the rest are there.
void TestCopyRun::failedWriteOut_data()
{
    QTest::addColumn<Failing>("failing");
    QTest::addColumn<QList<FileStatus>>("writeOuts"); // the results in turn
    QTest::addColumn<Failing>("notOnDevice");
    QTest::addColumn<QStringList>("confirmed"); // the copies asked
    QTest::addColumn<QStringList>("lines");

    const QString eio = QStringLiteral("ошибка ввода-вывода");
    const QString bLost = "«\u2068b\u2069»: не сохранена на диске: " + eio;
    const Failing b = outFailing({{"b", lost(EIO)}});
    QTest::newRow("b lost, the second write-out succeeds")
        << Failing() << QList<FileStatus> {systemError(EIO), FileStatus()} << b
        << QStringList {"a", "b", "c"}
        << QStringList {"Ошибка. Записано 2 из 3 копий в \u2068/out\u2069", kFailedHeader, bLost};
    QTest::newRow("b lost, the second write-out fails too")
        << Failing() << QList<FileStatus> {systemError(EIO), systemError(EIO)} << b
        << QStringList {"a", "b", "c"}
        << QStringList {
               "Ошибка. Копии не удалось записать на диск: " + eio,
               "Создано 2 из 3 копий в \u2068/out\u2069, но на диске они могут быть неполными или "
               "отсутствовать.",
               kFailedHeader, bLost};
    QTest::newRow("a copy that failed is not asked")
        << outFailing({{"a", systemError(EACCES)}})
        << QList<FileStatus> {systemError(EIO), FileStatus()} << b << QStringList {"b", "c"}
        << QStringList {"Ошибка. Записано 1 из 3 копий в \u2068/out\u2069", kFailedHeader,
                        "«\u2068a\u2069»: нет доступа", bLost};
    QTest::newRow("every copy lost, the device still failing: none said made")
        << Failing() << QList<FileStatus> {systemError(EIO), systemError(EIO)}
        << outFailing({{"a", lost(EIO)}, {"b", lost(EIO)}, {"c", lost(EIO)}})
        << QStringList {"a", "b", "c"}
        << QStringList {"Ошибка. Копии не удалось записать на диск: " + eio, kFailedHeader,
                        "«\u2068a\u2069»: не сохранена на диске: " + eio, bLost,
                        "«\u2068c\u2069»: не сохранена на диске: " + eio};
    QTest::newRow("every copy found on the device, the device well again")
        << Failing() << QList<FileStatus> {systemError(EIO), FileStatus()} << Failing()
        << QStringList {"a", "b", "c"} << QStringList {kSuccess + "\u2068/out\u2069"};
    QTest::newRow("the wait stopped: nothing asked")
        << Failing() << QList<FileStatus> {FileStatus::of(FileProblem::Cancelled)} << b
        << QStringList()
        << QStringList {
               "Ожидание записи на диск прервано. Создано 3 из 3 копий в \u2068/out\u2069, но они, "
               "возможно, ещё не сохранены на диске.",
               "Не извлекайте носитель и не выключайте компьютер, пока система не "
               "закончит запись."};
}

void TestCopyRun::failedWriteOut()
{
    QFETCH(Failing, failing);
    QFETCH(QList<FileStatus>, writeOuts);
    QFETCH(Failing, notOnDevice);
    QFETCH(QStringList, confirmed);
    QFETCH(QStringList, lines);

    const CopyRequest request = list(CopyMode::ListFlat, "\r\na\r\nb\r\nc\r\n");
    RecordingHost host;
    host.failing = failing;
    host.writeOutResults = writeOuts;
    host.notOnDevice = notOnDevice;
    RecordingProgress progress;
    const CopyOutcome outcome = runCopies(request, host, &progress);

    QCOMPARE(host.confirmed, confirmed);
    QCOMPARE(host.writeOuts, qsizetype(writeOuts.size()));
    QCOMPARE(outcome.writeOut, writeOuts.last());
    QCOMPARE(::closingMessage(request, outcome).split(u'\n'), lines);
    QCOMPARE(outcome.made + outcome.failed, outcome.planned);
    QCOMPARE(progress.finalWaits, 1);
}

// Where the device may lie, each copy made is read back after the final wait; one that the
// device did not keep is a failed copy, never "written".
void TestCopyRun::readBack_data()
{
    QTest::addColumn<bool>("checks");
    QTest::addColumn<Failing>("failing");
    QTest::addColumn<FileStatus>("writeOut");
    QTest::addColumn<Failing>("badOnDevice");
    QTest::addColumn<qint64>("stopAfterChecks");
    QTest::addColumn<QStringList>("checked"); // the copies read back, in order
    QTest::addColumn<qint64>("checkedGood");
    QTest::addColumn<QStringList>("lines");

    const qint64 never = std::numeric_limits<qint64>::max();
    const FileStatus different = FileStatus::of(FileProblem::DifferentOnDevice);
    const FileStatus unreadable {FileProblem::UnreadableOnDevice, EIO};
    const QString differs =
        QStringLiteral(": на носителе другие данные (носитель неисправен или поддельный)");
    const QString faulty =
        QStringLiteral("Носитель, по-видимому, неисправен или поддельный: ни одна копия не "
                       "прочиталась с него такой, какой была записана.");
    const QStringList all {"a", "b", "c"};

    QTest::newRow("a fixed disk: nothing read back")
        << false << Failing() << FileStatus() << outFailing({{"b", different}}) << never
        << QStringList() << qint64(0) << QStringList {kSuccess + "\u2068/out\u2069"};
    QTest::newRow("every copy reads back as written")
        << true << Failing() << FileStatus() << Failing() << never << all << qint64(3)
        << QStringList {kSuccess + "\u2068/out\u2069"};
    QTest::newRow("one byte different in b")
        << true << Failing() << FileStatus() << outFailing({{"b", different}}) << never << all
        << qint64(2)
        << QStringList {"Ошибка. Записано 2 из 3 копий в \u2068/out\u2069", kFailedHeader,
                        "«⁨b⁩»" + differs};
    QTest::newRow("an input/output error reading c back")
        << true << Failing() << FileStatus() << outFailing({{"c", unreadable}}) << never << all
        << qint64(2)
        << QStringList {"Ошибка. Записано 2 из 3 копий в \u2068/out\u2069", kFailedHeader,
                        "«⁨c⁩»: не читается с носителя"};
    QTest::newRow("a copy that failed is not read back")
        << true << outFailing({{"a", systemError(EACCES)}}) << FileStatus()
        << outFailing({{"c", different}}) << never << QStringList {"b", "c"} << qint64(1)
        << QStringList {"Ошибка. Записано 1 из 3 копий в \u2068/out\u2069", kFailedHeader,
                        "«⁨a⁩»: нет доступа", "«⁨c⁩»" + differs};
    QTest::newRow("nothing reads back: the medium is faulty")
        << true << Failing() << FileStatus()
        << outFailing({{"a", different}, {"b", unreadable}, {"c", different}}) << never << all
        << qint64(0) << QStringList {kError, "«⁨a⁩»" + differs, faulty};
    QTest::newRow("one good among bad ones: the copies are named, not the medium")
        << true << Failing() << FileStatus() << outFailing({{"a", different}, {"c", unreadable}})
        << never << all << qint64(1)
        << QStringList {"Ошибка. Записано 1 из 3 копий в \u2068/out\u2069", kFailedHeader,
                        "«⁨a⁩»" + differs,
                        "«⁨c⁩»: не читается с носителя"};
    QTest::newRow("stopped after the first copy")
        << true << Failing() << FileStatus() << Failing() << qint64(1) << QStringList {"a"}
        << qint64(1)
        << QStringList {"Проверка копий прервана. Записано 3 из 3 копий в \u2068/out\u2069, из них "
                        "проверено 1."};
    QTest::newRow("stopped after a bad copy: no verdict on the medium")
        << true << Failing() << FileStatus() << outFailing({{"a", different}}) << qint64(1)
        << QStringList {"a"} << qint64(0)
        << QStringList {"Проверка копий прервана. Записано 2 из 3 копий в \u2068/out\u2069, из них "
                        "проверено 0.",
                        kFailedHeader, "«⁨a⁩»" + differs};
    QTest::newRow("stopped while b was read")
        << true << Failing() << FileStatus()
        << outFailing({{"b", FileStatus::of(FileProblem::Cancelled)}}) << never
        << QStringList {"a", "b"} << qint64(1)
        << QStringList {"Проверка копий прервана. Записано 3 из 3 копий в \u2068/out\u2069, из них "
                        "проверено 1."};
    QTest::newRow("the wait stopped: nothing read back")
        << true << Failing() << FileStatus::of(FileProblem::Cancelled) << Failing() << never
        << QStringList() << qint64(0)
        << QStringList {
               "Ожидание записи на диск прервано. Создано 3 из 3 копий в \u2068/out\u2069, но они, "
               "возможно, ещё не сохранены на диске.",
               "Не извлекайте носитель и не выключайте компьютер, пока система не "
               "закончит запись."};
}

void TestCopyRun::readBack()
{
    QFETCH(bool, checks);
    QFETCH(Failing, failing);
    QFETCH(FileStatus, writeOut);
    QFETCH(Failing, badOnDevice);
    QFETCH(qint64, stopAfterChecks);
    QFETCH(QStringList, checked);
    QFETCH(qint64, checkedGood);
    QFETCH(QStringList, lines);

    const CopyRequest request = list(CopyMode::ListFlat, "\r\na\r\nb\r\nc\r\n");
    RecordingHost host;
    host.checks = checks;
    host.failing = failing;
    host.writeOutResult = writeOut;
    host.badOnDevice = badOnDevice;
    host.sourceBytes = 300;
    RecordingProgress progress;
    progress.stopAfterChecks = stopAfterChecks;
    const CopyOutcome outcome = runCopies(request, host, &progress);

    QCOMPARE(host.checkedNames, checked);
    QCOMPARE(::closingMessage(request, outcome).split(u'\n'), lines);
    QCOMPARE(outcome.checked, checkedGood);
    QCOMPARE(outcome.checkRan, !checked.isEmpty());
    QCOMPARE(outcome.made + outcome.failed, outcome.planned);
    // Each copy is read back under its own key, the one it was made with.
    for (qsizetype i = 0; i < host.checkedKeys.size(); ++i)
        QCOMPARE(host.checkedKeys.at(i),
                 qint64(QStringList({"a", "b", "c"}).indexOf(host.checkedNames.at(i))));
    // The check follows the final wait, and the progress hears every copy and byte read back.
    QCOMPARE(progress.waitsOutOfTurn, 0);
    QCOMPARE(progress.checkStarts.size(), outcome.checkRan ? 1 : 0);
    if (outcome.checkRan)
        QCOMPARE(progress.checkStarts.first(),
                 QString("%1 × %2").arg(3 - failing.size()).arg((3 - failing.size()) * 300));
    QCOMPARE(progress.checkedGood, checkedGood);
    QCOMPARE(progress.checkedGood + progress.checkedBad,
             qint64(checked.size()) -
                 (outcome.checkStopped && stopAfterChecks == std::numeric_limits<qint64>::max()
                      ? 1
                      : 0));
    QCOMPARE(progress.checkedBytes, 300 * (progress.checkedGood + progress.checkedBad));
    QCOMPARE(progress.made - progress.checkedBad, outcome.made);
}

// The tally keeps the places of the copies made as runs of consecutive places, heard in any
// order, as two threads and the held copies bring them.
void TestCopyRun::madeRanges_data()
{
    QTest::addColumn<QList<qint64>>("recorded");
    QTest::addColumn<QString>("made"); // runs "first-last" and single places

    QTest::newRow("none") << QList<qint64>() << "";
    QTest::newRow("in order") << QList<qint64> {0, 1, 2, 3} << "0-3";
    QTest::newRow("backwards") << QList<qint64> {3, 2, 1, 0} << "0-3";
    QTest::newRow("gaps") << QList<qint64> {0, 2, 4} << "0 2 4";
    QTest::newRow("a gap filled joins two runs") << QList<qint64> {0, 1, 3, 4, 2} << "0-4";
    QTest::newRow("a run grown at its start") << QList<qint64> {5, 6, 4, 3} << "3-6";
    QTest::newRow("pairs out of order") << QList<qint64> {1, 0, 3, 2, 5, 4, 7} << "0-5 7";
    QTest::newRow("a repeat inside a run") << QList<qint64> {0, 1, 2, 1} << "0-2";
    QTest::newRow("a repeat at a run's start") << QList<qint64> {4, 5, 4} << "4-5";
    QTest::newRow("a repeat at a run's end") << QList<qint64> {4, 5, 5, 6} << "4-6";
    QTest::newRow("a lone place twice") << QList<qint64> {7, 7} << "7";
    QTest::newRow("far places") << QList<qint64> {1000000000001, 999999999999, 1000000000000}
                                << "999999999999-1000000000001";
}

void TestCopyRun::madeRanges()
{
    QFETCH(QList<qint64>, recorded);
    QFETCH(QString, made);

    QSet<qint64> expected;
    for (const QString &run : made.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList ends = run.split(u'-');
        for (qint64 place = ends.first().toLongLong(); place <= ends.last().toLongLong(); ++place)
            expected.insert(place);
    }

    CopyTally tally;
    for (const qint64 place : recorded)
        tally.recordMade(place);

    // Every place heard and its neighbours, where a run might end one too early or too late.
    QSet<qint64> probes {0};
    for (const qint64 place : std::as_const(expected))
        probes << place - 1 << place << place + 1;
    for (const qint64 place : std::as_const(probes))
        QVERIFY2(tally.wasMade(place) == expected.contains(place),
                 qPrintable(QString::number(place)));
    if (QSet<qint64>(recorded.cbegin(), recorded.cend()).size() == recorded.size())
        QCOMPARE(tally.made(), qint64(recorded.size()));
}

QTEST_APPLESS_MAIN(TestCopyRun)
#include "tst_copyrun.moc"
