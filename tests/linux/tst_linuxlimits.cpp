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

} // namespace

class TestLinuxLimits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fewDescriptors_data();
    void fewDescriptors();
    void littleMemory();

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
    QCOMPARE(run.message, kSuccess + out);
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

QTEST_GUILESS_MAIN(TestLinuxLimits)
#include "tst_linuxlimits.moc"
