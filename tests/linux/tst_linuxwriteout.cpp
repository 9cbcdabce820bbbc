#include "engine/ClosingMessage.h"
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

#include <atomic>
#include <future>
#include <limits>
#include <memory>

#include <sys/mount.h>
#include <unistd.h>

using namespace TestFiles;

namespace {

// Hears a run's wait for the device, and stops the copies or the wait when told to.
class WaitWatcher : public CopyProgress
{
public:
    void bytesWritten(qint64 bytes) override { m_bytes += bytes; }
    void copyFinished(bool) override { ++m_ended; }
    bool cancelRequested() const override { return m_ended >= stopAfterCopies; }
    void unwrittenBytes(qint64 bytes) override
    {
        largestUnwritten = qMax(largestUnwritten.load(), bytes);
        if (m_writingOut)
            ++reportsWhileWaiting;
    }
    void writeOutStarted() override
    {
        m_writingOut = true;
        ++writeOutStarts;
    }
    bool stopWaitingRequested() const override
    {
        return stopWaiting && m_writingOut && reportsWhileWaiting > 0;
    }

    qint64 bytes() const { return m_bytes; }

    qint64 stopAfterCopies = std::numeric_limits<qint64>::max();
    bool stopWaiting = false;
    std::atomic<int> writeOutStarts {0};
    std::atomic<int> reportsWhileWaiting {0};
    std::atomic<qint64> largestUnwritten {-1};

private:
    std::atomic<qint64> m_bytes {0};
    std::atomic<qint64> m_ended {0};
    std::atomic<bool> m_writingOut {false};
};

QStringList lines(const QString &message)
{
    return message.split(u'\n');
}

} // namespace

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
    QCOMPARE(sys.syncCalls.load(), 1);
    QCOMPARE(watcher.writeOutStarts.load(), 1);

    const QString message = closingMessage(request(3), outcome);
    QCOMPARE(lines(message),
             QStringList({"Ошибка. Копии не удалось записать на диск: " + reason,
                          "Создано 3 из 3 копий в " + m_out +
                              ", но на диске они могут быть неполными или отсутствовать."}));
    QVERIFY(!message.contains(kAllWrittenText));
    QVERIFY(!message.contains(QStringLiteral("Записано")));
}

// "Отмена" while the system writes the copies out: the run returns at once, and the message
// warns that they may not be on the device yet.
void TestLinuxWriteOut::waitStopped()
{
    ScriptedSyscalls sys;
    sys.unwritten = 5 << 20; // more than the run wrote: only the run's part is told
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
        QCOMPARE(watcher.largestUnwritten.load(), watcher.bytes());
        QCOMPARE(lines(closingMessage(request(4), outcome)),
                 QStringList({"Ожидание записи на диск прервано. Создано 4 из 4 копий в " + m_out +
                                  ", но они, возможно, ещё не сохранены на диске.",
                              "Не извлекайте носитель и не выключайте компьютер, пока система не "
                              "закончит запись."}));
        QCOMPARE(tree(m_out), QStringList({"c1.htm", "c2.htm", "c3.htm", "c4.htm"}));
    }
    QCOMPARE(sys.syncCalls.load(), 1);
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
             QString("Запись остановлена. Записано %1 из 5 копий в ").arg(outcome.made) + m_out);

    // Nothing made, nothing to wait for.
    ScriptedSyscalls none;
    LinuxFileOperations noFiles(&none);
    WaitWatcher stopAtOnce;
    stopAtOnce.stopAfterCopies = 0;
    QCOMPARE(runCopies(request(5), noFiles, &stopAtOnce).made, 0);
    QCOMPARE(none.syncCalls.load(), 0);
    QCOMPARE(stopAtOnce.writeOutStarts.load(), 0);
}

// The old content of a replaced file goes only once the new content is on the device; a new
// name costs no such wait.
void TestLinuxWriteOut::replacedAfterSync_data()
{
    QTest::addColumn<bool>("unnamedFiles");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("dataSyncs");

    QTest::newRow("replaced, unnamed file") << true << true << 1;
    QTest::newRow("replaced, temporary name") << false << true << 1;
    QTest::newRow("new, unnamed file") << true << false << 0;
    QTest::newRow("new, temporary name") << false << false << 0;
}

void TestLinuxWriteOut::replacedAfterSync()
{
    QFETCH(bool, unnamedFiles);
    QFETCH(bool, existing);
    QFETCH(int, dataSyncs);

    const QString target = m_out + "/c1.htm";
    if (existing)
        QVERIFY(write(target, "old"));
    ScriptedSyscalls sys;
    if (!unnamedFiles)
        sys.unnamedError = EOPNOTSUPP;
    LinuxFileOperations files(&sys);
    QCOMPARE(files.copyFile(m_dir->filePath("src/page.htm"), target), FileStatus::success());
    QCOMPARE(sys.dataSyncCalls, dataSyncs);
    QCOMPARE(read(target), m_bytes);
    QCOMPARE(tree(m_out), QStringList({"c1.htm"}));
}

// New content that cannot be made safe on the device replaces nothing.
void TestLinuxWriteOut::failedSyncKeepsOldContent()
{
    for (const bool unnamedFiles : {true, false}) {
        const QString target = m_out + "/c1.htm";
        QVERIFY(write(target, "old"));
        ScriptedSyscalls sys;
        sys.dataSyncError = EIO;
        if (!unnamedFiles)
            sys.unnamedError = EOPNOTSUPP;
        LinuxFileOperations files(&sys);
        QCOMPARE(files.copyFile(m_dir->filePath("src/page.htm"), target),
                 FileStatus::fromErrno(EIO));
        QCOMPARE(read(target), QByteArray("old"));
        QCOMPARE(tree(m_out), QStringList({"c1.htm"}));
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

QTEST_GUILESS_MAIN(TestLinuxWriteOut)
#include "tst_linuxwriteout.moc"
