// The Linux file operations in a world that changes under them or was set up to mislead them: a
// source that changes between or during copies, links that lead out of the output folder,
// targets that are not files, and paths as long as the system allows.

#include "linux/LinuxFileOperations.h"
#include "tests/linux/FileStatusText.h"
#include "tests/linux/ScriptedSyscalls.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <functional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace TestFiles;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Runs `action` once, when the copy has written at least `atBytes`.
class ActingControl : public CopyControl
{
public:
    ActingControl(qint64 atBytes, std::function<void()> action)
        : m_atBytes(atBytes), m_action(std::move(action))
    { }

    void bytesWritten(qint64 bytes) override
    {
        m_written += bytes;
        if (m_action && m_written >= m_atBytes) {
            m_action();
            m_action = nullptr;
            acted = true;
        }
    }
    bool cancelRequested() const override { return false; }

    bool acted = false;

private:
    qint64 m_atBytes;
    qint64 m_written = 0;
    std::function<void()> m_action;
};

// Gives the file new content and a modification time of its own, as an editor would.
bool rewrite(const QString &path, const QByteArray &bytes, time_t mtime)
{
    const QByteArray native = QFile::encodeName(path);
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    return write(path, bytes) && ::utimensat(AT_FDCWD, native.constData(), times, 0) == 0;
}

// How an editor saves: a new file written beside the old one and renamed over it.
bool saveByRename(const QString &path, const QByteArray &bytes)
{
    const QString fresh = path + ".new";
    return write(fresh, bytes) &&
        ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
}

bool makeSocket(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct sockaddr_un address
    {
    };
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, (struct sockaddr *)&address, sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace

Q_DECLARE_METATYPE(FileStatus)

class TestLinuxChangingWorld : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void sourceChangesBetweenCopies_data();
    void sourceChangesBetweenCopies();
    void sourceChangesDuringCopy_data();
    void sourceChangesDuringCopy();
    void sourceWrittenWithinItsTimesTick_data();
    void sourceWrittenWithinItsTimesTick();
    void editorSaveLandsDuringTheOwnNameCopy_data();
    void editorSaveLandsDuringTheOwnNameCopy();
    void sourcePathLeadsToTheTargetAtTheSwap();
    void sourcePutUnderTheNameJustBeforeTheSwap();
    void linksOutOfTheOutputFolder_data();
    void linksOutOfTheOutputFolder();
    void targetThatIsNotAFile_data();
    void targetThatIsNotAFile();
    void outputFolderMissing();
    void pathNearTheLimit();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_out;
    QString m_source;
};

void TestLinuxChangingWorld::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_out = path(QStringLiteral("out"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
    m_source = path(QStringLiteral("source.bin"));
}

void TestLinuxChangingWorld::sourceChangesBetweenCopies_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("held"); // small and settled: the run holds its bytes in memory
    QTest::addColumn<FileStatus>("second"); // what the copy after the change gives

    const FileStatus ok;
    for (const bool held : {true, false}) {
        const char *suffix = held ? ", held in memory" : ", read from the file";
        QTest::addRow("written longer%s", suffix) << "longer" << held << ok;
        QTest::addRow("cut shorter%s", suffix) << "shorter" << held << ok;
        QTest::addRow("rewritten, same size%s", suffix) << "rewritten" << held << ok;
        QTest::addRow("saved by an editor%s", suffix) << "replaced" << held << ok;
        QTest::addRow("removed%s", suffix)
            << "removed" << held << FileStatus::of(FileProblem::SourceMissing);
        QTest::addRow("a folder in its place%s", suffix)
            << "folder" << held << FileStatus::of(FileProblem::SourceNotAFile);
    }
}

// Each copy copies the source as it is when that copy starts.
void TestLinuxChangingWorld::sourceChangesBetweenCopies()
{
    QFETCH(QString, change);
    QFETCH(bool, held);
    QFETCH(FileStatus, second);
    const QByteArray before = pattern(300000, 1);
    QVERIFY(rewrite(m_source, before, 1000000000));
    QByteArray after;
    ScriptedSyscalls sys;
    sys.sourceSettled = held;

    LinuxFileOperations files(&sys);
    QCOMPARE(files.beginRun(m_source, m_out), qint64(before.size()));
    QVERIFY(files.copyFile(m_source, m_out + "/first"));
    QVERIFY(files.copyFile(m_source, m_out + "/second")); // to be replaced
    if (change == "longer") {
        after = before + pattern(5000, 2);
        QVERIFY(rewrite(m_source, after, 1000000000)); // even with the old time
    } else if (change == "shorter") {
        after = before.left(1000);
        QVERIFY(rewrite(m_source, after, 1000000000));
    } else if (change == "rewritten") {
        after = pattern(before.size(), 3);
        QVERIFY(rewrite(m_source, after, 1000000100));
    } else if (change == "replaced") {
        after = pattern(200000, 4);
        QVERIFY(saveByRename(m_source, after));
    } else if (change == "removed") {
        QVERIFY(QFile::remove(m_source));
    } else if (change == "folder") {
        QVERIFY(QFile::remove(m_source));
        QVERIFY(QDir().mkdir(m_source));
    }
    QCOMPARE(files.copyFile(m_source, m_out + "/second"), second);
    QCOMPARE(files.copyFile(m_source, m_out + "/third"), second);
    files.endRun();

    QCOMPARE(read(m_out + "/first"), before);
    if (second) {
        QCOMPARE(read(m_out + "/second"), after);
        QCOMPARE(read(m_out + "/third"), after);
        QCOMPARE(tree(m_out), QStringList({"first", "second", "third"}));
    } else {
        QCOMPARE(read(m_out + "/second"), before);
        QCOMPARE(tree(m_out), QStringList({"first", "second"}));
    }
}

void TestLinuxChangingWorld::sourceChangesDuringCopy_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("readWrite");

    for (const bool exists : {false, true}) {
        for (const bool readWrite : {false, true}) {
            const QByteArray suffix = QByteArray(exists ? ", existing target" : ", new target") +
                (readWrite ? ", read and write" : "");
            const char *s = suffix.constData();
            QTest::addRow("written longer%s", s) << "longer" << exists << readWrite;
            QTest::addRow("cut behind the copy%s", s) << "cut behind" << exists << readWrite;
            QTest::addRow("cut ahead of the copy%s", s) << "cut ahead" << exists << readWrite;
            QTest::addRow("rewritten, same size%s", s) << "rewritten" << exists << readWrite;
            QTest::addRow("saved by an editor%s", s) << "replaced" << exists << readWrite;
        }
    }
}

// A copy whose source changes its size, content or identity while it is copied fails with the
// reason, and leaves nothing of itself.
void TestLinuxChangingWorld::sourceChangesDuringCopy()
{
    QFETCH(QString, change);
    QFETCH(bool, targetExists);
    QFETCH(bool, readWrite);
    const QByteArray bytes = pattern(8 * kMiB);
    QVERIFY(rewrite(m_source, bytes, 1000000000));
    const QByteArray old = pattern(4000, 9);
    if (targetExists)
        QVERIFY(write(m_out + "/copy.bin", old));
    ScriptedSyscalls sys;
    if (readWrite)
        sys.offerWaysFrom(DataWay::ReadWrite);
    ActingControl control(kMiB, [&] {
        if (change == "longer")
            QVERIFY(rewrite(m_source, bytes + "more", 1000000000));
        else if (change == "cut behind")
            QVERIFY(::truncate(QFile::encodeName(m_source).constData(), 100) == 0);
        else if (change == "cut ahead")
            QVERIFY(::truncate(QFile::encodeName(m_source).constData(), 7 * kMiB) == 0);
        else if (change == "rewritten")
            QVERIFY(rewrite(m_source, pattern(bytes.size(), 5), 1000000200));
        else if (change == "replaced")
            QVERIFY(saveByRename(m_source, pattern(bytes.size(), 6)));
    });

    LinuxFileOperations files(&sys);
    files.beginRun(m_source, m_out);
    QCOMPARE(files.copyFile(m_source, m_out + "/copy.bin", &control),
             FileStatus::of(FileProblem::SourceChanged));
    files.endRun();

    QVERIFY(control.acted);
    QCOMPARE(tree(m_out), targetExists ? QStringList({"copy.bin"}) : QStringList());
    if (targetExists)
        QCOMPARE(read(m_out + "/copy.bin"), old);
}

void TestLinuxChangingWorld::sourceWrittenWithinItsTimesTick_data()
{
    QTest::addColumn<QString>("written"); // "copying", "holding" (its bytes in memory) or ""
    QTest::addColumn<bool>("readWrite");
    QTest::addColumn<qint64>("afterChangeMs"); // where the clock stands after the last change
    QTest::addColumn<qint64>("size");

    for (const bool readWrite : {false, true}) {
        const char *way = readWrite ? ", read and write" : "";
        QTest::addRow("written within the second%s", way)
            << "copying" << readWrite << 400LL << 8 * kMiB;
        QTest::addRow("written within two seconds, as FAT keeps them%s", way)
            << "copying" << readWrite << 1500LL << 8 * kMiB;
        QTest::addRow("small, written within the second while read into memory%s", way)
            << "holding" << readWrite << 400LL << 200000LL;
        QTest::addRow("unchanged within the second%s", way) << "" << readWrite << 400LL << 8 * kMiB;
    }
}

// Where the file system keeps times in whole seconds (or two), a write in place of the same size
// within the second of the last change leaves size and times as they were: a copy made then must
// not be taken for one of a single version on those alone.
void TestLinuxChangingWorld::sourceWrittenWithinItsTimesTick()
{
    QFETCH(QString, written);
    QFETCH(bool, readWrite);
    QFETCH(qint64, afterChangeMs);
    QFETCH(qint64, size);
    constexpr time_t kChanged = 1000000000;
    const QByteArray bytes = pattern(size, 1);
    const QByteArray rewritten = pattern(size, 2);
    QVERIFY(rewrite(m_source, bytes, kChanged));
    const QByteArray old = pattern(4000, 9);
    QVERIFY(write(m_out + "/existing.bin", old));
    ScriptedSyscalls sys;
    QVERIFY(sys.describeWrongly(QFile::encodeName(m_source).constData()));
    sys.coarseTimes = true;
    sys.clockAt = {kChanged + afterChangeMs / 1000, long(afterChangeMs % 1000) * 1000000};
    sys.maxChunk = size_t(size / 4); // the write lands between pieces
    if (readWrite)
        sys.offerWaysFrom(DataWay::ReadWrite);
    bool armed = false;
    int writes = 0;
    const auto write = [&] {
        if (armed && !written.isEmpty()) {
            QVERIFY(rewrite(m_source, rewritten, kChanged));
            ++writes;
        }
        armed = false;
    };
    if (written == "holding")
        sys.afterSourceRead = write;
    LinuxFileOperations files(&sys);
    for (const QString name : {"new.bin", "existing.bin"}) {
        QVERIFY(rewrite(m_source, bytes, kChanged)); // each copy starts from the first version
        armed = true;
        if (name == "new.bin")
            files.beginRun(m_source, m_out); // a small source's bytes may be read here
        ActingControl control(1, [&] {
            if (written == "copying")
                write();
        });
        const FileStatus status = files.copyFile(m_source, m_out + '/' + name, &control);
        const QByteArray copied = read(m_out + '/' + name);
        if (written.isEmpty()) {
            QCOMPARE(status, FileStatus::success());
            QCOMPARE(copied, bytes);
        } else if (status) {
            // Made of one version whole: the one it started from, or the new one.
            QVERIFY(copied == bytes || copied == rewritten);
        } else {
            QCOMPARE(status, FileStatus::of(FileProblem::SourceChanged));
            QCOMPARE(copied, name == "new.bin" ? QByteArray("<unreadable>") : old);
        }
    }
    QVERIFY(written.isEmpty() || writes > 0);
    files.endRun();
}

// The copies of a run include the source's own name, and an editor saves the source meanwhile:
// the copy under that name fails as the source itself, whenever the save lands and however the
// source is read, so the user's new version is never replaced by the old one.
void TestLinuxChangingWorld::editorSaveLandsDuringTheOwnNameCopy_data()
{
    QTest::addColumn<bool>("held"); // the source is small and settled: its bytes are held
    QTest::addColumn<bool>("whileWritten"); // else the save lands before the copy starts
    QTest::newRow("held, saved before") << true << false;
    QTest::newRow("held, saved while written") << true << true;
    QTest::newRow("read, saved before") << false << false;
    QTest::newRow("read, saved while written") << false << true;
}

void TestLinuxChangingWorld::editorSaveLandsDuringTheOwnNameCopy()
{
    QFETCH(bool, held);
    QFETCH(bool, whileWritten);
    const QString source = m_out + "/page.htm";
    const QByteArray first = pattern(5000, 1);
    const QByteArray saved = pattern(7000, 2);
    QVERIFY(write(source, first));
    ScriptedSyscalls sys;
    sys.sourceSettled = held;
    LinuxFileOperations files(&sys);
    files.beginRun(source, m_out);
    QVERIFY(files.copyFile(source, m_out + "/a.htm"));
    if (!whileWritten)
        QVERIFY(saveByRename(source, saved));
    // The save lands at the copy's first bytes, if the copy gets that far.
    ActingControl control(1, [&] { QVERIFY(saveByRename(source, saved)); });
    QCOMPARE(files.copyFile(source, source, &control), FileStatus::of(FileProblem::TargetIsSource));
    if (whileWritten && !control.acted)
        QVERIFY(saveByRename(source, saved));
    // The copies after the save have the saved content.
    QVERIFY(files.copyFile(source, m_out + "/b.htm"));
    files.endRun();

    QCOMPARE(read(source), saved);
    QCOMPARE(read(m_out + "/a.htm"), first);
    QCOMPARE(read(m_out + "/b.htm"), saved);
    QCOMPARE(tree(m_out), QStringList({"a.htm", "b.htm", "page.htm"}));
}

// At the moment of the swap, the source's path leads to the target's name (a link put there, or a
// name that the disk takes for the source's): the swap is undone and the copy fails, leaving
// what the name held.
void TestLinuxChangingWorld::sourcePathLeadsToTheTargetAtTheSwap()
{
    QVERIFY(write(m_source, pattern(5000, 1)));
    const QString target = m_out + "/copy.bin";
    QVERIFY(write(target, "old"));
    ScriptedSyscalls sys;
    bool linked = false;
    sys.beforeRename = [&](int, const char *, const char *to, unsigned int flags) {
        if ((flags & RENAME_EXCHANGE) && QByteArray(to) == "copy.bin" && !linked) {
            linked = true;
            QVERIFY(QFile::remove(m_source));
            QVERIFY(QFile::link(target, m_source));
        }
    };

    LinuxFileOperations files(&sys);
    files.beginRun(m_source, m_out);
    QCOMPARE(files.copyFile(m_source, target), FileStatus::of(FileProblem::TargetIsSource));
    files.endRun();

    QVERIFY(linked);
    QCOMPARE(read(target), QByteArray("old"));
    QCOMPARE(tree(m_out), QStringList({"copy.bin"}));
}

// Between the look at the target and the swap, the source itself is put under the target's name:
// it is swapped back untouched and the copy fails.
void TestLinuxChangingWorld::sourcePutUnderTheNameJustBeforeTheSwap()
{
    const QByteArray bytes = pattern(5000, 1);
    QVERIFY(write(m_source, bytes));
    const QString target = m_out + "/copy.bin";
    QVERIFY(write(target, "old"));
    const ino_t sourceInode = statOf(m_source).st_ino;
    ScriptedSyscalls sys;
    bool putThere = false;
    sys.beforeRename = [&](int, const char *, const char *to, unsigned int flags) {
        if ((flags & RENAME_EXCHANGE) && QByteArray(to) == "copy.bin" && !putThere) {
            putThere = true;
            QVERIFY(QFile::remove(target));
            QVERIFY(::link(QFile::encodeName(m_source).constData(),
                           QFile::encodeName(target).constData()) == 0);
        }
    };

    LinuxFileOperations files(&sys);
    files.beginRun(m_source, m_out);
    QCOMPARE(files.copyFile(m_source, target), FileStatus::of(FileProblem::TargetIsSource));
    files.endRun();

    QCOMPARE(statOf(target).st_ino, sourceInode);
    QCOMPARE(read(m_source), bytes);
    QCOMPARE(tree(m_out), QStringList({"copy.bin"}));
}

void TestLinuxChangingWorld::linksOutOfTheOutputFolder_data()
{
    QTest::addColumn<QStringList>("links"); // name in "out", then what it points to; "@" = root
    QTest::addColumn<QString>("operation"); // "copy" or "folder"
    QTest::addColumn<QString>("relative");
    QTest::addColumn<FileStatus>("expected");
    QTest::addColumn<QString>("made"); // where the file or folder lands, relative to the root

    const FileStatus outside = FileStatus::of(FileProblem::OutsideOutputFolder);
    const FileStatus ok;
    const QString copy = QStringLiteral("copy");
    const QString folder = QStringLiteral("folder");
    QTest::newRow("relative link out")
        << QStringList({"lnk", "../outside"}) << copy << "lnk/a.txt" << outside << "";
    QTest::newRow("absolute link out")
        << QStringList({"lnk", "@/outside"}) << copy << "lnk/a.txt" << outside << "";
    QTest::newRow("link to the output folder's parent")
        << QStringList({"lnk", ".."}) << copy << "lnk/a.txt" << outside << "";
    QTest::newRow("link to the top of the file system")
        << QStringList({"lnk", "/"}) << copy << "lnk/tmp/a.txt" << outside << "";
    QTest::newRow("relative link that stays inside")
        << QStringList({"lnk", "inside"}) << copy << "lnk/a.txt" << ok << "out/inside/a.txt";
    QTest::newRow("absolute link that stays inside")
        << QStringList({"lnk", "@/out/inside"}) << copy << "lnk/a.txt" << ok << "out/inside/a.txt";
    QTest::newRow("link inside to a link out")
        << QStringList({"lnk", "inside", "inside/deeper", "../../outside"}) << copy
        << "lnk/deeper/a.txt" << outside << "";
    QTest::newRow("link out and back in")
        << QStringList({"lnk", "../out/inside"}) << copy << "lnk/a.txt" << ok << "out/inside/a.txt";
    QTest::newRow("a copy's own folder is a link out")
        << QStringList({"c1", "../outside"}) << copy << "c1/c1.txt" << outside << "";
    QTest::newRow("making a folder through a link out")
        << QStringList({"lnk", "../outside"}) << folder << "lnk/new" << outside << "";
    QTest::newRow("making a folder through a link inside")
        << QStringList({"lnk", "inside"}) << folder << "lnk/new" << ok << "out/inside/new";
    QTest::newRow("dangling link") << QStringList({"lnk", "nowhere"}) << copy << "lnk/a.txt"
                                   << FileStatus::fromErrno(ENOENT) << "";
    QTest::newRow("link to a file") << QStringList({"lnk", "../outside/a.txt"}) << copy
                                    << "lnk/a.txt" << FileStatus::fromErrno(ENOTDIR) << "";
    QTest::newRow("links in a loop") << QStringList({"one", "two", "two", "one"}) << copy
                                     << "one/a.txt" << FileStatus::fromErrno(ELOOP) << "";
}

// Whether the kernel resolves beneath the folder (openat2) or the path is walked component by
// component, a link that leads out fails, and one that stays inside is followed.
void TestLinuxChangingWorld::linksOutOfTheOutputFolder()
{
    QFETCH(QStringList, links);
    QFETCH(QString, operation);
    QFETCH(QString, relative);
    QFETCH(FileStatus, expected);
    QFETCH(QString, made);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("outside")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out/inside")));
    QVERIFY(write(path(QStringLiteral("outside/a.txt")), "victim"));
    QVERIFY(write(m_source, pattern(3000)));
    for (qsizetype i = 0; i + 1 < links.size(); i += 2) {
        QString to = links[i + 1];
        to.replace(u'@', m_dir->path());
        QVERIFY(QFile::link(to, m_out + '/' + links[i]));
    }
    QStringList expectedTree = tree(m_dir->path());
    if (!made.isEmpty()) {
        expectedTree << made + (operation == "folder" ? "/" : "");
        expectedTree.sort();
    }

    for (const bool walk : {false, true}) {
        ScriptedSyscalls sys;
        if (walk)
            sys.openat2Error = ENOSYS;
        LinuxFileOperations files(&sys);
        files.beginRun(m_source, m_out);
        const QString target = m_out + '/' + relative;
        const FileStatus status =
            operation == "copy" ? files.copyFile(m_source, target) : files.makeFolder(target);
        files.endRun();
        QCOMPARE(status, expected);
        QCOMPARE(tree(m_dir->path()), expectedTree);
        QCOMPARE(read(path(QStringLiteral("outside/a.txt"))), QByteArray("victim"));
        if (!made.isEmpty() && operation == "copy")
            QCOMPARE(read(path(made)), pattern(3000));
        if (!made.isEmpty()) { // made again by the next way
            const QString madePath = path(made);
            QVERIFY(operation == "copy" ? QFile::remove(madePath) : QDir().rmdir(madePath));
        }
        if (walk)
            QVERIFY(sys.walkOpens > 0);
    }
}

void TestLinuxChangingWorld::targetThatIsNotAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<FileStatus>("expected");
    const FileStatus notAFile = FileStatus::of(FileProblem::TargetNotAFile);
    QTest::newRow("fifo") << "fifo" << notAFile;
    QTest::newRow("socket") << "socket" << notAFile;
    QTest::newRow("character device") << "device" << notAFile;
    QTest::newRow("link to a fifo: the link is replaced") << "link to fifo" << FileStatus();
}

void TestLinuxChangingWorld::targetThatIsNotAFile()
{
    QFETCH(QString, kind);
    QFETCH(FileStatus, expected);
    const QByteArray bytes = pattern(3000);
    QVERIFY(write(m_source, bytes));
    const QString target = m_out + "/copy.bin";
    const QByteArray native = QFile::encodeName(target);
    const QString fifo = path(QStringLiteral("fifo"));
    if (kind == "fifo")
        QVERIFY(::mkfifo(native.constData(), 0644) == 0);
    if (kind == "socket")
        QVERIFY(makeSocket(target));
    if (kind == "device" &&
        ::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) // as /dev/null
        QSKIP("making a device node needs a privilege");
    if (kind == "link to fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
        QVERIFY(QFile::link(fifo, target));
    }
    const mode_t type = statOf(target).st_mode & S_IFMT;

    for (const bool inRun : {true, false}) {
        LinuxFileOperations files;
        if (inRun)
            files.beginRun(m_source, m_out);
        QCOMPARE(files.copyFile(m_source, target), expected);
        files.endRun();
        if (!expected)
            QCOMPARE(statOf(target).st_mode & S_IFMT, type);
    }
    if (expected) {
        QCOMPARE(read(target), bytes);
        QVERIFY(S_ISFIFO(statOf(fifo).st_mode));
    }
    QCOMPARE(tree(m_out), QStringList({"copy.bin"}));
}

void TestLinuxChangingWorld::outputFolderMissing()
{
    QVERIFY(write(m_source, pattern(100)));
    const QString gone = path(QStringLiteral("gone"));
    LinuxFileOperations files;
    files.beginRun(m_source, gone);
    QCOMPARE(files.copyFile(m_source, gone + "/a.txt"), FileStatus::fromErrno(ENOENT));
    QCOMPARE(files.makeFolder(gone + "/sub"), FileStatus::fromErrno(ENOENT));
    // A target that is not below the run's output folder is refused.
    QCOMPARE(files.copyFile(m_source, m_out + "/a.txt"),
             FileStatus::of(FileProblem::OutsideOutputFolder));
    files.endRun();
    QVERIFY(!QFile::exists(gone));
    QCOMPARE(tree(m_out), QStringList());
}

// A target whose path is a few bytes short of PATH_MAX can be made and replaced: the copy works
// inside the target's folder, so no longer path (of a temporary, say) is ever needed.
void TestLinuxChangingWorld::pathNearTheLimit()
{
    const QByteArray bytes = pattern(20000);
    QVERIFY(write(m_source, bytes));
    // Folders of at most 250 bytes down to where a 100-byte name ends one byte short of PATH_MAX
    // (which counts the final NUL).
    const qsizetype nameLength = 100;
    const qsizetype folderLength = PATH_MAX - 1 - 1 - nameLength;
    QString folder = m_out;
    while (QFile::encodeName(folder).size() < folderLength) {
        const qsizetype left = folderLength - QFile::encodeName(folder).size() - 1;
        folder += '/' + QString(left > 250 ? 200 : left, u'd');
    }
    QVERIFY(QDir().mkpath(folder));
    const QString existing = folder + '/' + QString(nameLength, u'e');
    const QString fresh = folder + '/' + QString(nameLength, u'f');
    QCOMPARE(QFile::encodeName(existing).size(), qsizetype(PATH_MAX - 1));
    QVERIFY(write(existing, "old"));

    LinuxFileOperations files;
    files.beginRun(m_source, m_out);
    QCOMPARE(files.copyFile(m_source, existing), FileStatus());
    QCOMPARE(files.copyFile(m_source, fresh), FileStatus());
    QCOMPARE(files.copyFile(m_source, existing), FileStatus());
    files.endRun();

    QCOMPARE(read(existing), bytes);
    QCOMPARE(read(fresh), bytes);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             2);
}

QTEST_GUILESS_MAIN(TestLinuxChangingWorld)
#include "tst_linuxchangingworld.moc"
