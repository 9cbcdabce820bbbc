// Runs where the system gives little: an access list that the copies must not widen, few
// descriptors, little memory, and a disk with room for only some of the copies.

#include "engine/ClosingMessage.h"
#include "engine/CopyRun.h"
#include "linux/LinuxFileOperations.h"
#include "tests/linux/LoopDisk.h"
#include "tests/linux/ScriptedSyscalls.h"
#include "tests/support/CopyRequests.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace TestFiles;

namespace {

const QString kSuccess = QStringLiteral("Файлы записаны в ");

constexpr const char *kAccessList = "system.posix_acl_access";
constexpr const char *kDefaultList = "system.posix_acl_default";

// One entry of an access list: its kind, what it allows (rwx as 4, 2, 1) and whom it names.
struct ListEntry
{
    std::uint16_t tag;
    std::uint16_t allows;
    std::uint32_t id = 0xFFFFFFFF; // none: the owner, the owning group, the mask, the others
};
constexpr std::uint16_t kOwner = 0x01, kNamedUser = 0x02, kOwningGroup = 0x04, kMask = 0x10,
                        kOthers = 0x20;
constexpr std::uint32_t kNobody = 65534;

// A list as the kernel keeps it in the extended attribute: version 2, then the entries in order,
// little-endian.
QByteArray listBytes(std::initializer_list<ListEntry> entries)
{
    QByteArray bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xff));
    };
    put(2, 4);
    for (const ListEntry &entry : entries) {
        put(entry.tag, 2);
        put(entry.allows, 2);
        put(entry.id, 4);
    }
    return bytes;
}

// 0640 with "user:nobody:rw-": the mode's group bits show the list's mask, rw-.
QByteArray sourceList()
{
    return listBytes(
        {{kOwner, 6}, {kNamedUser, 6, kNobody}, {kOwningGroup, 4}, {kMask, 6}, {kOthers, 0}});
}

// The attribute's bytes, or "<none>" where the file has none.
QByteArray attribute(const QString &path, const char *name)
{
    QByteArray value(1024, Qt::Uninitialized);
    const ssize_t n =
        ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    if (n < 0)
        return QByteArrayLiteral("<none>");
    value.resize(n);
    return value;
}

bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(),
                      size_t(value.size()), 0) == 0;
}

// A run of the helper program under a low limit: its exit and the closing message it wrote.
struct LimitedRun
{
    bool exitedNormally = false;
    int exitCode = -1;
    QString message;
    QString errors;
};

LimitedRun runLimited(const QString &kind, int limit, const QString &source, const QString &out,
                      int count)
{
    QProcess child;
    child.start(QStringLiteral(KLOVIX_LIMITED_RUN),
                {kind, QString::number(limit), source, out, QString::number(count)});
    LimitedRun run;
    if (!child.waitForFinished(120000))
        return run;
    run.exitedNormally = child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.message = QString::fromUtf8(child.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(child.readAllStandardError());
    return run;
}

// Holds back the data of one copy until a later copy has ended, as a thread that the system
// happens to give less time would: the copies learn which copy each thread has in hand from the
// run's progress.
class HoldingBack : public CopyProgress
{
public:
    HoldingBack(const QString &held, const QString &until) : m_held(held), m_until(until) { }

    void copyStarted(const QString &name) override
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_inHand[std::this_thread::get_id()] = name;
    }
    void copyFinished(bool made) override
    {
        Q_UNUSED(made)
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_inHand[std::this_thread::get_id()] == m_until) {
            m_untilEnded = true;
            m_wake.notify_all();
        }
    }
    bool cancelRequested() const override { return false; }

    // Called before every piece of data a copy writes; waits (two seconds at most: a run that
    // does not make the later copy meanwhile goes on) when the held copy is in hand.
    void beforeData()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_waited || m_inHand[std::this_thread::get_id()] != m_held)
            return;
        m_waited = true;
        m_wake.wait_for(lock, std::chrono::seconds(2), [this] { return m_untilEnded; });
    }

private:
    const QString m_held;
    const QString m_until;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::map<std::thread::id, QString> m_inHand;
    bool m_untilEnded = false;
    bool m_waited = false;
};

class HoldingBackSyscalls : public LinuxSyscalls
{
public:
    explicit HoldingBackSyscalls(HoldingBack &progress) : m_progress(progress) { }

    ssize_t copyRange(int sourceFd, off_t *sourceOffset, int targetFd, off_t *targetOffset,
                      size_t length) override
    {
        m_progress.beforeData();
        return LinuxSyscalls::copyRange(sourceFd, sourceOffset, targetFd, targetOffset, length);
    }
    ssize_t sendFile(int targetFd, int sourceFd, off_t *sourceOffset, size_t length) override
    {
        m_progress.beforeData();
        return LinuxSyscalls::sendFile(targetFd, sourceFd, sourceOffset, length);
    }
    ssize_t writeAt(int fd, const void *buffer, size_t length, off_t offset) override
    {
        m_progress.beforeData();
        return LinuxSyscalls::writeAt(fd, buffer, length, offset);
    }

private:
    HoldingBack &m_progress;
};

} // namespace

class TestLinuxLimits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void accessList_data();
    void accessList();
    void fewDescriptors_data();
    void fewDescriptors();
    void littleMemory();
    void nearlyFullDiskKeepsTheFirstCopies();

private:
    // An ext4 disk of its own mounted at `mountPoint`, or why there is none (the test skips).
    QString mountExt4(std::unique_ptr<LoopDisk> &disk, int mebibytes);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_source;
};

void TestLinuxLimits::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("src")));
    m_source = m_dir->filePath(QStringLiteral("src/page.bin"));
}

QString TestLinuxLimits::mountExt4(std::unique_ptr<LoopDisk> &disk, int mebibytes)
{
    if (const QString missing = LoopDisk::missingTool(LoopDisk::Kind::Ext4); !missing.isEmpty())
        return missing;
    const QString image = m_dir->filePath("disk.img");
    const QString mountPoint = m_dir->filePath("disk");
    QString error;
    if (!QDir().mkpath(mountPoint) ||
        !LoopDisk::makeImage(image, mebibytes, LoopDisk::Kind::Ext4, error))
        return "no disk image: " + error;
    disk = std::make_unique<LoopDisk>(image, mountPoint);
    if (!disk->mounted())
        return "no loop device to be had: " + disk->error();
    return QString();
}

void TestLinuxLimits::accessList_data()
{
    QTest::addColumn<bool>("withList"); // the source has sourceList()
    QTest::addColumn<bool>("folderDefault"); // the output folder gives new files a list
    QTest::addColumn<bool>("listsKept"); // the target takes access lists
    QTest::addColumn<int>("mode"); // what the copies' mode must be
    QTest::addColumn<QByteArray>("copiesList"); // "<none>" for none

    QTest::newRow("source's list copied") << true << false << true << 0660 << sourceList();
    QTest::newRow("list not taken: the owning group's bits")
        << true << false << false << 0640 << QByteArray("<none>");
    // The folder's default list names nobody with rwx: the copy keeps it, within its mode's r--.
    QTest::newRow("folder's default list, source without one")
        << false << true << true << 0640
        << listBytes({{kOwner, 6},
                      {kNamedUser, 7, kNobody},
                      {kOwningGroup, 5},
                      {kMask, 4},
                      {kOthers, 0}});
}

// A copy never grants more than its source: the owning group of a source that it may only read,
// whose mode shows the list's rw- mask, may not write the copies; a named user the source does
// not name gets nothing.
void TestLinuxLimits::accessList()
{
    QFETCH(bool, withList);
    QFETCH(bool, folderDefault);
    QFETCH(bool, listsKept);
    QFETCH(int, mode);
    QFETCH(QByteArray, copiesList);

    std::unique_ptr<LoopDisk> disk;
    if (const QString missing = mountExt4(disk, 16); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const QString folder = m_dir->filePath("disk");
    const QString source = folder + "/page.bin";
    const QString out = folder + "/out";
    QVERIFY(QDir().mkpath(out));
    QVERIFY(write(source, pattern(5000)));
    QVERIFY(::chmod(QFile::encodeName(source).constData(), 0640) == 0);
    if (withList && !setAttribute(source, kAccessList, sourceList()))
        QSKIP("this ext4 keeps no access lists");
    if (folderDefault) {
        const QByteArray inherited = listBytes(
            {{kOwner, 7}, {kNamedUser, 7, kNobody}, {kOwningGroup, 5}, {kMask, 7}, {kOthers, 5}});
        QVERIFY(setAttribute(out, kDefaultList, inherited));
    }
    // The second copy replaces a file of its name, and so takes the way of a replacement.
    QVERIFY(write(out + "/c2.bin", "old"));

    ScriptedSyscalls sys;
    sys.sourceSettled = true;
    if (!listsKept)
        sys.setAttributeError = EOPNOTSUPP;
    LinuxFileOperations files(&sys);
    CopyRequest request = CopyRequests::numbered(CopyMode::NumberedFlat, "c", 1, QString(), 2,
                                                 QStringLiteral("bin"), folder, out);
    request.sourcePath = source;
    const CopyOutcome outcome = runCopies(request, files);
    QVERIFY2(outcome.allMade(), qPrintable(closingMessage(request, outcome)));

    for (const char *name : {"/c1.bin", "/c2.bin"}) {
        const QString copy = out + name;
        QCOMPARE(int(statOf(copy).st_mode & 07777), mode);
        QCOMPARE(attribute(copy, kAccessList), copiesList);
        QCOMPARE(read(copy), pattern(5000));
    }
}

void TestLinuxLimits::fewDescriptors_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("16 descriptors") << 16;
    QTest::newRow("64 descriptors: none to spare") << 64;
    QTest::newRow("128 descriptors: a few copies held") << 128;
}

// Replaced files that wait to be closed, and held copies, take descriptors: with no more than 16
// open at once a replacing run still makes every copy, however slowly replaced files close.
void TestLinuxLimits::fewDescriptors()
{
    QFETCH(int, limit);
    const QString out = m_dir->filePath("out");
    QVERIFY(QDir().mkpath(out));
    const QByteArray bytes = pattern(3000);
    QVERIFY(write(m_source, bytes));
    constexpr int kCopies = 300;
    for (int i = 1; i <= kCopies; ++i)
        QVERIFY(write(out + QStringLiteral("/c%1.bin").arg(i), pattern(100 + i, 2)));

    const LimitedRun run = runLimited("files", limit, m_source, out, kCopies);
    QVERIFY2(run.exitedNormally && run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(run.message, kSuccess + isolatedName(out));
    for (int i = 1; i <= kCopies; ++i) {
        const QString name = QStringLiteral("c%1.bin").arg(i);
        QVERIFY2(read(out + '/' + name) == bytes, qPrintable(name + " was not replaced"));
    }
    QCOMPARE(tree(out).size(), kCopies);
}

// A source without a true size whose reading goes on towards the largest that is taken, in a
// process whose address space cannot hold that much: its copies fail for want of memory, and the
// run ends with its message.
void TestLinuxLimits::littleMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves far more address space than a limit on it leaves");
#endif
    const QString out = m_dir->filePath("out");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(write(m_source, "grows"));

    const LimitedRun run = runLimited("memory", 40, m_source, out, 3);
    QVERIFY2(run.exitedNormally && run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(run.message.split(u'\n'),
             QStringList({"Ошибка. Файлы не записаны", "«\u2068c1.bin\u2069»: не хватает памяти"}));
    QCOMPARE(tree(out), QStringList());
}

// On a disk with room for two of four copies, the two made are the first two, as one copy at a
// time would make them, even when the second copy's thread is held back while the third is made.
void TestLinuxLimits::nearlyFullDiskKeepsTheFirstCopies()
{
    std::unique_ptr<LoopDisk> disk;
    if (const QString missing = mountExt4(disk, 48); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const QString out = m_dir->filePath("disk/out");
    QVERIFY(QDir().mkpath(out));
    const qint64 size = qint64(4) << 20;
    QVERIFY(size <= kLargestParallelSource); // copied on two threads
    const QByteArray bytes = pattern(size);
    QVERIFY(write(m_source, bytes));

    // A filler leaves room for two and a half copies.
    struct statvfs fs;
    QVERIFY(::statvfs(QFile::encodeName(out).constData(), &fs) == 0);
    const qint64 free = qint64(fs.f_bfree) * qint64(fs.f_frsize);
    const qint64 filler = free - 5 * size / 2;
    QVERIFY(filler > 0);
    const int fd = ::open(QFile::encodeName(m_dir->filePath("disk/filler")).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    const int allocated = ::posix_fallocate(fd, 0, filler);
    ::close(fd);
    QCOMPARE(allocated, 0);
    QVERIFY(::statvfs(QFile::encodeName(out).constData(), &fs) == 0);
    const qint64 left = qint64(fs.f_bfree) * qint64(fs.f_frsize);
    QVERIFY2(left > 2 * size + (1 << 20) && left < 3 * size, qPrintable(QString::number(left)));

    HoldingBack progress(QStringLiteral("f2.bin"), QStringLiteral("f3.bin"));
    HoldingBackSyscalls sys(progress);
    LinuxFileOperations files(&sys);
    CopyRequest request =
        CopyRequests::numbered(CopyMode::NumberedFlat, QStringLiteral("f"), 1, QString(), 4,
                               QStringLiteral("bin"), m_dir->filePath("src"), out);
    request.sourcePath = m_source;
    const CopyOutcome outcome = runCopies(request, files, &progress);

    QCOMPARE(closingMessage(request, outcome).split(u'\n'),
             QStringList({"Ошибка. Записано 2 из 4 копий в " + isolatedName(out),
                          "Не записаны:", "«\u2068f3.bin\u2069»: нет места на диске",
                          "«\u2068f4.bin\u2069»: нет места на диске"}));
    QCOMPARE(tree(out), QStringList({"f1.bin", "f2.bin"}));
    for (const char *name : {"/f1.bin", "/f2.bin"})
        QCOMPARE(read(out + name), bytes);
}

QTEST_GUILESS_MAIN(TestLinuxLimits)
#include "tst_linuxlimits.moc"
