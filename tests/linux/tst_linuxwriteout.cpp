#include "engine/ClosingMessage.h"
#include "engine/CopyPlan.h"
#include "engine/CopyRun.h"
#include "linux/LinuxFileOperations.h"
#include "tests/linux/FileStatusText.h"
#include "tests/linux/LoopDisk.h"
#include "tests/linux/ScriptedSyscalls.h"
#include "tests/support/CopyRequests.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <future>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace TestFiles;

namespace {

// The output folder as the messages show it: set apart like the names of the copies.
QString shownFolder(const QString &folder)
{
    return QChar(0x2068) + folder + QChar(0x2069);
}

// Hears a run's waits for the device, and stops the copies or the final wait when told to.
class WaitWatcher : public CopyProgress
{
public:
    void bytesWritten(qint64 bytes) override { m_bytes += bytes; }
    void copyFinished(bool) override { ++m_ended; }
    bool cancelRequested() const override
    {
        return m_ended >= stopAfterCopies ||
            (stopInBatchWait > 0 && m_batchWaiting && batchWaits >= stopInBatchWait);
    }
    void bytesOnDevice(qint64 bytes) override
    {
        largestOnDevice = qMax(largestOnDevice.load(), bytes);
        if (m_finalWait)
            ++reportsWhileWaiting;
    }
    void waitForDeviceStarted(bool final) override
    {
        if (final) {
            m_finalWait = true;
            ++finalWaits;
        } else {
            ++batchWaits;
            m_batchWaiting = true;
        }
    }
    void waitForDeviceEnded() override { m_batchWaiting = false; }
    bool stopWaitingRequested() const override
    {
        return stopWaiting && m_finalWait && reportsWhileWaiting > 0;
    }

    qint64 bytes() const { return m_bytes; }

    qint64 stopAfterCopies = std::numeric_limits<qint64>::max();
    int stopInBatchWait = 0; // "Отмена" in that batch's wait for the device (1, 2 …); 0: none
    bool stopWaiting = false;
    std::atomic<int> finalWaits {0};
    std::atomic<int> batchWaits {0};
    std::atomic<int> reportsWhileWaiting {0};
    std::atomic<qint64> largestOnDevice {-1};

private:
    std::atomic<qint64> m_bytes {0};
    std::atomic<qint64> m_ended {0};
    std::atomic<bool> m_finalWait {false};
    std::atomic<bool> m_batchWaiting {false};
};

// Whether files in `folder` may be made unnamed (O_TMPFILE): only such copies are held.
bool takesUnnamedFiles(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The names of a request's copies, relative to the output folder, in their order.
QStringList plannedNames(const CopyRequest &request)
{
    CopyPlan plan(request);
    PlannedCopy copy;
    QStringList names;
    while (plan.take(copy))
        names << (copy.hasFolder ? copy.folder + '/' + copy.fileName : copy.fileName);
    return names;
}

// What stood under a name before a run replaced it: the name itself, so that content that went
// under a wrong name shows.
QByteArray oldContent(const QString &name)
{
    return "old " + name.toUtf8();
}

QStringList lines(const QString &message)
{
    return message.split(u'\n');
}

} // namespace

Q_DECLARE_METATYPE(CopyMode)
Q_DECLARE_METATYPE(LoopDisk::Kind)

class TestLinuxWriteOut : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writeOutFails_data();
    void writeOutFails();
    void waitStopped();
    void stoppedCopiesWrittenOut();
    void replacedAfterSync_data();
    void replacedAfterSync();
    void failedSyncKeepsOldContent();
    void everyFileSystemWrittenOut();
    void deviceHoldsEveryCopy();
    void replacingRunWaitsPerBatch_data();
    void replacingRunWaitsPerBatch();
    void copyNotOnDeviceNamed_data();
    void copyNotOnDeviceNamed();
    void deviceFigures_data();
    void deviceFigures();
    void deviceFiguresOfALoopDisk_data();
    void deviceFiguresOfALoopDisk();
    void heldCopiesInFolders_data();
    void heldCopiesInFolders();

private:
    CopyRequest request(int count) const
    {
        return CopyRequests::numbered(CopyMode::NumberedFlat, "c", 1, QString(), count,
                                      QStringLiteral("htm"), m_dir->filePath("src"), m_out);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_out;
    QByteArray m_bytes;
};

void TestLinuxWriteOut::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("src")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    m_out = m_dir->filePath(QStringLiteral("out"));
    m_bytes = pattern(20000);
    QVERIFY(write(m_dir->filePath(QStringLiteral("src/page.htm")), m_bytes));
}

// The device could not take the copies: no copy may be called written.
void TestLinuxWriteOut::writeOutFails_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");

    QTest::newRow("input/output error (a stick pulled out)") << EIO << "ошибка ввода-вывода";
    QTest::newRow("no space when the blocks are placed") << ENOSPC << "нет места на диске";
    QTest::newRow("quota met when the blocks are placed") << EDQUOT << "превышена квота диска";
}

void TestLinuxWriteOut::writeOutFails()
{
    QFETCH(int, error);
    QFETCH(QString, reason);

    ScriptedSyscalls sys;
    sys.syncError = error;
    LinuxFileOperations files(&sys);
    WaitWatcher watcher;
    const CopyOutcome outcome = runCopies(request(3), files, &watcher);
    QCOMPARE(outcome.made, 3);
    QCOMPARE(outcome.writeOut, FileStatus::fromErrno(error));
    // Each copy was asked on its own and said nothing against itself; the second write-out,
    // which tells whether the device holds them now, failed as well.
    QCOMPARE(sys.dataSyncCalls.load(), 3);
    QCOMPARE(sys.syncCalls.load(), 2);
    QCOMPARE(watcher.finalWaits.load(), 1);

    const QString message = closingMessage(request(3), outcome);
    QCOMPARE(lines(message),
             QStringList({"Ошибка. Копии не удалось записать на диск: " + reason,
                          "Создано 3 из 3 копий в " + shownFolder(m_out) +
                              ", но на диске они могут быть неполными или отсутствовать."}));
    QVERIFY(!message.contains(kAllWrittenText));
    QVERIFY(!message.contains(QStringLiteral("Записано")));
}

// "Отмена" while the system writes the copies out: the run returns at once, and the message
// warns that they may not be on the device yet.
void TestLinuxWriteOut::waitStopped()
{
    ScriptedSyscalls sys;
    // At every look the device has written 5 MiB more, far more than the run: only the run's
    // part is told.
    std::atomic<long long> sectors {1000};
    sys.sectorsWritten = [&sectors](dev_t) { return sectors += (5 << 20) / 512; };
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    sys.duringSync = [released] { released.wait(); };
    {
        LinuxFileOperations files(&sys);
        // Released before the file operations go, which wait for calls that are the test's own.
        auto letSyncEnd = qScopeGuard([&release] { release.set_value(); });
        WaitWatcher watcher;
        watcher.stopWaiting = true;
        const CopyOutcome outcome = runCopies(request(4), files, &watcher);
        // Returned while the write-out is still held up.
        QCOMPARE(released.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        QCOMPARE(outcome.made, 4);
        QCOMPARE(outcome.writeOut, FileStatus::of(FileProblem::Cancelled));
        QVERIFY(watcher.reportsWhileWaiting > 0);
        QCOMPARE(watcher.largestOnDevice.load(), watcher.bytes());
        QCOMPARE(
            lines(closingMessage(request(4), outcome)),
            QStringList({"Ожидание записи на диск прервано. Создано 4 из 4 копий в " +
                             shownFolder(m_out) + ", но они, возможно, ещё не сохранены на диске.",
                         "Не извлекайте носитель и не выключайте компьютер, пока система не "
                         "закончит запись."}));
        QCOMPARE(tree(m_out), QStringList({"c1.htm", "c2.htm", "c3.htm", "c4.htm"}));
    }
    // A stopped wait asks no copy whether it is on the device.
    QCOMPARE(sys.syncCalls.load(), 1);
    QCOMPARE(sys.dataSyncCalls.load(), 0);
}

// A run stopped with "Отмена" still waits for the copies that it counts as written.
void TestLinuxWriteOut::stoppedCopiesWrittenOut()
{
    ScriptedSyscalls sys;
    LinuxFileOperations files(&sys);
    WaitWatcher watcher;
    watcher.stopAfterCopies = 2;
    const CopyOutcome outcome = runCopies(request(5), files, &watcher);
    // The second copying thread may finish the copy it has in hand after the stop.
    QVERIFY2(outcome.made >= 2 && outcome.made < 5, qPrintable(QString::number(outcome.made)));
    QCOMPARE(sys.syncCalls.load(), 1);
    QCOMPARE(closingMessage(request(5), outcome),
             QString("Запись остановлена. Записано %1 из 5 копий в ").arg(outcome.made) +
                 shownFolder(m_out));

    // Nothing made, nothing to wait for.
    ScriptedSyscalls none;
    LinuxFileOperations noFiles(&none);
    WaitWatcher stopAtOnce;
    stopAtOnce.stopAfterCopies = 0;
    QCOMPARE(runCopies(request(5), noFiles, &stopAtOnce).made, 0);
    QCOMPARE(none.syncCalls.load(), 0);
    QCOMPARE(stopAtOnce.finalWaits.load(), 0);
}

// The old content of a replaced file goes only once the new content is on the device: each copy
// synced on its own (fdatasync), or, for unnamed copies in a run, the file system written out
// (syncfs) for a batch of them. A new name costs no such wait.
void TestLinuxWriteOut::replacedAfterSync_data()
{
    QTest::addColumn<bool>("inRun");
    QTest::addColumn<bool>("unnamedFiles");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("dataSyncs");
    QTest::addColumn<int>("fileSystemSyncs");
    QTest::addColumn<int>("fileLimit"); // the process's own when 0

    QTest::newRow("replaced, unnamed file") << false << true << true << 1 << 0 << 0;
    QTest::newRow("replaced, temporary name") << false << false << true << 1 << 0 << 0;
    QTest::newRow("new, unnamed file") << false << true << false << 0 << 0 << 0;
    QTest::newRow("new, temporary name") << false << false << false << 0 << 0 << 0;
    // In a run: the batch's write-out, then the run's own.
    QTest::newRow("run, replaced, unnamed file") << true << true << true << 0 << 2 << 0;
    QTest::newRow("run, replaced, temporary name") << true << false << true << 1 << 1 << 0;
    QTest::newRow("run, new, unnamed file") << true << true << false << 0 << 1 << 0;
    QTest::newRow("run, new, temporary name") << true << false << false << 0 << 1 << 0;
    // Where the process may open few files, no copy is held: each is synced on its own.
    QTest::newRow("run, replaced, unnamed file, few open files")
        << true << true << true << 1 << 1 << 40;
}

void TestLinuxWriteOut::replacedAfterSync()
{
    QFETCH(bool, inRun);
    QFETCH(bool, unnamedFiles);
    QFETCH(bool, existing);
    QFETCH(int, dataSyncs);
    QFETCH(int, fileSystemSyncs);
    QFETCH(int, fileLimit);

    if (unnamedFiles && !takesUnnamedFiles(m_out))
        QSKIP("the temporary folder's file system makes no unnamed files");
    const QString target = m_out + "/c1.htm";
    if (existing)
        QVERIFY(write(target, "old"));
    ScriptedSyscalls sys;
    sys.fileLimit = fileLimit;
    if (!unnamedFiles)
        sys.unnamedError = EOPNOTSUPP;
    // What stands under the name when the device is first asked to keep the new data.
    QByteArray seenAtSync;
    bool synced = false;
    const auto look = [&] {
        if (!std::exchange(synced, true))
            seenAtSync = read(target);
    };
    sys.duringDataSync = look;
    sys.duringSync = look;
    LinuxFileOperations files(&sys);
    if (inRun) {
        QVERIFY(runCopies(request(1), files).allMade());
    } else {
        QCOMPARE(files.copyFile(m_dir->filePath("src/page.htm"), target), FileStatus::success());
    }
    QCOMPARE(sys.dataSyncCalls.load(), dataSyncs);
    QCOMPARE(sys.syncCalls.load(), fileSystemSyncs);
    if (existing)
        QCOMPARE(seenAtSync, QByteArray("old"));
    QCOMPARE(read(target), m_bytes);
    QCOMPARE(tree(m_out), QStringList({"c1.htm"}));
}

// New content that cannot be made safe on the device replaces nothing, whether the copy was
// synced on its own or held for a batch that the device did not take.
void TestLinuxWriteOut::failedSyncKeepsOldContent()
{
    const QString target = m_out + "/c1.htm";
    for (const bool inRun : {false, true}) {
        for (const bool unnamedFiles : {true, false}) {
            if (unnamedFiles && !takesUnnamedFiles(m_out))
                continue;
            QVERIFY(write(target, "old"));
            ScriptedSyscalls sys;
            sys.dataSyncError = EIO;
            sys.syncError = EIO;
            if (!unnamedFiles)
                sys.unnamedError = EOPNOTSUPP;
            LinuxFileOperations files(&sys);
            if (inRun) {
                const CopyOutcome outcome = runCopies(request(1), files);
                QCOMPARE(outcome.made, 0);
                QCOMPARE(outcome.failed, 1);
                QCOMPARE(outcome.failures.value(0).status, FileStatus::fromErrno(EIO));
                QCOMPARE(closingMessage(request(1), outcome),
                         "Ошибка. Файлы не записаны\n«\u2068c1.htm\u2069»: ошибка ввода-вывода");
            } else {
                QCOMPARE(files.copyFile(m_dir->filePath("src/page.htm"), target),
                         FileStatus::fromErrno(EIO));
            }
            QCOMPARE(read(target), QByteArray("old"));
            QCOMPARE(tree(m_out), QStringList({"c1.htm"}));
        }
    }
}

// A folder beneath the output folder may be another file system's mount point: the copies there
// are waited for too.
void TestLinuxWriteOut::everyFileSystemWrittenOut()
{
    if (::geteuid() != 0)
        QSKIP("mounting a file system needs root");
    const QString inner = m_out + "/inner";
    QVERIFY(QDir().mkpath(inner));
    if (::mount("klovix-test", QFile::encodeName(inner).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP(qPrintable("no tmpfs to be had: " + qt_error_string(errno)));
    auto unmount =
        qScopeGuard([&inner] { ::umount2(QFile::encodeName(inner).constData(), MNT_DETACH); });

    ScriptedSyscalls sys;
    LinuxFileOperations files(&sys);
    const CopyRequest names = CopyRequests::list(CopyMode::ListFlat, "\r\na.htm\r\ninner/b.htm\r\n",
                                                 m_dir->filePath("src"), m_out);
    const CopyOutcome outcome = runCopies(names, files);
    QVERIFY(outcome.allMade());
    QCOMPARE(sys.syncCalls.load(), 2);
    QCOMPARE(read(inner + "/b.htm"), m_bytes);
}

// The device itself, read at the moment the run reports, as a stick pulled out then would be:
// every copy must be on it, whole.
void TestLinuxWriteOut::deviceHoldsEveryCopy()
{
    if (const QString missing = LoopDisk::missingTool(LoopDisk::Kind::Ext4); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const QString image = m_dir->filePath("disk.img");
    QString error;
    QVERIFY2(LoopDisk::makeImage(image, 64, LoopDisk::Kind::Ext4, error), qPrintable(error));
    const QString mountPoint = m_dir->filePath("stick");
    QVERIFY(QDir().mkpath(mountPoint));

    const QByteArray scan = pattern(3 << 20, 5);
    QVERIFY(write(m_dir->filePath("src/page.htm"), scan));
    const QString snapshot = m_dir->filePath("pulled.img");
    {
        LoopDisk stick(image, mountPoint);
        if (!stick.mounted())
            QSKIP(qPrintable("no loop device to be had: " + stick.error()));
        const QString out = mountPoint + "/out";
        QVERIFY(QDir().mkpath(out));
        LinuxFileOperations files;
        const CopyRequest eight =
            CopyRequests::numbered(CopyMode::NumberedFlat, "scan", 1, QString(), 8,
                                   QStringLiteral("htm"), m_dir->filePath("src"), out);
        const CopyOutcome outcome = runCopies(eight, files);
        // The closing message is due now: what the device holds at this moment is what a stick
        // pulled out now would hold.
        QVERIFY(QFile::copy(image, snapshot));
        QVERIFY(outcome.allMade());
    }

    const QString replugged = m_dir->filePath("replugged");
    QVERIFY(QDir().mkpath(replugged));
    LoopDisk again(snapshot, replugged);
    QVERIFY2(again.mounted(), qPrintable(again.error()));
    for (int n = 1; n <= 8; ++n) {
        const QString copy = QString("%1/out/scan%2.htm").arg(replugged).arg(n);
        QVERIFY2(read(copy) == scan, qPrintable(copy + " is not whole on the device"));
    }
}

// A run that replaces many files holds the new copies, unnamed, and puts them in place a batch
// at a time behind one write-out of the file system, where a sync of each copy would cost a
// journal commit apiece. A batch that the device does not take replaces nothing, and a stop in a
// batch's wait leaves the old files under every name not yet replaced.
void TestLinuxWriteOut::replacingRunWaitsPerBatch_data()
{
    QTest::addColumn<bool>("loopDisk"); // else the temporary folder's own file system
    QTest::addColumn<QList<int>>("syncErrors"); // each write-out's error in turn, 0: none
    QTest::addColumn<int>("stopInBatchWait"); // 0: no stop

    QTest::newRow("every batch put in place") << false << QList<int>() << 0;
    QTest::newRow("every batch put in place, ext4 disk") << true << QList<int>() << 0;
    QTest::newRow("first batch not taken by the device") << false << QList<int>({EIO}) << 0;
    QTest::newRow("stopped in the second batch's wait") << false << QList<int>() << 2;
}

void TestLinuxWriteOut::replacingRunWaitsPerBatch()
{
    QFETCH(bool, loopDisk);
    QFETCH(QList<int>, syncErrors);
    QFETCH(int, stopInBatchWait);

    QString out = m_out;
    std::unique_ptr<LoopDisk> disk;
    if (loopDisk) {
        if (const QString missing = LoopDisk::missingTool(LoopDisk::Kind::Ext4); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString image = m_dir->filePath("disk.img");
        QString error;
        QVERIFY2(LoopDisk::makeImage(image, 64, LoopDisk::Kind::Ext4, error), qPrintable(error));
        const QString mountPoint = m_dir->filePath("disk");
        QVERIFY(QDir().mkpath(mountPoint));
        disk = std::make_unique<LoopDisk>(image, mountPoint);
        if (!disk->mounted())
            QSKIP(qPrintable("no loop device to be had: " + disk->error()));
        out = mountPoint + "/out";
        QVERIFY(QDir().mkpath(out));
    }
    if (!takesUnnamedFiles(out))
        QSKIP("the file system makes no unnamed files, so no copy is held");

    constexpr int kCopies = 40; // two whole batches of 16 or a few more, and a part of one
    const CopyRequest replacing =
        CopyRequests::numbered(CopyMode::NumberedFlat, "c", 1, QString(), kCopies,
                               QStringLiteral("htm"), m_dir->filePath("src"), out);
    const QStringList names = plannedNames(replacing);
    for (const QString &name : names)
        QVERIFY(write(out + '/' + name, oldContent(name)));
    ScriptedSyscalls sys;
    sys.fileLimit = 108; // batches of 16, beside 11 files waiting to be closed
    sys.syncErrors = std::vector<int>(syncErrors.begin(), syncErrors.end());
    // The stopped batch's write-out takes its time: it ends only after the run has returned.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> syncs {0};
    sys.duringSync = [released, &syncs, stopInBatchWait] {
        if (++syncs == stopInBatchWait)
            released.wait();
    };
    LinuxFileOperations files(&sys);
    auto letSyncEnd = qScopeGuard([&release] { release.set_value(); });
    WaitWatcher watcher;
    watcher.stopInBatchWait = stopInBatchWait;
    const CopyOutcome outcome = runCopies(replacing, files, &watcher);

    if (stopInBatchWait > 0) {
        // The run did not wait for the stopped batch's write-out to end.
        QCOMPARE(released.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    }
    // No copy was synced on its own.
    QCOMPARE(sys.dataSyncCalls.load(), 0);
    QCOMPARE(watcher.batchWaits.load(), 2);
    QCOMPARE(watcher.finalWaits.load(), 1);
    // Each file is whole, old or new; none lies under another's name, and no temporary is left.
    QStringList replaced;
    for (const QString &name : names) {
        const QByteArray content = read(out + '/' + name);
        if (content == m_bytes)
            replaced << name;
        else
            QVERIFY2(content == oldContent(name), qPrintable(name + " holds neither content"));
    }
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(tree(out), sorted);
    QCOMPARE(outcome.made, replaced.size());

    const QStringList message = lines(closingMessage(replacing, outcome));
    if (stopInBatchWait > 0) {
        // The first batch was put in place; the second was let go.
        QVERIFY2(replaced.size() >= 16 && replaced.size() < kCopies,
                 qPrintable(replaced.join(' ')));
        QCOMPARE(outcome.failed, 0);
        QCOMPARE(sys.syncCalls.load(), 3); // the two batches', then the run's own
        QCOMPARE(
            message,
            QStringList(
                {QString("Запись остановлена. Записано %1 из 40 копий в ").arg(replaced.size()) +
                 shownFolder(out)}));
    } else if (!syncErrors.isEmpty()) {
        // The first batch is named as failed, the rest were put in place.
        QVERIFY2(replaced.size() <= kCopies - 16 && replaced.size() > 0,
                 qPrintable(replaced.join(' ')));
        QCOMPARE(outcome.failed, kCopies - replaced.size());
        QCOMPARE(sys.syncCalls.load(), 4);
        QCOMPARE(message.mid(0, 7),
                 QStringList({QString("Ошибка. Записано %1 из 40 копий в ").arg(replaced.size()) +
                                  shownFolder(out),
                              "Не записаны:", "«\u2068c1.htm\u2069»: ошибка ввода-вывода",
                              "«\u2068c2.htm\u2069»: ошибка ввода-вывода",
                              "«\u2068c3.htm\u2069»: ошибка ввода-вывода",
                              "«\u2068c4.htm\u2069»: ошибка ввода-вывода",
                              "«\u2068c5.htm\u2069»: ошибка ввода-вывода"}));
        for (const CopyFailure &failure : outcome.failures)
            QVERIFY(!replaced.contains(failure.name));
    } else {
        QVERIFY(outcome.allMade());
        // One write-out for each batch, one for the part batch at the end, one for the run.
        QCOMPARE(sys.syncCalls.load(), 4);
        QCOMPARE(message, QStringList({"Файлы записаны в " + shownFolder(out)}));
    }
}

// When the write-out at the end fails, each copy is asked whether its data reached the device;
// a copy whose write-back failed is named with the reason, the others count as written once a
// second write-out succeeds.
void TestLinuxWriteOut::copyNotOnDeviceNamed_data()
{
    QTest::addColumn<CopyMode>("mode");
    QTest::addColumn<bool>("replacing"); // the copies replace files: they are held for a batch
    QTest::addColumn<QString>("lost"); // the copy whose write-back fails

    QTest::newRow("new files") << CopyMode::NumberedFlat << false << "c2.htm";
    QTest::newRow("in folders of their own") << CopyMode::NumberedFolders << false << "c2/c2.htm";
    QTest::newRow("replacing files") << CopyMode::NumberedFlat << true << "c2.htm";
    QTest::newRow("replacing files in folders of their own")
        << CopyMode::NumberedFolders << true << "c3/c3.htm";
}

void TestLinuxWriteOut::copyNotOnDeviceNamed()
{
    QFETCH(CopyMode, mode);
    QFETCH(bool, replacing);
    QFETCH(QString, lost);

    if (replacing && !takesUnnamedFiles(m_out))
        QSKIP("the temporary folder's file system makes no unnamed files, so no copy is held");
    const CopyRequest three = CopyRequests::numbered(
        mode, "c", 1, QString(), 3, QStringLiteral("htm"), m_dir->filePath("src"), m_out);
    const QStringList names = plannedNames(three);
    if (replacing) {
        for (const QString &name : names) {
            QVERIFY(QDir(m_out).mkpath(QFileInfo(name).path()));
            QVERIFY(write(m_out + '/' + name, oldContent(name)));
        }
    }

    ScriptedSyscalls sys;
    // Held copies have the batch's write-out first, which succeeds; the run's own fails.
    sys.syncErrors = replacing ? std::vector<int>({0, EIO}) : std::vector<int>({EIO});
    sys.failingSyncName = QFile::encodeName(QFileInfo(lost).fileName());
    sys.failingSyncError = EIO;
    LinuxFileOperations files(&sys);
    WaitWatcher watcher;
    const CopyOutcome outcome = runCopies(three, files, &watcher);

    QCOMPARE(outcome.writeOut, FileStatus::success());
    QCOMPARE(outcome.made, 2);
    QCOMPARE(outcome.failed, 1);
    QCOMPARE(outcome.failures.value(0).name, lost);
    QCOMPARE(outcome.failures.value(0).status, FileStatus(FileProblem::NotOnDevice, EIO));
    QCOMPARE(
        lines(closingMessage(three, outcome)),
        QStringList({"Ошибка. Записано 2 из 3 копий в " + shownFolder(m_out), "Не записаны:",
                     "«\u2068" + lost + "\u2069»: не сохранена на диске: ошибка ввода-вывода"}));
    // Every copy was asked once, and the device written out again after the asking.
    QCOMPARE(sys.dataSyncCalls.load(), 3);
    QCOMPARE(sys.syncCalls.load(), replacing ? 3 : 2);
    QCOMPARE(watcher.finalWaits.load(), 1);
    for (const QString &name : names)
        QCOMPARE(read(m_out + '/' + name), m_bytes);
}

void TestLinuxWriteOut::deviceFigures_data()
{
    QTest::addColumn<qlonglong>("atStart"); // sectors, as the device says when the run begins
    QTest::addColumn<qlonglong>("later"); // and at every later look
    QTest::addColumn<qint64>("written");

    QTest::newRow("8 MiB since the run began") << 1000LL << 1000LL + 16384 << qint64(8 << 20);
    QTest::newRow("nothing since") << 7LL << 7LL << qint64(0);
    QTest::newRow("no count kept (memory, network)") << -1LL << -1LL << qint64(-1);
    QTest::newRow("a count only after the run began") << -1LL << 500LL << qint64(-1);
    QTest::newRow("a count that went back (the device came anew)") << 5000LL << 100LL << qint64(-1);
}

// How much the output device has written since the run began, by its own count of sectors.
void TestLinuxWriteOut::deviceFigures()
{
    QFETCH(qlonglong, atStart);
    QFETCH(qlonglong, later);
    QFETCH(qint64, written);

    ScriptedSyscalls sys;
    std::atomic<int> asks {0};
    sys.sectorsWritten = [&asks, atStart, later](dev_t) { return asks++ == 0 ? atStart : later; };
    LinuxFileOperations files(&sys);
    QCOMPARE(files.deviceBytesWritten(), qint64(-1)); // no run, no device
    files.beginRun(m_dir->filePath("src/page.htm"), m_out);
    QCOMPARE(sys.sectorsAskedOf.load(), statOf(m_out).st_dev);
    QCOMPARE(files.deviceBytesWritten(), written);
    QCOMPARE(files.deviceBytesWritten(), written); // the start is kept, not the last look
    files.endRun();
    QCOMPARE(files.deviceBytesWritten(), qint64(-1));

    // A run tells its progress no more than it wrote itself, and nothing where the device
    // cannot tell.
    asks = 0;
    WaitWatcher watcher;
    QVERIFY(runCopies(request(3), files, &watcher).allMade());
    QCOMPARE(watcher.largestOnDevice.load(), written < 0 ? -1 : qMin(written, 3 * qint64(20000)));
}

void TestLinuxWriteOut::deviceFiguresOfALoopDisk_data()
{
    QTest::addColumn<LoopDisk::Kind>("kind");
    QTest::addColumn<bool>("numberedAfterDevice"); // else found through the mount table
    QTest::addColumn<int>("mebibytes");
    QTest::addColumn<QString>("mountPoint"); // the mount table writes a space as "\040"

    QTest::newRow("ext4") << LoopDisk::Kind::Ext4 << true << 64 << "disk";
    // FUSE on a block device (fuseblk) takes the device's number, as the kernel's own do.
    QTest::newRow("exFAT through FUSE") << LoopDisk::Kind::ExFat << true << 64 << "disk";
    QTest::newRow("btrfs, numbered on its own")
        << LoopDisk::Kind::Btrfs << false << 128 << "my disk";
}

// The real count, from sysfs, of the block device behind the output folder's file system.
void TestLinuxWriteOut::deviceFiguresOfALoopDisk()
{
    QFETCH(LoopDisk::Kind, kind);
    QFETCH(bool, numberedAfterDevice);
    QFETCH(int, mebibytes);
    QFETCH(QString, mountPoint);
    if (const QString missing = LoopDisk::missingTool(kind); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const QString image = m_dir->filePath("disk.img");
    QString error;
    QVERIFY2(LoopDisk::makeImage(image, mebibytes, kind, error), qPrintable(error));
    mountPoint = m_dir->filePath(mountPoint);
    QVERIFY(QDir().mkpath(mountPoint));
    LoopDisk disk(image, mountPoint, kind);
    if (!disk.mounted())
        QSKIP(qPrintable("no loop device to be had: " + disk.error()));
    // The row is what it says it is.
    QCOMPARE(statOf(mountPoint).st_dev == statOf(disk.device()).st_rdev, numberedAfterDevice);

    constexpr qint64 kCopyBytes = qint64(1) << 20;
    QVERIFY(write(m_dir->filePath("src/page.htm"), pattern(int(kCopyBytes), 9)));
    LinuxFileOperations files;
    files.beginRun(m_dir->filePath("src/page.htm"), mountPoint);
    for (int n = 1; n <= 8; ++n) {
        QCOMPARE(files.copyFile(m_dir->filePath("src/page.htm"),
                                QString("%1/c%2.bin").arg(mountPoint).arg(n)),
                 FileStatus::success());
    }
    QCOMPARE(files.writeOut(nullptr), FileStatus::success());
    const qint64 written = files.deviceBytesWritten();
    files.endRun();
    QVERIFY2(written >= 8 * kCopyBytes && written < qint64(64) << 20,
             qPrintable(QString::number(written)));
}

void TestLinuxWriteOut::heldCopiesInFolders_data()
{
    QTest::addColumn<CopyMode>("mode");
    QTest::addColumn<QString>("names"); // a name list, for the list modes

    QString list = QStringLiteral("\r\n");
    for (int n = 1; n <= 40; ++n) {
        // Neighbours go into different folders, so that a folder's copies are apart.
        static const char *const folders[] = {"a/", "b/", "a/deep/", ""};
        list += QString("%1n%2\r\n").arg(folders[n % 4]).arg(n);
    }
    QTest::newRow("numbered folders") << CopyMode::NumberedFolders << QString();
    QTest::newRow("numbered folders, one name in all")
        << CopyMode::NumberedFoldersKeepName << QString();
    QTest::newRow("list into shared subfolders") << CopyMode::ListFlat << list;
}

// Held copies in several folders wait with their folders open, a descriptor shared among copies
// into one folder: each must go into its own folder, in batches, under its own name.
void TestLinuxWriteOut::heldCopiesInFolders()
{
    QFETCH(CopyMode, mode);
    QFETCH(QString, names);

    if (!takesUnnamedFiles(m_out))
        QSKIP("the temporary folder's file system makes no unnamed files, so no copy is held");
    CopyRequest copies = CopyRequests::numbered(mode, "c", 1, QString(), 40, QStringLiteral("htm"),
                                                m_dir->filePath("src"), m_out);
    copies.nameList = names;
    const QStringList planned = plannedNames(copies);
    QCOMPARE(planned.size(), 40);
    QStringList expected;
    for (const QString &name : planned) {
        QVERIFY(QDir(m_out).mkpath(QFileInfo(name).path()));
        QVERIFY(write(m_out + '/' + name, oldContent(name)));
        expected << name;
        for (QString folder = QFileInfo(name).path(); folder != ".";
             folder = QFileInfo(folder).path())
            expected << folder + '/';
    }
    expected.removeDuplicates();
    expected.sort();
    ScriptedSyscalls sys;
    sys.fileLimit = 108; // batches of 16, beside 11 files waiting to be closed
    LinuxFileOperations files(&sys);
    WaitWatcher watcher;
    const CopyOutcome outcome = runCopies(copies, files, &watcher);
    QVERIFY2(outcome.allMade(), qPrintable(closingMessage(copies, outcome)));
    QCOMPARE(outcome.fellTogether, 0);
    QCOMPARE(watcher.batchWaits.load(), 2);
    QCOMPARE(sys.dataSyncCalls.load(), 0);
    for (const QString &name : planned)
        QVERIFY2(read(m_out + '/' + name) == m_bytes, qPrintable(name + " was not replaced"));
    QCOMPARE(tree(m_out), expected);
}

QTEST_GUILESS_MAIN(TestLinuxWriteOut)
#include "tst_linuxwriteout.moc"
