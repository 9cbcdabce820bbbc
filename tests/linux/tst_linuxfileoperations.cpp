/*
 * Tests LinuxFileOperations' copyFile and makeFolder against real files in a fresh temporary
 * folder for each test, either with the real system calls or through a ScriptedSyscalls object
 * given to the constructor that forces refusals, short transfers, interruptions and failures.
 * Calls are often bracketed by beginRun and endRun: beginRun takes the source and, optionally, the
 * output folder, and the tests expect the source to be opened once and its first content reused
 * for every copy in the run. Checks compare bytes, mode bits, modification times, the returned
 * FileStatus and the folder listing from tree() before and after. Those listings prove that a
 * refused or failed copy leaves no stray temporary file and no half-replaced target.
 */
#include "linux/LinuxFileOperations.h"
#include "tests/linux/FileStatusText.h"
#include "tests/linux/ScriptedSyscalls.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestFiles;

namespace {

// Mode bits a new folder gets under the current umask.
mode_t folderModeUnderUmask()
{
    // The umask cannot be read without also being set, so it is set to 0 to learn the old mask,
    // and the next line puts the old mask back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Under the umask of 022 set in initTestCase this is 0777 & ~022 = 0755, the mode mkdir with
    // 0777 would give.
    return 0777 & ~mask;
}

// Only a difference between two counts is meaningful, so any descriptor the listing itself holds
// while it runs cancels out.
int openDescriptorCount()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
        .size();
}

// The nanosecond part is nonzero, so the time checks in copies catch a copy that keeps only whole
// seconds.
const struct timespec kSourceTime = {1000000000, 123456789};

} // namespace

// Registered so these types can be columns in QTest data rows and be read back with QFETCH.
Q_DECLARE_METATYPE(ScriptedSyscalls::Call)
Q_DECLARE_METATYPE(FileProblem)
Q_DECLARE_METATYPE(FileStatus)

class TestLinuxFileOperations : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; init runs before each test.
    void initTestCase();
    void init();

    void copies_data();
    void copies();
    void outputFolderRemovedInTheRun();
    void symlinkTargetIsReplacedNotWrittenThrough_data();
    void symlinkTargetIsReplacedNotWrittenThrough();
    void targetIsTheSource_data();
    void targetIsTheSource();
    void folderSpelledOtherwiseIsAnotherFolder_data();
    void folderSpelledOtherwiseIsAnotherFolder();
    void targetIsAFolder();
    void protectedTargetIsKept();
    void parentComponentIsRefused_data();
    void parentComponentIsRefused();
    void makeFolder_data();
    void makeFolder();
    void readOnlyFolder();
    void unusableSource_data();
    void unusableSource();
    void runSourceIsOpenedOnceAndClosed();
    void otherSourceDuringRun();
    void slowerWaysGiveTheSameBytes_data();
    void slowerWaysGiveTheSameBytes();
    void failureLeavesNothingBehind_data();
    void failureLeavesNothingBehind();
    void refusedNameLeavesNothingBehind_data();
    void refusedNameLeavesNothingBehind();
    void temporaryNameTaken();
    void replacesByRenameWhereNamesCannotBeSwapped_data();
    void replacesByRenameWhereNamesCannotBeSwapped();
    void reportsWhy_data();
    void reportsWhy();
    void noFreeInodes_data();
    void noFreeInodes();
    void sourceWithoutATrueSize_data();
    void sourceWithoutATrueSize();
    void unsizedSourceRefused_data();
    void unsizedSourceRefused();
    void kernelFiles_data();
    void kernelFiles();

private:
    // Joins a name into this test's temporary folder. It is only valid after init has made m_dir.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Always writes source.bin, so a second call in one test replaces the first. It returns an
    // empty string if any step fails.
    QString makeSource(const QByteArray &bytes, mode_t mode = 0640);

    // Replaced in each init. The previous QTemporaryDir is destroyed at that point, which removes
    // the previous test's folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The umask is process-wide and stays for every test, so folderModeUnderUmask gives 0755
// throughout.
void TestLinuxFileOperations::initTestCase()
{
    ::umask(022); // so that some source bits need more than the create call gives
}

void TestLinuxFileOperations::init()
{
    // A fresh folder per test means tree() listings hold only what the test itself made.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The output folder removed while a run goes on: every copy and folder after it fails because
// the folder is gone, not for what the system says of a name in a removed folder.
void TestLinuxFileOperations::outputFolderRemovedInTheRun()
{
    const QString source = makeSource(pattern(1000));
    const QString out = path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out + "/sub"));
    LinuxFileOperations files;
    // The run is told the output folder. After that folder is removed, the test expects
    // OutputFolderGone for a direct child, for a file in the removed sub folder and for makeFolder
    // alike.
    files.beginRun(source, out);
    QCOMPARE(files.copyFile(source, out + "/a.bin"), FileStatus::success());
    QVERIFY(QDir(out).removeRecursively());
    const FileStatus gone = FileStatus::of(FileProblem::OutputFolderGone);
    QCOMPARE(files.copyFile(source, out + "/b.bin"), gone);
    QCOMPARE(files.copyFile(source, out + "/sub/c.bin"), gone);
    QCOMPARE(files.makeFolder(out + "/d"), gone);
    files.endRun();

    // A folder that is only missing beneath a folder that is there keeps its own reason.
    QVERIFY(QDir().mkpath(out));
    // A new run on the recreated folder: here the missing folder is "none" beneath an output
    // folder that exists, so the plain system reason ENOENT is expected.
    files.beginRun(source, out);
    QCOMPARE(files.copyFile(source, out + "/none/e.bin"), FileStatus::fromErrno(ENOENT));
    files.endRun();
}

QString TestLinuxFileOperations::makeSource(const QByteArray &bytes, mode_t mode)
{
    const QString source = path(QStringLiteral("source.bin"));
    // write and read come from TestFiles; a failed write makes the whole helper return an empty
    // path.
    if (!write(source, bytes))
        return QString();
    const QByteArray native = QFile::encodeName(source);
    const struct timespec times[2] = {kSourceTime, kSourceTime};
    // The mode is set after writing, so the umask cannot trim the bits the row asks for. Both
    // access and modification times are set to kSourceTime, so the copy's mtime can be checked
    // against a known value.
    if (::chmod(native.constData(), mode) != 0 || ::utimensat(AT_FDCWD, native, times, 0) != 0)
        return QString();
    return source;
}

void TestLinuxFileOperations::copies_data()
{
    // Each row chooses content, whether a different file already stands at the target, whether the
    // copy happens inside a run, and the source's mode bits.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("inRun");
    QTest::addColumn<int>("mode");

    const QByteArray small = pattern(4096);
    const QByteArray big = pattern(3 * 1024 * 1024 + 17); // beyond any single buffer
    QTest::newRow("new target") << small << false << false << 0640;
    QTest::newRow("new target, in a run") << small << false << true << 0640;
    QTest::newRow("overwrite") << small << true << false << 0640;
    QTest::newRow("overwrite, in a run") << small << true << true << 0640;
    // An empty source checks that a copy of zero bytes still makes, or replaces, the target.
    QTest::newRow("empty source, new") << QByteArray() << false << true << 0640;
    QTest::newRow("empty source over a file") << QByteArray() << true << true << 0640;
    QTest::newRow("large source") << big << false << true << 0600;
    QTest::newRow("large source over a file") << big << true << true << 0600;
    // Bits the umask would take away must still come from the source.
    QTest::newRow("all bits") << small << false << true << 0777;
    // A read-only source must give a read-only copy, also when it replaces an existing writable
    // file.
    QTest::newRow("read-only source") << small << false << true << 0444;
    QTest::newRow("read-only source over a file") << small << true << true << 0444;
}

void TestLinuxFileOperations::copies()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, targetExists);
    QFETCH(bool, inRun);
    QFETCH(int, mode);

    const QString source = makeSource(bytes, mode_t(mode));
    QVERIFY(!source.isEmpty());
    const QString target = path(QStringLiteral("copy.bin"));
    // The existing target differs in content (pattern seed 9, 10000 bytes) and in mode (0600), so
    // the later checks prove that both were replaced.
    if (targetExists) {
        QVERIFY(write(target, pattern(10000, 9)));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0600) == 0);
    }

    LinuxFileOperations files;
    if (inRun)
        files.beginRun(source);
    // A FileStatus converts to true on success, as QVERIFY uses it here.
    QVERIFY(files.copyFile(source, target));
    if (inRun)
        files.endRun();

    QCOMPARE(read(target), bytes);
    const struct stat st = statOf(target);
    QVERIFY(S_ISREG(st.st_mode));
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so the copy's mode must match
    // the source's exactly, not only the permission bits.
    QCOMPARE(st.st_mode & 07777, mode_t(mode));
    QCOMPARE(st.st_mtim.tv_sec, kSourceTime.tv_sec);
    QCOMPARE(st.st_mtim.tv_nsec, kSourceTime.tv_nsec);
    QCOMPARE(read(source), bytes);
    // Exactly two names remain, so no temporary file from the copy is left in the folder.
    QCOMPARE(tree(m_dir->path()), QStringList({"copy.bin", "source.bin"}));
}

void TestLinuxFileOperations::symlinkTargetIsReplacedNotWrittenThrough_data()
{
    // With false the link points at a name that does not exist, a dangling link.
    QTest::addColumn<bool>("linkDestinationExists");
    QTest::newRow("link to another file") << true;
    QTest::newRow("dangling link") << false;
}

void TestLinuxFileOperations::symlinkTargetIsReplacedNotWrittenThrough()
{
    QFETCH(bool, linkDestinationExists);
    const QByteArray bytes = pattern(5000);
    const QString source = makeSource(bytes);
    const QString other = path(QStringLiteral("other.txt"));
    if (linkDestinationExists)
        QVERIFY(write(other, "keep me"));
    const QString target = path(QStringLiteral("link"));
    // The target name is a symbolic link to other.txt. A copy that opened the target by name for
    // writing would write into other.txt, or create it when the link dangles.
    QVERIFY(QFile::link(other, target));

    LinuxFileOperations files;
    QVERIFY(files.copyFile(source, target));

    // The link itself has been replaced by a regular file holding the source's bytes.
    QVERIFY(S_ISREG(statOf(target).st_mode));
    QCOMPARE(read(target), bytes);
    if (linkDestinationExists)
        QCOMPARE(read(other), QByteArray("keep me"));
    else
        QVERIFY(!QFile::exists(other));
}

void TestLinuxFileOperations::targetIsTheSource_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inRun");
    // Each way of naming the same file is tried once outside a run and once inside one.
    for (const bool inRun : {false, true}) {
        const char *suffix = inRun ? ", in a run" : "";
        QTest::addRow("same name%s", suffix) << "same" << inRun;
        QTest::addRow("hard link%s", suffix) << "hard" << inRun;
        QTest::addRow("symbolic link%s", suffix) << "symbolic" << inRun;
        QTest::addRow("symbolic link to a hard link%s", suffix) << "chain" << inRun;
    }
}

void TestLinuxFileOperations::targetIsTheSource()
{
    QFETCH(QString, kind);
    QFETCH(bool, inRun);
    const QByteArray bytes = pattern(7000);
    const QString source = makeSource(bytes);
    QString target = source;
    const QByteArray nativeSource = QFile::encodeName(source);
    const QString hard = path(QStringLiteral("hard"));
    // A hard link shares the source's inode, so the names differ but the file is the same.
    if (kind == "hard" || kind == "chain") {
        QVERIFY(::link(nativeSource.constData(), QFile::encodeName(hard).constData()) == 0);
        target = hard;
    }
    // For "chain" the symbolic link points at the hard link, so two steps lead back to the
    // source's inode.
    if (kind == "symbolic" || kind == "chain") {
        target = path(QStringLiteral("symbolic"));
        QVERIFY(QFile::link(kind == "chain" ? hard : source, target));
    }
    const QStringList before = tree(m_dir->path());
    // The inode is kept so the check below can prove the source was not replaced by a new file
    // under its own name.
    const ino_t inode = statOf(source).st_ino;

    LinuxFileOperations files;
    if (inRun)
        files.beginRun(source);
    // Every spelling of the same file, direct, linked or chained, must be reported as
    // TargetIsSource.
    QCOMPARE(files.copyFile(source, target), FileStatus::of(FileProblem::TargetIsSource));
    // For rows outside a run, endRun is called with no beginRun before it.
    files.endRun();

    QCOMPARE(read(source), bytes);
    QCOMPARE(statOf(source).st_ino, inode);
    QCOMPARE(tree(m_dir->path()), before);
    // Where the target was a symbolic link, the link is still there and has not been turned into a
    // file.
    if (kind == "symbolic" || kind == "chain")
        QVERIFY(S_ISLNK(statOf(target).st_mode));
}

void TestLinuxFileOperations::folderSpelledOtherwiseIsAnotherFolder_data()
{
    QTest::addColumn<QString>("output"); // beneath the test's folder
    QTest::addColumn<QString>("target"); // beneath the output folder
    QTest::newRow("output folder") << "DOCS"
                                   << "report.bin";
    QTest::newRow("a folder on the way") << ""
                                         << "docs/report.bin";
}

// On a disk that tells case apart, a folder spelled otherwise is another folder, and a copy of
// the source's name there replaces what stands there like any other copy.
void TestLinuxFileOperations::folderSpelledOtherwiseIsAnotherFolder()
{
    QFETCH(QString, output);
    QFETCH(QString, target);
    const QByteArray bytes = pattern(3000);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Docs")));
    const QString source = path(QStringLiteral("Docs/report.bin"));
    QVERIFY(write(source, bytes));
    // An empty output column makes the test folder itself the output folder, so the target is
    // reached through docs/. For the first row: the output is <tmp>/DOCS and the target is
    // <tmp>/DOCS/report.bin, while the source is <tmp>/Docs/report.bin.
    const QString out = output.isEmpty() ? m_dir->path() : path(output);
    const QString targetPath = out + '/' + target;
    QVERIFY(QDir().mkpath(QFileInfo(targetPath).path()));
    QVERIFY(write(targetPath, "old"));

    LinuxFileOperations files;
    files.beginRun(source, out);
    // Success, not TargetIsSource: the differently spelled folder holds another file, whose old
    // content is then replaced.
    QCOMPARE(files.copyFile(source, targetPath), FileStatus::success());
    files.endRun();
    QCOMPARE(read(targetPath), bytes);
    QCOMPARE(read(source), bytes);
}

void TestLinuxFileOperations::targetIsAFolder()
{
    const QString source = makeSource(pattern(100));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("folder/inside")));

    LinuxFileOperations files;
    // A name that is a folder gives EISDIR, and the folder with its subfolder stays as it was;
    // tree() marks folders with a trailing separator.
    QCOMPARE(files.copyFile(source, path(QStringLiteral("folder"))), FileStatus::fromErrno(EISDIR));
    QCOMPARE(tree(m_dir->path()), QStringList({"folder/", "folder/inside/", "source.bin"}));
}

void TestLinuxFileOperations::protectedTargetIsKept()
{
    const QString source = makeSource(pattern(100));
    const QString target = path(QStringLiteral("protected.bin"));
    QVERIFY(write(target, "old"));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0444) == 0);

    // Root may write any file, so for root the refusal that a user meets is scripted.
    ScriptedSyscalls sys;
    if (::geteuid() == 0)
        sys.mayWriteError = EACCES;
    LinuxFileOperations files(&sys);
    // The folder itself is writable, so replacing the name would be possible. The expected EACCES
    // shows that a read-only existing target is refused, as it would be for a plain open for
    // writing, and its bytes are kept.
    QCOMPARE(files.copyFile(source, target), FileStatus::fromErrno(EACCES));
    QCOMPARE(read(target), QByteArray("old"));
    QCOMPARE(tree(m_dir->path()), QStringList({"protected.bin", "source.bin"}));

    // A writable existing target is replaced as before.
    sys.mayWriteError = 0;
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
    QVERIFY(files.copyFile(source, target));
    QCOMPARE(read(target), pattern(100));
}

void TestLinuxFileOperations::parentComponentIsRefused_data()
{
    QTest::addColumn<QString>("relative");
    // Every row holds a ".." component somewhere in the path: inside it, leading, trailing, or
    // behind doubled separators.
    QTest::newRow("through the parent") << "out/../escape";
    QTest::newRow("leading") << "../escape";
    QTest::newRow("trailing") << "out/sub/..";
    QTest::newRow("doubled separators") << "out//..//escape";
}

void TestLinuxFileOperations::parentComponentIsRefused()
{
    QFETCH(QString, relative);
    const QString source = makeSource(pattern(100));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("root/out/sub")));
    const QStringList before = tree(m_dir->path());
    // For example <tmp>/root/out/../escape. Such a path would resolve inside the test folder, yet
    // it must still be refused.
    const QString target = path(QStringLiteral("root/")) + relative;

    const FileStatus outside = FileStatus::of(FileProblem::OutsideOutputFolder);
    // The same refusal is expected outside a run, in a run without an output folder, and in a run
    // whose output folder is root.
    LinuxFileOperations files;
    QCOMPARE(files.copyFile(source, target), outside);
    QCOMPARE(files.makeFolder(target), outside);
    files.beginRun(source);
    QCOMPARE(files.copyFile(source, target), outside);
    files.endRun();
    files.beginRun(source, path(QStringLiteral("root")));
    QCOMPARE(files.copyFile(source, target), outside);
    QCOMPARE(files.makeFolder(target), outside);
    files.endRun();

    // Nothing was created anywhere, not even beside root.
    QCOMPARE(tree(m_dir->path()), before);
}

void TestLinuxFileOperations::makeFolder_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("made");
    // The expected listing of the output folder after the call.
    QTest::addColumn<QStringList>("after");
    QTest::newRow("one level") << "new" << true << QStringList({"existing/", "new/"});
    QTest::newRow("trailing separator") << "new/" << true << QStringList({"existing/", "new/"});
    QTest::newRow("exists") << "existing" << false << QStringList({"existing/"});
    QTest::newRow("missing parent") << "missing/new" << false << QStringList({"existing/"});
    // Refused even though existing/../new would resolve to a fresh name inside the output folder.
    QTest::newRow("parent component") << "existing/../new" << false << QStringList({"existing/"});
    // An empty relative name is passed as a null QString, not as the output folder followed by a
    // separator.
    QTest::newRow("empty name") << "" << false << QStringList({"existing/"});
}

void TestLinuxFileOperations::makeFolder()
{
    QFETCH(QString, relative);
    QFETCH(bool, made);
    QFETCH(QStringList, after);
    const QString out = path(QStringLiteral("out"));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out/existing")));

    LinuxFileOperations files;
    // A true FileStatus means the folder was made; every other row must fail and leave the listing
    // as before.
    QCOMPARE(bool(files.makeFolder(relative.isEmpty() ? QString() : out + '/' + relative)), made);
    QCOMPARE(tree(out), after);
    if (made)
        QCOMPARE(statOf(out + "/new").st_mode & 07777, folderModeUnderUmask());
}

void TestLinuxFileOperations::readOnlyFolder()
{
    // For root the folder's mode bits do not stop writing, so the refusal this test expects would
    // not happen.
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    const QString source = makeSource(pattern(100));
    const QString out = path(QStringLiteral("out"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
    QVERIFY(write(out + "/old.bin", "old"));
    QVERIFY(::chmod(QFile::encodeName(out).constData(), 0555) == 0);
    // Restores write permission when the test ends, even after a failed check returns early, so
    // the temporary folder can delete old.bin.
    const auto writable = qScopeGuard([&] { ::chmod(QFile::encodeName(out).constData(), 0755); });

    LinuxFileOperations files;
    files.beginRun(source);
    const FileStatus noAccess = FileStatus::fromErrno(EACCES);
    QCOMPARE(files.copyFile(source, out + "/new.bin"), noAccess);
    // The existing old.bin is refused too, and its bytes stay "old", as checked below.
    QCOMPARE(files.copyFile(source, out + "/old.bin"), noAccess);
    QCOMPARE(files.makeFolder(out + "/folder"), noAccess);
    files.endRun();

    QCOMPARE(tree(out), QStringList({"old.bin"}));
    QCOMPARE(read(out + "/old.bin"), QByteArray("old"));
}

void TestLinuxFileOperations::unusableSource_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inRun");
    QTest::addColumn<FileProblem>("problem");
    const FileProblem missing = FileProblem::SourceMissing;
    const FileProblem notAFile = FileProblem::SourceNotAFile;
    for (const bool inRun : {false, true}) {
        const char *suffix = inRun ? ", in a run" : "";
        QTest::addRow("missing%s", suffix) << "missing" << inRun << missing;
        QTest::addRow("missing folder on the way%s", suffix)
            << "missing folder" << inRun << missing;
        QTest::addRow("folder%s", suffix) << "folder" << inRun << notAFile;
        // A blocking open for reading of a FIFO waits for a writer, so this row also checks that
        // the copy returns at all.
        QTest::addRow("fifo without a writer%s", suffix) << "fifo" << inRun << notAFile;
        // An empty source name is reported as missing rather than as a system error.
        QTest::addRow("empty name%s", suffix) << "empty" << inRun << missing;
    }
}

void TestLinuxFileOperations::unusableSource()
{
    QFETCH(QString, kind);
    QFETCH(bool, inRun);
    QFETCH(FileProblem, problem);
    QString source = path(QStringLiteral("source"));
    if (kind == "missing folder")
        source = path(QStringLiteral("nowhere/source"));
    if (kind == "folder")
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("source")));
    if (kind == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
    if (kind == "empty")
        source.clear();
    const QString out = path(QStringLiteral("out"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
    QVERIFY(write(out + "/old.bin", "old"));

    LinuxFileOperations files;
    if (inRun)
        files.beginRun(source);
    // The refusal is asked three times, with a new name and an existing one, to check that it
    // repeats and that nothing is left between calls.
    QCOMPARE(files.copyFile(source, out + "/new.bin"), FileStatus::of(problem));
    QCOMPARE(files.copyFile(source, out + "/old.bin"), FileStatus::of(problem));
    QCOMPARE(files.copyFile(source, out + "/new.bin"), FileStatus::of(problem));
    files.endRun();

    QCOMPARE(tree(out), QStringList({"old.bin"}));
    QCOMPARE(read(out + "/old.bin"), QByteArray("old"));
}

void TestLinuxFileOperations::runSourceIsOpenedOnceAndClosed()
{
    const QByteArray bytes = pattern(3000);
    const QString source = makeSource(bytes);
    // The baseline is counted before the scripted object and the operations exist.
    const int descriptors = openDescriptorCount();
    ScriptedSyscalls sys;
    {
        LinuxFileOperations files(&sys);
        files.beginRun(source);
        for (const char *name : {"a", "b", "c"})
            QVERIFY(files.copyFile(source, path(name)));
        QVERIFY(files.copyFile(source, path("a"))); // over an existing target
        // Four copies in the run, one of them replacing an existing file, opened the source only
        // once.
        QCOMPARE(sys.sourceOpens, 1);
        files.endRun();
        QCOMPARE(openDescriptorCount(), descriptors);

        // Outside a run a copy opens the source for itself and closes it again, so the descriptor
        // count returns to the baseline.
        QVERIFY(files.copyFile(source, path("d"))); // outside a run: opens its own
        QCOMPARE(sys.sourceOpens, 2);
        QCOMPARE(openDescriptorCount(), descriptors);

        files.beginRun(source); // left open: the destructor closes it
        // A run holds exactly one descriptor, its open source.
        QCOMPARE(openDescriptorCount(), descriptors + 1);
    }
    // Leaving the scope destroys the operations object, which closes the run's source.
    QCOMPARE(openDescriptorCount(), descriptors);
    for (const char *name : {"a", "b", "c", "d"})
        QCOMPARE(read(path(name)), bytes);
}

void TestLinuxFileOperations::otherSourceDuringRun()
{
    const QString source = makeSource(pattern(3000));
    const QString other = path(QStringLiteral("other.bin"));
    QVERIFY(write(other, "other bytes"));

    LinuxFileOperations files;
    files.beginRun(source);
    // A file other than the run's source is copied from itself, not from the run's open source.
    QVERIFY(files.copyFile(other, path("copy")));
    // The same-file check still applies to such another file during a run.
    QCOMPARE(files.copyFile(other, other), FileStatus::of(FileProblem::TargetIsSource));
    files.endRun();
    QCOMPARE(read(path("copy")), QByteArray("other bytes"));
}

void TestLinuxFileOperations::slowerWaysGiveTheSameBytes_data()
{
    QTest::addColumn<int>("cloneError");
    QTest::addColumn<int>("copyRangeError");
    QTest::addColumn<bool>("copyRangeEndsEarly");
    QTest::addColumn<int>("sendFileError");
    QTest::addColumn<bool>("shortAndInterrupted");
    QTest::addColumn<bool>("held"); // the source is small and settled: written from memory
    QTest::addColumn<int>("unnamedError"); // no O_TMPFILE: temporary names instead

    // Every row runs twice: with unnamed new files allowed, and with them refused so that the copy
    // falls back to temporary names.
    for (const int unnamed : {0, EOPNOTSUPP}) {
        const char *suffix = unnamed ? ", temporary names" : "";
        // Each row scripts refusals for the faster ways so the copy falls through to the way named
        // in the row; the last two rows make the source small and settled so it is written from
        // memory.
        QTest::addRow("copy_file_range%s", suffix)
            << EOPNOTSUPP << 0 << false << 0 << false << false << unnamed;
        QTest::addRow("copy_file_range, short and interrupted%s", suffix)
            << EOPNOTSUPP << 0 << false << 0 << true << false << unnamed;
        QTest::addRow("sendfile%s", suffix)
            << EXDEV << EXDEV << false << 0 << false << false << unnamed;
        QTest::addRow("sendfile, short and interrupted%s", suffix)
            << EXDEV << ENOSYS << false << 0 << true << false << unnamed;
        QTest::addRow("sendfile after an early end%s", suffix)
            << EINVAL << 0 << true << 0 << false << false << unnamed;
        QTest::addRow("read and write%s", suffix)
            << ENOTTY << EXDEV << false << EINVAL << false << false << unnamed;
        QTest::addRow("read and write, short and interrupted%s", suffix)
            << ENOTTY << EXDEV << false << EINVAL << true << false << unnamed;
        QTest::addRow("held in memory%s", suffix)
            << EOPNOTSUPP << EXDEV << false << EINVAL << false << true << unnamed;
        QTest::addRow("held in memory, short and interrupted writes%s", suffix)
            << EOPNOTSUPP << EXDEV << false << EINVAL << true << true << unnamed;
    }
}

void TestLinuxFileOperations::slowerWaysGiveTheSameBytes()
{
    QFETCH(int, cloneError);
    QFETCH(int, copyRangeError);
    QFETCH(bool, copyRangeEndsEarly);
    QFETCH(int, sendFileError);
    QFETCH(bool, shortAndInterrupted);
    QFETCH(bool, held);
    QFETCH(int, unnamedError);
    // Only a small source is held in memory; a larger one takes several calls of any way.
    const QByteArray bytes = pattern(held ? 100 * 1024 + 3 : 600 * 1024 + 3);
    const QString source = makeSource(bytes);
    ScriptedSyscalls sys;
    sys.sourceSettled = held;
    sys.unnamedError = unnamedError;
    sys.cloneError = cloneError;
    sys.copyRangeError = copyRangeError;
    sys.copyRangeEndsEarly = copyRangeEndsEarly;
    sys.sendFileError = sendFileError;
    if (shortAndInterrupted) {
        sys.maxChunk = 10000;
        // With at most 10000 bytes per call, 614403 bytes take at least 62 transfers, and every
        // other call is interrupted, so each way must resume where it stopped.
        sys.interruptEveryOtherCall = true;
    }

    LinuxFileOperations files(&sys);
    files.beginRun(source);
    // Two new targets, then one replacing "one", so both the create and the replace paths use the
    // same fallback way.
    QVERIFY(files.copyFile(source, path("one")));
    QVERIFY(files.copyFile(source, path("two")));
    QVERIFY(files.copyFile(source, path("one")));
    files.endRun();

    QCOMPARE(read(path("one")), bytes);
    QCOMPARE(read(path("two")), bytes);
    // A refused way is not asked again in the same run; bytes in memory need no way at all.
    QCOMPARE(sys.cloneCalls, held ? 0 : 1);
    // With unnamed files refused, only the first copy tries one, and later copies go straight to
    // temporary names; otherwise each of the three copies opens one unnamed file.
    QCOMPARE(sys.unnamedOpens, unnamedError ? 1 : 3);
    // No temporary name is left beside the copies.
    QCOMPARE(tree(m_dir->path()), QStringList({"one", "source.bin", "two"}));
}

void TestLinuxFileOperations::failureLeavesNothingBehind_data()
{
    using Call = ScriptedSyscalls::Call;
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("readWrite"); // copy_file_range and sendfile refused
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("held"); // written from memory
    QTest::addColumn<bool>("unnamed"); // false: no O_TMPFILE, temporary names instead

    // Each failure is tried with unnamed files and with temporary names, and for a new target and
    // an existing one.
    for (const bool unnamed : {true, false}) {
        for (const bool exists : {false, true}) {
            const QByteArray suffix = QByteArray(exists ? ", existing target" : ", new target") +
                (unnamed ? "" : ", temporary names");
            const char *s = suffix.constData();
            QTest::addRow("disk full in copy_file_range%s", s)
                << Call::CopyRange << ENOSPC << false << exists << false << unnamed;
            QTest::addRow("quota in sendfile%s", s)
                << Call::SendFile << EDQUOT << false << exists << false << unnamed;
            QTest::addRow("i/o error in write%s", s)
                << Call::Write << EIO << true << exists << false << unnamed;
            QTest::addRow("disk full writing held bytes%s", s)
                << Call::Write << ENOSPC << true << exists << true << unnamed;
            QTest::addRow("fchmod refused%s", s)
                << Call::ChangeMode << EPERM << false << exists << false << unnamed;
            QTest::addRow("futimens refused%s", s)
                << Call::SetTimes << EPERM << false << exists << false << unnamed;
            QTest::addRow("close reports a write error%s", s)
                << Call::Close << EIO << false << exists << false << unnamed;
            QTest::addRow("create refused%s", s)
                << Call::OpenTarget << EACCES << false << exists << false << unnamed;
        }
        const char *s = unnamed ? "" : ", temporary names";
        // The swap of names only happens when a target exists, so only that row is added.
        QTest::addRow("swap refused, existing target%s", s)
            << Call::Exchange << EACCES << false << true << false << unnamed;
    }
    // Linking the unnamed file into place only happens for a new target with unnamed files, so
    // this row is added once.
    QTest::newRow("link refused, new target")
        << Call::Link << EMLINK << false << false << false << true;
}

void TestLinuxFileOperations::failureLeavesNothingBehind()
{
    QFETCH(ScriptedSyscalls::Call, call);
    QFETCH(int, error);
    QFETCH(bool, readWrite);
    QFETCH(bool, targetExists);
    QFETCH(bool, held);
    QFETCH(bool, unnamed);
    // 204800 bytes for the held rows, 1048576 otherwise.
    const qint64 size = held ? 200 * 1024 : 1024 * 1024; // only a small source is held
    const QString source = makeSource(pattern(size), 0666);
    const QString target = path(QStringLiteral("target.bin"));
    const QByteArray old = pattern(50000, 5);
    if (targetExists)
        QVERIFY(write(target, old));
    const QStringList before = tree(m_dir->path());

    ScriptedSyscalls sys;
    // Chooses the first data way the scripted calls allow: read and write for those rows, sendfile
    // for the sendfile row, copy_file_range for every other row.
    sys.offerWaysFrom(readWrite                                      ? DataWay::ReadWrite
                          : call == ScriptedSyscalls::Call::SendFile ? DataWay::SendFile
                                                                     : DataWay::CopyRange);
    sys.maxChunk = 16 * 1024; // so the failure comes mid-copy, after data was written
    sys.failing = call;
    sys.failError = error;
    // size / 3 is for example 349525 of 1048576, about 21 chunks of 16 KiB, so some data is
    // already written when the failure comes.
    sys.failAfterBytes = size / 3;
    sys.sourceSettled = held;
    if (!unnamed)
        sys.unnamedError = EOPNOTSUPP;

    LinuxFileOperations files(&sys);
    files.beginRun(source);
    // The copy reports the errno of the call that failed, whatever the step.
    QCOMPARE(files.copyFile(source, target), FileStatus::fromErrno(error));
    files.endRun();

    // The listing is exactly as before: no new target and no leftover temporary name, and an
    // existing target keeps its old bytes.
    QCOMPARE(tree(m_dir->path()), before);
    if (targetExists)
        QCOMPARE(read(target), old);
}

// A file system that does not take a name (a ':' on a stick) says so as EINVAL, or as ENOENT
// beside a folder that is there: the copy fails for its name, and leaves nothing behind.
void TestLinuxFileOperations::refusedNameLeavesNothingBehind_data()
{
    using Call = ScriptedSyscalls::Call;
    QTest::addColumn<ScriptedSyscalls::Call>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("unnamed"); // false: no O_TMPFILE, temporary names instead
    QTest::addColumn<bool>("targetExists");

    // With unnamed files the name is met when the finished file is linked into place; in the other
    // rows it is met when the temporary name is renamed to the target.
    QTest::newRow("link of the unnamed file, EINVAL") << Call::Link << EINVAL << true << false;
    QTest::newRow("rename from the temporary name, ENOENT")
        << Call::Rename << ENOENT << false << false;
    QTest::newRow("rename from the temporary name, EINVAL, over a file")
        << Call::Rename << EINVAL << false << true;
}

void TestLinuxFileOperations::refusedNameLeavesNothingBehind()
{
    QFETCH(ScriptedSyscalls::Call, call);
    QFETCH(int, error);
    QFETCH(bool, unnamed);
    QFETCH(bool, targetExists);
    const QString source = makeSource(pattern(5000), 0666);
    // A colon in the name, a name such a file system may refuse.
    const QString target = path(QStringLiteral("a:b.bin"));
    if (targetExists)
        QVERIFY(write(target, "old"));
    const QStringList before = tree(m_dir->path());

    ScriptedSyscalls sys;
    sys.failing = call;
    sys.failError = error;
    if (!unnamed) {
        // As on FAT: no unnamed files, no links, no swaps; plain renames only.
        sys.unnamedError = EOPNOTSUPP;
        sys.hardLinkError = EPERM;
        sys.noReplaceError = EINVAL;
        sys.exchangeError = EINVAL;
    }
    LinuxFileOperations files(&sys);
    files.beginRun(source);
    // Either system reason is reported as NameNotAllowed, not as a raw EINVAL or ENOENT.
    QCOMPARE(files.copyFile(source, target), FileStatus::of(FileProblem::NameNotAllowed));
    files.endRun();

    QCOMPARE(tree(m_dir->path()), before);
    if (targetExists)
        QCOMPARE(read(target), QByteArray("old"));
}

void TestLinuxFileOperations::temporaryNameTaken()
{
    const QByteArray bytes = pattern(3000);
    const QString source = makeSource(bytes);
    QVERIFY(write(path("a"), "old a"));
    QVERIFY(write(path("b"), "old b"));
    ScriptedSyscalls sys;
    // The scripted calls report the first three temporary names as taken, as if another program
    // had files there, so the copies must pick other names.
    sys.takenAfterExisting = 3;

    LinuxFileOperations files(&sys);
    files.beginRun(source);
    QVERIFY(files.copyFile(source, path("a")));
    QVERIFY(files.copyFile(source, path("b")));
    files.endRun();

    // All three taken names were met and passed over.
    QCOMPARE(sys.takenAfterExisting, 0);
    QCOMPARE(read(path("a")), bytes);
    QCOMPARE(read(path("b")), bytes);
    // The other program's files stay as they are.
    const QStringList entries = tree(m_dir->path());
    // a, b and source.bin plus the three files standing in the taken names.
    QCOMPARE(entries.size(), 6);
    for (const QString &entry : entries) {
        if (entry != "a" && entry != "b" && entry != "source.bin")
            QCOMPARE(read(path(entry)), QByteArray());
    }
}

void TestLinuxFileOperations::replacesByRenameWhereNamesCannotBeSwapped_data()
{
    QTest::addColumn<bool>("renameWorks");
    QTest::newRow("rename works") << true;
    QTest::newRow("rename refused too") << false;
}

void TestLinuxFileOperations::replacesByRenameWhereNamesCannotBeSwapped()
{
    QFETCH(bool, renameWorks);
    const QByteArray bytes = pattern(3000);
    const QString source = makeSource(bytes);
    QVERIFY(write(path("a"), "old a"));
    QVERIFY(write(path("b"), "old b"));
    ScriptedSyscalls sys;
    // EINVAL for the swap makes replacement fall back to a plain rename.
    sys.exchangeError = EINVAL;
    if (!renameWorks) {
        sys.failing = ScriptedSyscalls::Call::Rename;
        sys.failError = EACCES;
    }

    LinuxFileOperations files(&sys);
    files.beginRun(source);
    QCOMPARE(bool(files.copyFile(source, path("a"))), renameWorks);
    QCOMPARE(bool(files.copyFile(source, path("b"))), renameWorks);
    files.endRun();

    // One rename per copy, whether it works or not.
    QCOMPARE(sys.renameCalls, 2);
    QCOMPARE(read(path("a")), renameWorks ? bytes : QByteArray("old a"));
    QCOMPARE(read(path("b")), renameWorks ? bytes : QByteArray("old b"));
    // When the rename is refused, the temporary file is removed and the old targets keep their
    // bytes.
    QCOMPARE(tree(m_dir->path()), QStringList({"a", "b", "source.bin"}));
}

void TestLinuxFileOperations::reportsWhy_data()
{
    QTest::addColumn<QString>("operation"); // "copy" or "folder"
    QTest::addColumn<QString>("relative"); // below the output folder
    QTest::addColumn<int>("unnamedError"); // what creating the new file meets
    QTest::addColumn<FileStatus>("expected");

    // 256 characters is longer than the 255-byte name limit of common Linux file systems.
    const QString longName(256, u'n');
    const QString copy = QStringLiteral("copy");
    const QString folder = QStringLiteral("folder");
    QTest::newRow("no such folder")
        << copy << "missing/x.txt" << 0 << FileStatus::fromErrno(ENOENT);
    QTest::newRow("a file where a folder should be")
        << copy << "file.txt/x.txt" << 0 << FileStatus::fromErrno(ENOTDIR);
    QTest::newRow("a folder where the file should go")
        << copy << "sub" << 0 << FileStatus::fromErrno(EISDIR);
    // A name ending in a separator can only be a folder, so a file copy is refused with EISDIR.
    QTest::newRow("a name that ends in a separator")
        << copy << "new/" << 0 << FileStatus::fromErrno(EISDIR);
    QTest::newRow("name too long") << copy << longName << 0 << FileStatus::fromErrno(ENAMETOOLONG);
    QTest::newRow("folder name too long")
        << copy << longName + "/x.txt" << 0 << FileStatus::fromErrno(ENAMETOOLONG);
    QTest::newRow("read-only disk") << copy << "x.txt" << EROFS << FileStatus::fromErrno(EROFS);
    QTest::newRow("disk full") << copy << "x.txt" << ENOSPC << FileStatus::fromErrno(ENOSPC);
    QTest::newRow("quota exceeded") << copy << "x.txt" << EDQUOT << FileStatus::fromErrno(EDQUOT);
    QTest::newRow("no access") << copy << "x.txt" << EACCES << FileStatus::fromErrno(EACCES);
    // An empty relative name makes the target the output folder followed by a separator.
    QTest::newRow("the output folder itself") << copy << "" << 0 << FileStatus::fromErrno(EISDIR);
    QTest::newRow("folder exists") << folder << "sub" << 0 << FileStatus::fromErrno(EEXIST);
    // Making the output folder itself reports that it exists.
    QTest::newRow("folder is the output folder")
        << folder << "" << 0 << FileStatus::fromErrno(EEXIST);
    QTest::newRow("folder without its parent")
        << folder << "missing/new" << 0 << FileStatus::fromErrno(ENOENT);
    QTest::newRow("folder name too long")
        << folder << longName << 0 << FileStatus::fromErrno(ENAMETOOLONG);
}

void TestLinuxFileOperations::reportsWhy()
{
    QFETCH(QString, operation);
    QFETCH(QString, relative);
    QFETCH(int, unnamedError);
    QFETCH(FileStatus, expected);
    const QString source = makeSource(pattern(5000));
    const QString out = path(QStringLiteral("out"));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out/sub")));
    QVERIFY(write(out + "/file.txt", "a file"));
    const QStringList before = tree(m_dir->path());
    ScriptedSyscalls sys;
    sys.unnamedError = unnamedError;

    // Inside a run, beneath the output folder; outside one, as the path stands.
    LinuxFileOperations files(&sys);
    const QString target = out + '/' + relative;
    // The same object is used inside a run and then outside one; endRun is also called after the
    // call made outside a run.
    for (const bool inRun : {true, false}) {
        if (inRun)
            files.beginRun(source, out);
        const FileStatus status =
            operation == "copy" ? files.copyFile(source, target) : files.makeFolder(target);
        files.endRun();
        QCOMPARE(status, expected);
    }
    // No case left anything behind in the test folder.
    QCOMPARE(tree(m_dir->path()), before);
}

// ENOSPC with free space but no free inode: the reason says that no new file fits, not that the
// disk is full; a file system without an inode count, or one with inodes left, is simply full.
void TestLinuxFileOperations::noFreeInodes_data()
{
    QTest::addColumn<QString>("operation"); // "copy" or "folder"
    QTest::addColumn<int>("error"); // what creating the file or folder meets
    QTest::addColumn<qlonglong>("inodes");
    QTest::addColumn<qlonglong>("freeInodes");
    QTest::addColumn<FileStatus>("expected");

    const FileStatus noInodes = FileStatus::of(FileProblem::NoFreeInodes);
    const FileStatus full = FileStatus::fromErrno(ENOSPC);
    QTest::newRow("copy, no inode left") << "copy" << ENOSPC << 128LL << 0LL << noInodes;
    QTest::newRow("copy, inodes left") << "copy" << ENOSPC << 128LL << 3LL << full;
    // A total inode count of zero means the file system has no inode count, so ENOSPC stays plain.
    QTest::newRow("copy, no inode count (FAT)") << "copy" << ENOSPC << 0LL << 0LL << full;
    // A quota error is kept as it is, even when no inode is free.
    QTest::newRow("copy, quota with no inode left")
        << "copy" << EDQUOT << 128LL << 0LL << FileStatus::fromErrno(EDQUOT);
    QTest::newRow("folder, no inode left") << "folder" << ENOSPC << 128LL << 0LL << noInodes;
    QTest::newRow("folder, inodes left") << "folder" << ENOSPC << 128LL << 3LL << full;
}

void TestLinuxFileOperations::noFreeInodes()
{
    QFETCH(QString, operation);
    QFETCH(int, error);
    QFETCH(qlonglong, inodes);
    QFETCH(qlonglong, freeInodes);
    QFETCH(FileStatus, expected);
    const QString source = makeSource(pattern(5000));
    const QString out = path(QStringLiteral("out"));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    ScriptedSyscalls sys;
    sys.shownInodes = inodes;
    sys.shownFreeInodes = freeInodes;
    (operation == "copy" ? sys.unnamedError : sys.makeDirError) = error;

    LinuxFileOperations files(&sys);
    const QString target = out + QStringLiteral("/new");
    for (const bool inRun : {true, false}) {
        if (inRun)
            files.beginRun(source, out);
        const FileStatus status =
            operation == "copy" ? files.copyFile(source, target) : files.makeFolder(target);
        files.endRun();
        QCOMPARE(status, expected);
        // Both NoFreeInodes and a plain ENOSPC or EDQUOT count as the disk being full; for example
        // "copy, no inode left" expects NoFreeInodes with diskFull true.
        QCOMPARE(status.diskFull(), error == ENOSPC || error == EDQUOT);
    }
    QCOMPARE(tree(out), QStringList());
}

void TestLinuxFileOperations::sourceWithoutATrueSize_data()
{
    QTest::addColumn<int>("contentSize");
    QTest::addColumn<int>("shownSize"); // what stat says; -1: the true size
    QTest::addColumn<qlonglong>("fileSystem"); // what fstatfs says; 0: the true one

    const qlonglong proc = PROC_SUPER_MAGIC;
    const qlonglong sysfs = SYSFS_MAGIC;
    // The first three rows are ordinary files that report a wrong size; the others also claim a
    // proc or sysfs file system.
    QTest::newRow("size 0 with content") << 5000 << 0 << 0LL;
    QTest::newRow("size 0 with content in several reads") << 3 * 1024 * 1024 + 17 << 0 << 0LL;
    QTest::newRow("empty") << 0 << -1 << 0LL;
    QTest::newRow("kernel file of size 0") << 20000 << 0 << proc;
    // The stat size 4096 is larger than the 10 bytes of content, so reading must stop at the true
    // end.
    QTest::newRow("kernel file shorter than its size") << 10 << 4096 << sysfs;
    QTest::newRow("kernel file longer than its size") << 300000 << 4096 << sysfs;
    QTest::newRow("empty kernel file") << 0 << 4096 << sysfs;
}

// A source whose size is not that of its content is copied to its end as reading gives it. A
// kernel file's size and times move without its content: what the run read first is the source
// for all its copies. Any other file is followed as it changes.
void TestLinuxFileOperations::sourceWithoutATrueSize()
{
    QFETCH(int, contentSize);
    QFETCH(int, shownSize);
    QFETCH(qlonglong, fileSystem);
    const QByteArray bytes = pattern(contentSize);
    const QString source = makeSource(bytes);
    QVERIFY(!source.isEmpty());
    ScriptedSyscalls sys;
    // Only this path is described wrongly to the code under test; reading it still gives the real
    // bytes.
    QVERIFY(sys.describeWrongly(QFile::encodeName(source).constData()));
    sys.shownSourceSize = shownSize;
    sys.shownFileSystem = long(fileSystem);
    const QByteArray rewritten = pattern(contentSize + 7, 2);

    LinuxFileOperations files(&sys);
    // beginRun returns the size of the content it read, not the size stat shows: for example shown
    // 0 and content 5000 gives 5000.
    QCOMPARE(files.beginRun(source), qint64(contentSize));
    QCOMPARE(files.copyFile(source, path("a")), FileStatus::success());
    // Seven more bytes with pattern seed 2, so a copy from the new content differs from the first
    // one.
    QVERIFY(write(source, rewritten)); // the same file, new content and times
    QCOMPARE(files.copyFile(source, path("b")), FileStatus::success());
    files.endRun();
    // After the run a copy reads the source again and gets the new content.
    QCOMPARE(files.copyFile(source, path("c")), FileStatus::success());

    QCOMPARE(read(path("a")), bytes);
    // On a kernel file system the run keeps what it read first; on any other file system the
    // second copy follows the new content.
    QCOMPARE(read(path("b")), fileSystem ? bytes : rewritten);
    QCOMPARE(read(path("c")), rewritten);
    QCOMPARE(tree(m_dir->path()), QStringList({"a", "b", "c", "source.bin"}));
}

void TestLinuxFileOperations::unsizedSourceRefused_data()
{
    QTest::addColumn<qlonglong>("fileSystem");
    QTest::addColumn<bool>("neverEnds");
    QTest::addColumn<int>("readError");
    QTest::addColumn<FileStatus>("expected");

    // Content that never ends is refused with EFBIG instead of being read forever.
    QTest::newRow("kernel file that never ends")
        << qlonglong(SYSFS_MAGIC) << true << 0 << FileStatus::fromErrno(EFBIG);
    QTest::newRow("size 0, never ends") << 0LL << true << 0 << FileStatus::fromErrno(EFBIG);
    QTest::newRow("kernel file that cannot be read")
        << qlonglong(PROC_SUPER_MAGIC) << false << EIO << FileStatus::fromErrno(EIO);
    // A read that would wait for more means the source is not a plain file.
    QTest::newRow("size 0, would wait for more")
        << 0LL << false << EAGAIN << FileStatus::of(FileProblem::SourceNotAFile);
}

// Refused for a true reason, with nothing made and nothing replaced; the run finds the reason
// once, not again for every copy.
void TestLinuxFileOperations::unsizedSourceRefused()
{
    QFETCH(qlonglong, fileSystem);
    QFETCH(bool, neverEnds);
    QFETCH(int, readError);
    QFETCH(FileStatus, expected);
    const QString source = makeSource(pattern(100));
    QVERIFY(!source.isEmpty());
    const QString out = path(QStringLiteral("out"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
    QVERIFY(write(out + "/old.bin", "old"));
    ScriptedSyscalls sys;
    QVERIFY(sys.describeWrongly(QFile::encodeName(source).constData()));
    sys.shownSourceSize = 0;
    sys.shownFileSystem = long(fileSystem);
    sys.sourceNeverEnds = neverEnds;
    sys.sourceReadError = readError;

    LinuxFileOperations files(&sys);
    // A refused source gives a run size of 0.
    QCOMPARE(files.beginRun(source, out), qint64(0));
    // The scripted read count is an atomic, read with load.
    const int readsToFindOut = sys.sourceReadsToEnd.load();
    QVERIFY(readsToFindOut > 0);
    QCOMPARE(files.copyFile(source, out + "/new.bin"), expected);
    QCOMPARE(files.copyFile(source, out + "/old.bin"), expected);
    // The count is unchanged after two copies, so they reuse the run's finding instead of reading
    // the source again.
    QCOMPARE(sys.sourceReadsToEnd.load(), readsToFindOut);
    files.endRun();
    // Outside the run the same refusal is expected.
    QCOMPARE(files.copyFile(source, out + "/new.bin"), expected);

    QCOMPARE(tree(out), QStringList({"old.bin"}));
    QCOMPARE(read(out + "/old.bin"), QByteArray("old"));
}

void TestLinuxFileOperations::kernelFiles_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("stable"); // reading it again gives the same bytes
    QTest::newRow("/proc, size 0") << "/proc/version" << true;
    QTest::newRow("/proc, changing") << "/proc/self/status" << false;
    // A sysfs file whose stat size is one page, not its content's length.
    QTest::newRow("/sys, size of a page") << "/sys/devices/system/cpu/online" << true;
}

// The real thing: copies as long as the content, one content for the whole run.
void TestLinuxFileOperations::kernelFiles()
{
    QFETCH(QString, source);
    QFETCH(bool, stable);
    // The row is skipped where the path does not exist.
    if (!QFile::exists(source))
        QSKIP("the kernel's file system is not mounted here");
    const auto firstLine = [](const QByteArray &bytes) { return bytes.left(bytes.indexOf('\n')); };

    LinuxFileOperations files;
    // The output folder is the test folder, where the copies a, b and c go.
    const qint64 size = files.beginRun(source, m_dir->path());
    QCOMPARE(files.copyFile(source, path("a")), FileStatus::success());
    QCOMPARE(files.copyFile(source, path("b")), FileStatus::success());
    files.endRun();
    QCOMPARE(files.copyFile(source, path("c")), FileStatus::success());

    const QByteArray copy = read(path("a"));
    QVERIFY(!copy.isEmpty());
    // The run size equals the length of the content copied, not the stat size.
    QCOMPARE(size, qint64(copy.size()));
    // Both copies in the run come from the one content the run read.
    QCOMPARE(read(path("b")), copy);
    const QByteArray now = read(source);
    QVERIFY(now.contains('\n'));
    // For a changing file only the first line is compared with a fresh read; whole copies are
    // compared only for stable rows.
    QCOMPARE(firstLine(copy), firstLine(now));
    QCOMPARE(firstLine(read(path("c"))), firstLine(now));
    if (stable) {
        QCOMPARE(copy, now);
        QCOMPARE(read(path("c")), now);
    }
}

// Builds a main without a GUI application; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLinuxFileOperations)
#include "tst_linuxfileoperations.moc"
