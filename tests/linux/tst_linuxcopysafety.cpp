// The Linux file operations when a copy is large, watched, stopped, killed, limited or made on
// two threads at once.

#include "linux/LinuxFileOperations.h"
#include "tests/linux/FileStatusText.h"
#include "tests/linux/ScriptedSyscalls.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestFiles;

namespace {

// One mebibyte, 1048576 bytes; the sizes and extents below are built from it.
constexpr qint64 kMiB = 1024 * 1024;

// Hears the progress of one copy and asks it to stop once a chosen number of bytes is written.
class RecordingControl : public CopyControl
{
public:
    // A negative cancelAt, the default, never asks to stop. Otherwise the request rises on the
    // first report that brings the running total to cancelAt or beyond.
    explicit RecordingControl(qint64 cancelAt = -1) : m_cancelAt(cancelAt) { }

    // Keeps each report in order plus their sum. For example, with cancelAt at 2 MiB and reports
    // of 1.5 MiB each, the second report lifts written to 3 MiB, trips the request and records 3
    // MiB.
    void bytesWritten(qint64 bytes) override
    {
        reports.push_back(bytes);
        written += bytes;
        // The !m_cancelled test makes the request fire once, so writtenWhenCancelled keeps the
        // total at that moment and any later report makes written differ from it.
        if (m_cancelAt >= 0 && written >= m_cancelAt && !m_cancelled) {
            m_cancelled = true;
            writtenWhenCancelled = written;
        }
    }
    bool cancelRequested() const override { return m_cancelled; }

    std::vector<qint64> reports;
    qint64 written = 0;
    // Stays -1 until the request fires, so a check against a positive value also proves that it
    // fired.
    qint64 writtenWhenCancelled = -1;

private:
    qint64 m_cancelAt;
    bool m_cancelled = false;
};

// The real calls, with a clock under which every source is long settled and so held in memory
// when small. Unlike ScriptedSyscalls it keeps no counts, so that two threads may use it.
class SettledSyscalls : public LinuxSyscalls
{
public:
    struct timespec wallClock() override
    {
        // An hour ahead of the real clock, so every file's modification time lies at least that
        // far in the past.
        struct timespec now = LinuxSyscalls::wallClock();
        now.tv_sec += 3600;
        return now;
    }
};

// A file of `size` bytes with data only in the given [offset, offset + length) extents.
bool writeSparse(const QString &path, qint64 size, const QList<QPair<qint64, qint64>> &extents)
{
    // The raw POSIX calls below take the path in the file name encoding, not as a QString.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // Setting the full size first leaves the whole file a hole. The pwrites then fill only the
    // extents, so the file is size bytes long even with no extents or a last extent that ends
    // early.
    bool ok = ::ftruncate(fd, off_t(size)) == 0;
    int seed = 1;
    for (const auto &[offset, length] : extents) {
        // Each extent gets its own seed, 1, 2, 3 and so on.
        const QByteArray bytes = pattern(length, seed++);
        // Once any step fails, ok stays false and && skips the remaining pwrites. A short write
        // counts as a failure.
        ok = ok && ::pwrite(fd, bytes.constData(), size_t(length), off_t(offset)) == length;
    }
    // The descriptor is closed even after a failure, and a failing close also makes the result
    // false.
    return ::close(fd) == 0 && ok;
}

qint64 allocatedBytes(const QString &path)
{
    // st_blocks counts 512-byte units whatever the file system's block size. A 4096-byte file
    // taking 8 of them gives 4096 bytes on disk.
    return qint64(statOf(path).st_blocks) * 512;
}

// The fastest way a row's `way` lets the file system offer; the other rows copy with
// copy_file_range.
DataWay fastestWay(const QString &way)
{
    // Any other row name, such as "copy_file_range", "temporary names", "sparse source" or "all
    // hole", falls through to CopyRange.
    if (way == "clone")
        return DataWay::Clone;
    if (way == "sendfile")
        return DataWay::SendFile;
    if (way == "read and write")
        return DataWay::ReadWrite;
    return DataWay::CopyRange;
}

// Whether files in `folder` can share the blocks of `source` (btrfs, XFS with reflink).
bool canClone(const QString &source, const QString &folder)
{
    // The probe is made inside the target folder, so the answer holds for that folder's file
    // system.
    const QString probe = folder + "/clone-probe";
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    const int to =
        ::open(QFile::encodeName(probe).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // FICLONE is tried only when both opens succeeded.
    const bool cloned = from >= 0 && to >= 0 && ::ioctl(to, FICLONE, from) == 0;
    ::close(from);
    ::close(to);
    // The probe is removed whatever the outcome, so it never appears in tree(m_out).
    QFile::remove(probe);
    return cloned;
}

int openDescriptorCount()
{
    // Each entry of /proc/self/fd is one descriptor this process holds. A count taken before and
    // after a copy shows any descriptor the copy left open.
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
        .size();
}

// The names that are not the copy's own: temporary files left in the folder.
QStringList temporaries(const QString &folder)
{
    QStringList found;
    for (const QString &entry : tree(folder)) {
        // Only names with this prefix count. The copy's own target names in these tests never
        // start with it.
        if (entry.startsWith(QStringLiteral(".klovix-")))
            found << entry;
    }
    return found;
}

} // namespace

class TestLinuxCopySafety : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void cancelInTheMiddle_data();
    void cancelInTheMiddle();
    void killedInTheMiddle_data();
    void killedInTheMiddle();
    void progressAddsUp_data();
    void progressAddsUp();
    void sparseSourceStaysSparse_data();
    void sparseSourceStaysSparse();
    void fileSizeLimitFailsTheCopy_data();
    void fileSizeLimitFailsTheCopy();
    void twoThreadsAtOnce_data();
    void twoThreadsAtOnce();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Replaced by init() before each test row, so every row starts with an empty folder. The
    // previous QTemporaryDir is removed when its pointer is replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The target folder. Sources sit beside it in m_dir, so tree(m_out) sees only what the copies
    // produced.
    QString m_out;
};

// QTest calls this before every data row of every test function.
void TestLinuxCopySafety::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_out = path(QStringLiteral("out"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
}

void TestLinuxCopySafety::cancelInTheMiddle_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<QString>("way");

    // Twelve rows: each of six ways, once with a new target and once with an existing one.
    for (const bool exists : {false, true}) {
        const char *suffix = exists ? ", existing target" : ", new target";
        for (const char *way : {"copy_file_range", "sendfile", "read and write", "temporary names",
                                "sparse source", "clone"})
            QTest::addRow("%s%s", way, suffix) << exists << QString::fromLatin1(way);
    }
}

void TestLinuxCopySafety::cancelInTheMiddle()
{
    QFETCH(bool, targetExists);
    QFETCH(QString, way);
    // 12 MiB, so a request at 2 MiB falls well before the end.
    const qint64 size = 12 * kMiB;
    const QString source = path(QStringLiteral("source.bin"));
    // Data at 0–3 MiB and 5–11 MiB, with holes from 3 to 5 MiB and from 11 to 12 MiB.
    if (way == "sparse source")
        QVERIFY(writeSparse(source, size, {{0, 3 * kMiB}, {5 * kMiB, 6 * kMiB}}));
    else
        QVERIFY(write(source, pattern(size)));
    const QString target = m_out + "/copy.bin";
    // Seed 4 gives the old target bytes of its own, so a partial overwrite would show in the final
    // comparison.
    const QByteArray old = pattern(70000, 4);
    if (targetExists)
        QVERIFY(write(target, old));

    // The probe needs the source, so the skip comes after the source is written.
    if (way == "clone" && !canClone(source, m_out))
        QSKIP("this file system cannot clone");
    ScriptedSyscalls sys;
    // Makes the row's way the fastest offered. The "temporary names" row also sets unnamedError to
    // EOPNOTSUPP.
    sys.offerWaysFrom(fastestWay(way));
    if (way == "temporary names")
        sys.unnamedError = EOPNOTSUPP;
    // Counted before the file operations exist, so anything they open and still hold after endRun
    // shows as a difference.
    const int descriptors = openDescriptorCount();
    LinuxFileOperations files(&sys);
    RecordingControl control(2 * kMiB);
    files.beginRun(source, m_out);
    // The result must be exactly the Cancelled status, not some other failure.
    QCOMPARE(files.copyFile(source, target, &control), FileStatus::of(FileProblem::Cancelled));
    files.endRun();
    QCOMPARE(openDescriptorCount(), descriptors); // the abandoned file is closed by now

    // It stopped at the first piece boundary after the request: no byte was written after it.
    QVERIFY(control.writtenWhenCancelled >= 2 * kMiB);
    QCOMPARE(control.written, control.writtenWhenCancelled);
    QVERIFY(control.written < size);
    // No leftovers, temporaries included. A new target leaves the folder empty, and an existing
    // one stays as the only entry, still holding its old bytes.
    QCOMPARE(tree(m_out), targetExists ? QStringList({"copy.bin"}) : QStringList());
    if (targetExists)
        QCOMPARE(read(target), old);
}

void TestLinuxCopySafety::killedInTheMiddle_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<QString>("stop");
    // An empty string means no file is expected under the target name.
    QTest::addColumn<QString>("underTheName"); // "old" or "new" content
    QTest::addColumn<QString>("temporary"); // what a temporary left behind holds: "", old, new

    // Each row names where the child stops, what the target name must hold after the kill, and
    // what a leftover temporary must hold.
    QTest::newRow("new target, in the data") << false << "byte:5242880"
                                             << ""
                                             << "";
    QTest::newRow("existing target, in the data") << true << "byte:5242880"
                                                  << "old"
                                                  << "";
    // Killed before the swap, the old bytes are still under the name and the whole new copy waits
    // in one temporary. Killed after it, the new copy is in place and the old bytes remain in the
    // temporary.
    QTest::newRow("existing target, just before the swap") << true << "swap"
                                                           << "old"
                                                           << "new";
    QTest::newRow("existing target, just after the swap") << true << "unlink"
                                                          << "new"
                                                          << "old";
}

void TestLinuxCopySafety::killedInTheMiddle()
{
    QFETCH(bool, targetExists);
    QFETCH(QString, stop);
    QFETCH(QString, underTheName);
    QFETCH(QString, temporary);
    const QByteArray bytes = pattern(16 * kMiB);
    const QByteArray old = pattern(90000, 6);
    const QString source = path(QStringLiteral("source.bin"));
    QVERIFY(write(source, bytes));
    if (targetExists)
        QVERIFY(write(m_out + "/copy.bin", old));

    QProcess child;
    // Only the standard output carries the ready byte; the child's error output goes straight to
    // the test's own.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(KLOVIX_COPY_STOPPER), {source, m_out, "copy.bin", stop});
    QVERIFY(child.waitForStarted());
    // The child writes one byte when it has reached its point, and waits there.
    QVERIFY(child.waitForReadyRead(50000));
    QCOMPARE(child.readAll(), QByteArray("!"));
    // SIGKILL cannot be caught, so the child gets no chance to clean up. What remains is exactly
    // what an abrupt death leaves.
    QVERIFY(::kill(pid_t(child.processId()), SIGKILL) == 0);
    QVERIFY(child.waitForFinished());
    // CrashExit confirms the child died by the signal and did not finish the copy.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // Used only when the row expects a file under the name.
    const QByteArray content = underTheName == "new" ? bytes : old;
    if (underTheName.isEmpty())
        QVERIFY(!QFile::exists(m_out + "/copy.bin"));
    else
        QCOMPARE(read(m_out + "/copy.bin"), content);
    // At most one temporary, whole, under a name that shows whose it is.
    const QStringList left = temporaries(m_out);
    QCOMPARE(left.size(), temporary.isEmpty() ? 0 : 1);
    if (!temporary.isEmpty()) {
        QVERIFY(left.first().endsWith(QStringLiteral(".tmp")));
        QCOMPARE(read(m_out + '/' + left.first()), temporary == "new" ? bytes : old);
    }
    // Nothing else is in the folder: only the expected target, if any, and the leftovers just
    // checked.
    QCOMPARE(tree(m_out).size(), left.size() + (underTheName.isEmpty() ? 0 : 1));
}

void TestLinuxCopySafety::progressAddsUp_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sparse");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("readWrite");
    // The fewest progress reports a copy may give. The empty row allows none, and since every
    // report must be positive, an empty copy can report nothing at all.
    QTest::addColumn<int>("leastReports");

    QTest::newRow("empty") << qint64(0) << false << false << false << 0;
    QTest::newRow("one byte") << qint64(1) << false << false << false << 1;
    QTest::newRow("small, held in memory") << qint64(4096) << false << true << false << 1;
    QTest::newRow("small, read from the file") << qint64(4096) << false << false << false << 1;
    // An odd five-byte tail, so the last piece is short.
    QTest::newRow("several pieces") << 9 * kMiB + 5 << false << false << false << 2;
    QTest::newRow("several pieces, read and write") << 9 * kMiB + 5 << false << false << true << 2;
    // Data only at 1–3 MiB and 12–15 MiB, ending in a 5 MiB hole. Because written must still equal
    // 20 MiB, the holes' bytes have to be reported as progress too, not just the 5 MiB of data.
    QTest::newRow("sparse, with a hole at the end") << 20 * kMiB << true << false << false << 2;
    QTest::newRow("sparse, read and write") << 20 * kMiB << true << false << true << 2;
}

void TestLinuxCopySafety::progressAddsUp()
{
    QFETCH(qint64, size);
    QFETCH(bool, sparse);
    QFETCH(bool, held);
    QFETCH(bool, readWrite);
    QFETCH(int, leastReports);
    const QString source = path(QStringLiteral("source.bin"));
    if (sparse)
        QVERIFY(writeSparse(source, size, {{kMiB, 2 * kMiB}, {12 * kMiB, 3 * kMiB}}));
    else
        QVERIFY(write(source, pattern(size)));
    ScriptedSyscalls sys;
    // Settled sources are the ones held in memory when small, per SettledSyscalls.
    sys.sourceSettled = held;
    if (readWrite)
        sys.offerWaysFrom(DataWay::ReadWrite);

    LinuxFileOperations files(&sys);
    // The run's total is the size of its one source.
    QCOMPARE(files.beginRun(source, m_out), size);
    RecordingControl first;
    RecordingControl second;
    QVERIFY(files.copyFile(source, m_out + "/a", &first));
    // A copy over an existing target must report the same total and end with the same bytes.
    QVERIFY(files.copyFile(source, m_out + "/a", &second)); // over the first
    files.endRun();

    for (const RecordingControl *control : {&first, &second}) {
        QCOMPARE(control->written, size);
        QVERIFY(int(control->reports.size()) >= leastReports);
        // A report of zero bytes would fail this check.
        for (const qint64 report : control->reports)
            QVERIFY(report > 0);
    }
    QCOMPARE(read(m_out + "/a"), read(source));
}

void TestLinuxCopySafety::sparseSourceStaysSparse_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("targetExists");
    for (const bool exists : {false, true}) {
        const char *suffix = exists ? ", existing target" : "";
        // Rows other than "read and write" and "sendfile" fall to CopyRange. "all hole" also gets
        // no extents.
        for (const char *way : {"copy_file_range", "sendfile", "read and write", "all hole"})
            QTest::addRow("%s%s", way, suffix) << QString::fromLatin1(way) << exists;
    }
}

void TestLinuxCopySafety::sparseSourceStaysSparse()
{
    QFETCH(QString, way);
    QFETCH(bool, targetExists);
    const qint64 size = 32 * kMiB;
    const QString source = path(QStringLiteral("source.bin"));
    QList<QPair<qint64, qint64>> extents;
    if (way != "all hole")
        extents = {{0, 4096}, {12 * kMiB + 4096, 8192}, {24 * kMiB, 4096}};
    QVERIFY(writeSparse(source, size, extents));
    // If the file system allocated the full size, the room comparison below would prove nothing.
    if (allocatedBytes(source) >= size)
        QSKIP("this file system keeps no holes");
    if (targetExists)
        QVERIFY(write(m_out + "/copy.bin", pattern(1000, 3)));
    ScriptedSyscalls sys;
    // A clone would keep the holes by itself.
    sys.offerWaysFrom(std::max(fastestWay(way), DataWay::CopyRange));

    LinuxFileOperations files(&sys);
    files.beginRun(source, m_out);
    QVERIFY(files.copyFile(source, m_out + "/copy.bin"));
    files.endRun();

    const QString copy = m_out + "/copy.bin";
    QCOMPARE(statOf(copy).st_size, off_t(size));
    QCOMPARE(read(copy), read(source));
    // The copy takes no more room than the source, give or take a few blocks of the file system.
    QVERIFY2(allocatedBytes(copy) <= allocatedBytes(source) + 64 * 1024,
             qPrintable(QString::number(allocatedBytes(copy))));
}

void TestLinuxCopySafety::fileSizeLimitFailsTheCopy_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("readWrite");
    QTest::addColumn<bool>("targetExists");
    for (const bool exists : {false, true}) {
        const char *suffix = exists ? ", existing target" : "";
        QTest::addRow("copy_file_range%s", suffix) << false << false << exists;
        QTest::addRow("read and write%s", suffix) << false << true << exists;
        QTest::addRow("held in memory%s", suffix) << true << false << exists;
    }
}

void TestLinuxCopySafety::fileSizeLimitFailsTheCopy()
{
    QFETCH(bool, held);
    QFETCH(bool, readWrite);
    QFETCH(bool, targetExists);
    const QString source = path(QStringLiteral("source.bin"));
    // 1 MiB of data, four times the 256 KiB limit set below.
    QVERIFY(write(source, pattern(kMiB)));
    const QByteArray old = pattern(1000, 2);
    if (targetExists)
        QVERIFY(write(m_out + "/copy.bin", old));
    ScriptedSyscalls sys;
    sys.sourceSettled = held;
    if (readWrite)
        sys.offerWaysFrom(DataWay::ReadWrite);
    LinuxFileOperations files(&sys);

    // Without the file operations' care this kills the test with SIGXFSZ.
    struct rlimit limit;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &limit) == 0);
    const struct rlimit before = limit;
    // Only the soft limit is lowered. The hard limit is unchanged, so raising the soft limit back
    // is always allowed.
    limit.rlim_cur = 256 * 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    // Puts the limit back on any early return from this scope.
    auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &before); });
    files.beginRun(source, m_out);
    const FileStatus status = files.copyFile(source, m_out + "/copy.bin");
    files.endRun();
    // The guard is dismissed and the limit restored by hand so that the restoring call is itself
    // checked. The later checks and tests in this process then run without the limit.
    restore.dismiss();
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &before) == 0);

    // The limit must surface as an EFBIG status from copyFile.
    QCOMPARE(status, FileStatus::fromErrno(EFBIG));
    // No partial copy or temporary remains, and an existing target keeps its old bytes.
    QCOMPARE(tree(m_out), targetExists ? QStringList({"copy.bin"}) : QStringList());
    if (targetExists)
        QCOMPARE(read(m_out + "/copy.bin"), old);
}

void TestLinuxCopySafety::twoThreadsAtOnce_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("targetsExist");
    QTest::addColumn<bool>("unnamed");
    for (const bool exists : {false, true}) {
        const char *suffix = exists ? ", targets exist" : "";
        QTest::addRow("held in memory%s", suffix) << true << exists << true;
        QTest::addRow("read from the file%s", suffix) << false << exists << true;
    }
    // Five rows in all. The named-temporary row runs only over existing targets, with O_TMPFILE
    // opens refused.
    QTest::addRow("temporary names") << false << true << false;
}

// Two threads copy their own sources (the run's and another) to the same few names, over and
// over: every copy succeeds, every name ends as one whole copy of either source, and nothing else
// is left.
void TestLinuxCopySafety::twoThreadsAtOnce()
{
    QFETCH(bool, held);
    QFETCH(bool, targetsExist);
    QFETCH(bool, unnamed);
    // The two sources differ in size, so a truncated or mixed copy cannot equal either one whole.
    const QByteArray bytes = pattern(96 * 1024, 1);
    const QByteArray otherBytes = pattern(80 * 1024, 2);
    const QString source = path(QStringLiteral("source.bin"));
    const QString other = path(QStringLiteral("other.bin"));
    QVERIFY(write(source, bytes));
    QVERIFY(write(other, otherBytes));
    // At the same step, thread 0 writes names[i % 5] and thread 1 writes names[(i + 1) % 5]. The
    // threads are not in lockstep, though, so they still meet on the same name.
    const QStringList names = {"a", "b", "c", "d", "e"};
    if (targetsExist) {
        for (const QString &name : names)
            QVERIFY(write(m_out + '/' + name, "old"));
    }
    class Syscalls : public SettledSyscalls
    {
    public:
        bool held = false;
        bool unnamed = true;
        struct timespec wallClock() override
        {
            // With held false the clock reads zero, so every file's time lies ahead of it and no
            // source counts as settled.
            return held ? SettledSyscalls::wallClock() : timespec {0, 0};
        }
        int openAt(int dirFd, const char *path, int flags, mode_t mode) override
        {
            // O_TMPFILE includes the O_DIRECTORY bits, so the whole mask is compared; a plain
            // O_DIRECTORY open is not refused.
            if ((flags & O_TMPFILE) == O_TMPFILE && !unnamed) {
                errno = EOPNOTSUPP;
                return -1;
            }
            return SettledSyscalls::openAt(dirFd, path, flags, mode);
        }
    } sys;
    sys.held = held;
    sys.unnamed = unnamed;

    LinuxFileOperations files(&sys);
    // The test applies only where the operations declare that parallel copies are allowed.
    QVERIFY(files.allowsParallelCopies());
    files.beginRun(source, m_out);
    // Atomic because both threads increment it.
    std::atomic<int> failures {0};
    auto copies = [&](int thread) {
        for (int i = 0; i < 200; ++i) {
            const QString name = names[(i + thread) % names.size()];
            // Thread 1 copies other.bin, a source that is not the one passed to beginRun.
            if (!files.copyFile(thread ? other : source, m_out + '/' + name))
                ++failures;
        }
    };
    // The main thread serves as thread 0 while the second runs. The join comes before endRun, so
    // no copy outlives the run.
    std::thread second(copies, 1);
    copies(0);
    second.join();
    files.endRun();

    QCOMPARE(failures.load(), 0);
    // Exactly the five names remain, so no temporary was left behind.
    QCOMPARE(tree(m_out), names);
    for (const QString &name : names) {
        const QByteArray content = read(m_out + '/' + name);
        // Each name holds one whole source, never a blend of the two.
        QVERIFY2(content == bytes || content == otherBytes, qPrintable(name));
    }
    // One after the other, the later copy wins.
    files.beginRun(source, m_out);
    // Runs in order on one thread, so the copy of source made next must replace this one.
    QVERIFY(files.copyFile(other, m_out + "/a"));
    QVERIFY(files.copyFile(source, m_out + "/a"));
    files.endRun();
    QCOMPARE(read(m_out + "/a"), bytes);
}

QTEST_GUILESS_MAIN(TestLinuxCopySafety)
#include "tst_linuxcopysafety.moc"
