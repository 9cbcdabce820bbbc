#include "engine/ClosingMessage.h"
#include "engine/CopyRun.h"
#include "linux/LinuxFileOperations.h"
#include "tests/linux/ScriptedSyscalls.h"
#include "tests/linux/SlowStick.h"
#include "tests/support/CopyRequests.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace TestFiles;

namespace {

// Hears the check, and lets a test act when the copies have been made or a copy has ended.
class CheckWatcher : public CopyProgress
{
public:
    bool cancelRequested() const override { return false; }
    void copyFinished(bool) override
    {
        if (afterCopy)
            afterCopy(++m_ended);
    }
    void checkStarted(qint64 copies, qint64 bytes) override
    {
        checkStarts << QString("%1 × %2").arg(copies).arg(bytes);
        if (beforeCheck)
            beforeCheck();
    }
    void bytesChecked(qint64 bytes) override { checkedBytes += bytes; }
    void copyChecked(bool good) override { ++(good ? checkedGood : checkedBad); }
    bool stopWaitingRequested() const override
    {
        return stopAfterCheckedBytes >= 0 && checkedBytes >= stopAfterCheckedBytes;
    }

    std::function<void()> beforeCheck;
    std::function<void(int)> afterCopy; // with the number of copies ended so far
    qint64 stopAfterCheckedBytes = -1;
    QStringList checkStarts;
    std::atomic<qint64> checkedBytes {0};
    qint64 checkedGood = 0;
    qint64 checkedBad = 0;

private:
    int m_ended = 0;
};

QStringList lines(const QString &message)
{
    return message.split(u'\n');
}

const QString kDiffers =
    QStringLiteral("на носителе другие данные (носитель неисправен или поддельный)");

// Whether `path` holds `bytes`, read from the device: the page cache dropped first.
QByteArray readFromDevice(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    return read(path);
}

} // namespace

class TestLinuxReadBack : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readBackThroughTheSeam_data();
    void readBackThroughTheSeam();
    void sourceChangedIsNoBadStick_data();
    void sourceChangedIsNoBadStick();
    void stoppedInTheCheck();
    void machineDiskIsFixed();
    void folderInMemoryNotReadBack();
    void counterfeitStick_data();
    void counterfeitStick();

private:
    CopyRequest request(int count) const
    {
        return CopyRequests::numbered(CopyMode::NumberedFlat, "c", 1, QString(), count,
                                      QStringLiteral("htm"), m_dir->path(), m_out);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_out;
    QString m_source;
};

void TestLinuxReadBack::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    m_out = m_dir->filePath(QStringLiteral("out"));
    m_source = m_dir->filePath(QStringLiteral("page.htm"));
}

// What a stick gives back when read: a changed byte, fewer bytes, an input/output error. Small
// sources are held in memory for the copies, large ones are read from the file.
void TestLinuxReadBack::readBackThroughTheSeam_data()
{
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("replacing"); // the copies replace files: they are held for a batch
    QTest::addColumn<qint64>("flipAt"); // the byte of c2.htm that reads back changed; -1 none
    QTest::addColumn<qint64>("endsAt"); // where c2.htm reads back ending; -1 at its end
    QTest::addColumn<int>("readError");
    QTest::addColumn<QString>("reason"); // why c2.htm failed; empty: every copy written

    const int small = 3000;
    const int large = 3 << 20;
    QTest::newRow("a stick that keeps every byte")
        << false << small << false << qint64(-1) << qint64(-1) << 0 << QString();
    QTest::newRow("a fixed disk: nothing read back, a bad byte unnoticed")
        << true << small << false << qint64(10) << qint64(-1) << 0 << QString();
    QTest::newRow("the first byte different")
        << false << small << false << qint64(0) << qint64(-1) << 0 << kDiffers;
    QTest::newRow("the last byte different")
        << false << small << false << qint64(small - 1) << qint64(-1) << 0 << kDiffers;
    QTest::newRow("one byte different deep in a large copy")
        << false << large << false << qint64((2 << 20) + 7) << qint64(-1) << 0 << kDiffers;
    QTest::newRow("a large copy that reads back short")
        << false << large << false << qint64(-1) << qint64(large - 1) << 0 << kDiffers;
    QTest::newRow("an input/output error") << false << large << false << qint64(-1) << qint64(-1)
                                           << EIO << QStringLiteral("не читается с носителя");
    QTest::newRow("a replacement with one byte different")
        << false << small << true << qint64(5) << qint64(-1) << 0 << kDiffers;
}

void TestLinuxReadBack::readBackThroughTheSeam()
{
    QFETCH(bool, fixed);
    QFETCH(int, size);
    QFETCH(bool, replacing);
    QFETCH(qint64, flipAt);
    QFETCH(qint64, endsAt);
    QFETCH(int, readError);
    QFETCH(QString, reason);

    const QByteArray bytes = pattern(size);
    QVERIFY(write(m_source, bytes));
    if (replacing) {
        for (int n = 1; n <= 3; ++n)
            QVERIFY(write(m_out + QString("/c%1.htm").arg(n), "old"));
    }
    ScriptedSyscalls sys;
    sys.sourceSettled = true;
    sys.fixedDisk = fixed ? 1 : 0;
    sys.readBackName = "c2.htm";
    sys.readBackFlipAt = flipAt;
    sys.readBackEndsAt = endsAt;
    sys.readBackError = readError;
    LinuxFileOperations files(&sys);
    CheckWatcher watcher;
    const CopyRequest three = request(3);
    const CopyOutcome outcome = runCopies(three, files, &watcher);

    if (reason.isEmpty()) {
        QCOMPARE(lines(closingMessage(three, outcome)),
                 QStringList {kAllWrittenText + isolatedName(m_out)});
    } else {
        QCOMPARE(lines(closingMessage(three, outcome)),
                 QStringList({"Ошибка. Записано 2 из 3 копий в " + isolatedName(m_out),
                              "Не записаны:", "«\u2068c2.htm\u2069»: " + reason}));
    }
    // Every copy is read back from the device where it is no fixed disk, and none where it is.
    QCOMPARE(outcome.checkRan, !fixed);
    QCOMPARE(watcher.checkStarts,
             fixed ? QStringList() : QStringList {QString("3 × %1").arg(3 * size)});
    QCOMPARE(watcher.checkedGood + watcher.checkedBad, fixed ? 0 : 3);
    QCOMPARE(watcher.checkedGood, outcome.checked);
    QVERIFY(fixed ? sys.dropCalls == 0 : sys.dropCalls >= 3);
    if (!fixed && !readError)
        QCOMPARE(watcher.checkedBytes.load(), 3 * qint64(size) - (endsAt >= 0 ? size - endsAt : 0));
    // The files themselves are whole: the scripted device lied only when read back.
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(read(m_out + QString("/c%1.htm").arg(n)), bytes);
}

// The copies are compared with what they were made from, not with the source as it is when they
// are read back.
void TestLinuxReadBack::sourceChangedIsNoBadStick_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("betweenCopies"); // changed after c1 was made, else after all three
    QTest::addColumn<qint64>("flipAt"); // a byte of c3.htm that reads back changed; -1 none

    // Large: above kLargestParallelSource, so that one copy at a time is made, and the change
    // falls between two copies, not in one.
    for (const int size : {3000, int(kLargestParallelSource) + 4096}) {
        const QString kind = size > 3000 ? "large" : "small";
        QTest::addRow("%s: changed before the check", qPrintable(kind))
            << size << false << qint64(-1);
        QTest::addRow("%s: changed between copies", qPrintable(kind)) << size << true << qint64(-1);
        QTest::addRow("%s: changed between copies, a later copy bad", qPrintable(kind))
            << size << true << qint64(17);
    }
}

void TestLinuxReadBack::sourceChangedIsNoBadStick()
{
    QFETCH(int, size);
    QFETCH(bool, betweenCopies);
    QFETCH(qint64, flipAt);

    QVERIFY(write(m_source, pattern(size, 1)));
    const QByteArray changed = pattern(size, 2);
    ScriptedSyscalls sys;
    sys.sourceSettled = true;
    sys.fixedDisk = 0;
    sys.readBackName = "c3.htm";
    sys.readBackFlipAt = flipAt;
    LinuxFileOperations files(&sys);
    CheckWatcher watcher;
    // Rewritten in place: the same file, same size, other bytes and times.
    const auto change = [&] {
        QFile file(m_source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(changed), qint64(size));
        file.close();
        struct timespec times[2] = {{0, UTIME_NOW}, {time(nullptr) + 5, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_source).constData(), times, 0), 0);
    };
    if (betweenCopies)
        watcher.afterCopy = [&](int ended) {
            if (ended == 1)
                change();
        };
    else
        watcher.beforeCheck = change;
    const CopyRequest three = request(3);
    const CopyOutcome outcome = runCopies(three, files, &watcher);

    if (flipAt < 0) {
        QCOMPARE(lines(closingMessage(three, outcome)),
                 QStringList {kAllWrittenText + isolatedName(m_out)});
    } else {
        QCOMPARE(lines(closingMessage(three, outcome)),
                 QStringList({"Ошибка. Записано 2 из 3 копий в " + isolatedName(m_out),
                              "Не записаны:", "«\u2068c3.htm\u2069»: " + kDiffers}));
    }
    QCOMPARE(read(m_out + "/c1.htm"), pattern(size, 1));
    QCOMPARE(read(m_out + "/c3.htm"), betweenCopies ? changed : pattern(size, 1));
}

// "Отмена" in the check stops it within the copy in hand.
void TestLinuxReadBack::stoppedInTheCheck()
{
    const int size = 3 << 20;
    QVERIFY(write(m_source, pattern(size)));
    ScriptedSyscalls sys;
    sys.fixedDisk = 0;
    LinuxFileOperations files(&sys);
    CheckWatcher watcher;
    watcher.stopAfterCheckedBytes = size + 1;
    const CopyRequest three = request(3);
    const CopyOutcome outcome = runCopies(three, files, &watcher);

    QVERIFY(outcome.checkStopped);
    QCOMPARE(outcome.checked, 1);
    QCOMPARE(lines(closingMessage(three, outcome)),
             QStringList {"Проверка копий прервана. Записано 3 из 3 копий в " +
                          isolatedName(m_out) + ", из них проверено 1."});
    // Stopped within the second copy, not after reading it all.
    QVERIFY2(watcher.checkedBytes < 2 * qint64(size),
             qPrintable(QString::number(watcher.checkedBytes)));
}

// The disk that holds the temporary folder here, and a loop device: the one is the machine's
// own when it is on a SATA, NVMe, SAS or virtio transport, the other never.
void TestLinuxReadBack::machineDiskIsFixed()
{
    LinuxSyscalls sys;
    struct stat st = statOf(m_out);
    QFile transport("/sys/dev/block/" + QString::number(major(st.st_dev)) + ':' +
                    QString::number(minor(st.st_dev)));
    const QString way = QFileInfo(transport.fileName()).canonicalFilePath();
    if (way.isEmpty() || way.contains("/virtual/"))
        QSKIP("the temporary folder is on no disk of its own here");
    QFile removable(QFileInfo(way).absoluteFilePath() + "/removable");
    const bool onFixedTransport = way.contains("/ata") || way.contains("/nvme") ||
        way.contains("/virtio") || way.contains("/end_device-");
    if (!onFixedTransport || way.contains("/usb"))
        QSKIP("the temporary folder is on a removable or unknown disk here");
    QVERIFY(sys.isFixedDisk(st.st_dev));
    // A loop device's image may be a stick's.
    QVERIFY(!sys.isFixedDisk(makedev(7, 0)));
    // No block device at all behind it.
    QVERIFY(!sys.isFixedDisk(makedev(0, 0)));
}

// A folder in memory has no device that could keep other bytes: its copies are not read back,
// even where the device cannot be told to be a fixed disk.
void TestLinuxReadBack::folderInMemoryNotReadBack()
{
    QTemporaryDir memory(QStringLiteral("/dev/shm/tst_linuxreadback-XXXXXX"));
    if (!memory.isValid())
        QSKIP("no folder in memory (/dev/shm) here");
    struct statfs fs;
    if (::statfs(QFile::encodeName(memory.path()).constData(), &fs) != 0 || fs.f_type != 0x01021994)
        QSKIP("/dev/shm is not tmpfs here");
    QVERIFY(write(m_source, pattern(4096)));
    ScriptedSyscalls sys;
    sys.fixedDisk = 0;
    LinuxFileOperations files(&sys);
    CheckWatcher watcher;
    const CopyRequest three =
        CopyRequests::numbered(CopyMode::NumberedFlat, "c", 1, QString(), 3, QStringLiteral("htm"),
                               m_dir->path(), memory.path());
    const CopyOutcome outcome = runCopies(three, files, &watcher);
    QCOMPARE(lines(closingMessage(three, outcome)),
             QStringList {kAllWrittenText + isolatedName(memory.path())});
    QVERIFY(!outcome.checkRan);
    QVERIFY(watcher.checkStarts.isEmpty());
    QCOMPARE(sys.dropCalls, 0);
}

// A stick that says it holds more than it does, and writes past what it holds over what it
// holds, as counterfeit sticks do; and a sound one of the same size.
void TestLinuxReadBack::counterfeitStick_data()
{
    QTest::addColumn<int>("keptMebibytes");

    QTest::newRow("sound") << 64;
    QTest::newRow("counterfeit") << 16;
}

void TestLinuxReadBack::counterfeitStick()
{
    QFETCH(int, keptMebibytes);

    if (const QString missing = SlowStick::missingStoreTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    SlowStick stick;
    QString error;
    if (!stick.setUp(64, qint64(1) << 40, error, keptMebibytes))
        QFAIL(qPrintable(error));
    const QString out = stick.mountPoint() + "/out";
    QVERIFY(QDir().mkpath(out));
    const QByteArray bytes = pattern(3 << 20, 7);
    QVERIFY(write(m_source, bytes));
    const CopyRequest eight = CopyRequests::numbered(CopyMode::NumberedFlat, "c", 1, QString(), 8,
                                                     QStringLiteral("htm"), m_dir->path(), out);

    LinuxFileOperations files;
    CheckWatcher watcher;
    const CopyOutcome outcome = runCopies(eight, files, &watcher);
    const QStringList message = lines(closingMessage(eight, outcome));
    QVERIFY(stick.error().isEmpty());
    QVERIFY(outcome.checkRan);

    if (keptMebibytes == 64) {
        QCOMPARE(message, QStringList {kAllWrittenText + isolatedName(out)});
        return;
    }
    // 24 MiB of copies on a stick that keeps 16: some come back with other bytes.
    QVERIFY2(!message.first().startsWith(kAllWrittenText), qPrintable(message.join('\n')));
    QVERIFY2(outcome.failed > 0, qPrintable(message.join('\n')));
    QCOMPARE(message.value(1), "Не записаны:");
    // Every copy named is bad on the stick, for a reason that says the medium's fault.
    for (const CopyFailure &failure : outcome.failures) {
        const QString named = "«\u2068" + failure.name + "\u2069»: ";
        QVERIFY2(message.contains(named + kDiffers) ||
                     message.contains(named + "не читается с носителя"),
                 qPrintable(message.join('\n')));
        QVERIFY(readFromDevice(out + '/' + failure.name) != bytes);
    }
    QCOMPARE(outcome.made + outcome.failed, 8);
}

QTEST_GUILESS_MAIN(TestLinuxReadBack)
#include "tst_linuxreadback.moc"
