#include "engine/CopyRun.h"
#include "linux/LinuxFileOperations.h"
#include "tests/linux/LoopDisk.h"
#include "tests/linux/ScriptedSyscalls.h"
#include "tests/support/CopyRequests.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cctype>
#include <limits>
#include <memory>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace TestFiles;

namespace {

// The real file operations with the closing message kept instead of shown.
class RecordingHost : public FileOperations
{
public:
    explicit RecordingHost(LinuxSyscalls *syscalls = nullptr) : m_files(syscalls) { }
    FileStatus makeFolder(const QString &path) override { return m_files.makeFolder(path); }
    FileStatus copyFile(const QString &source, const QString &target, CopyControl *control) override
    {
        return m_files.copyFile(source, target, control);
    }
    qint64 beginRun(const QString &source, const QString &outputFolder) override
    {
        return m_files.beginRun(source, outputFolder);
    }
    void endRun() override { m_files.endRun(); }
    FileStatus writeOut(WriteOutControl *control) override { return m_files.writeOut(control); }
    qint64 deviceBytesWritten() override { return m_files.deviceBytesWritten(); }
    bool heldBatchFull() const override { return m_files.heldBatchFull(); }
    bool holdsCopies() const override { return m_files.holdsCopies(); }
    void placeHeld(HeldOutcomes &outcomes, WriteOutControl *control) override
    {
        m_files.placeHeld(outcomes, control);
    }
    FileStatus confirmOnDevice(const QString &target) override
    {
        return m_files.confirmOnDevice(target);
    }
    void showMessage(const QString &text) { messages << text; }
    // The run as the window makes it: the copies, then the closing message.
    void run(const CopyRequest &request)
    {
        showMessage(closingMessage(request, runCopies(request, *this)));
    }

    QStringList messages;

private:
    LinuxFileOperations m_files;
};

const QString kSuccess = QStringLiteral("Файлы записаны в ");
const QString kError = QStringLiteral("Ошибка. Файлы не записаны");
const QString kFailedHeader = QStringLiteral("Не записаны:");

// The output folder as the messages show it: set apart like the names of the copies.
QString shownFolder(const QString &folder)
{
    return QChar(0x2068) + folder + QChar(0x2069);
}

// Stops the run once the given number of copies has ended.
class StoppingProgress : public CopyProgress
{
public:
    explicit StoppingProgress(qint64 stopAfter) : m_stopAfter(stopAfter) { }
    void copyFinished(bool made) override
    {
        ++m_ended;
        m_made += made ? 1 : 0;
    }
    bool cancelRequested() const override { return m_ended >= m_stopAfter; }
    qint64 made() const { return m_made; }

private:
    const qint64 m_stopAfter;
    qint64 m_ended = 0;
    qint64 m_made = 0;
};

// What a run told its progress: the source's size, the bytes and the copies made.
class CountingProgress : public CopyProgress
{
public:
    void runStarted(qint64 plannedCopies, qint64 bytes) override
    {
        Q_UNUSED(plannedCopies)
        sourceBytes = bytes;
    }
    void bytesWritten(qint64 bytes) override { written += bytes; }
    void copyFinished(bool made) override { this->made += made ? 1 : 0; }
    bool cancelRequested() const override { return false; }

    qint64 sourceBytes = -1;
    std::atomic<qint64> written {0}; // copies on two threads report at once
    std::atomic<qint64> made {0};
};

// A small tmpfs over a folder for the life of the object; not mounted unless run as root.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, const char *options, unsigned long flags = 0)
        : m_path(QFile::encodeName(folder))
    {
        m_mounted = ::geteuid() == 0 &&
            ::mount("klovix-test", m_path.constData(), "tmpfs", flags, options) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

} // namespace

Q_DECLARE_METATYPE(CopyMode)
Q_DECLARE_METATYPE(CopyRequest)

class TestLinuxCopyRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void runs_data();
    void runs();
    void diskFull();
    void outOfInodes_data();
    void outOfInodes();
    void nearlyFullDiskFilledAsOneAtATime();
    void readOnlyOutput();
    void stopped();
    void stickDisk_data();
    void stickDisk();
    void sourceSpelledAnotherWayOnStick_data();
    void sourceSpelledAnotherWayOnStick();
    void laterSpellingLeftOnStick_data();
    void laterSpellingLeftOnStick();
    void oneTemporaryAtATimeWithoutUnnamedFiles();
    void sourceWithoutATrueSize_data();
    void sourceWithoutATrueSize();
    void rerunIntoTheLastRunsFolder_data();
    void rerunIntoTheLastRunsFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_source;
    QByteArray m_bytes;
};

void TestLinuxCopyRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("src")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    m_source = m_dir->filePath(QStringLiteral("src/page.htm"));
    m_bytes = pattern(20000);
    QVERIFY(write(m_source, m_bytes));
}

void TestLinuxCopyRun::runs_data()
{
    QTest::addColumn<CopyMode>("mode");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QStringList>("before"); // made in "out" first; a file holds "old"
    QTest::addColumn<QStringList>("after"); // every entry under the temporary folder
    QTest::addColumn<QStringList>("message"); // its lines; "{out}" stands for the output folder

    const QStringList none;
    const QStringList success = {kSuccess + "{out}"};
    QTest::newRow("numbered flat")
        << CopyMode::NumberedFlat << "ds"
        << "ty" << 9 << 3 << "" << none
        << QStringList({"out/", "out/ds10ty.htm", "out/ds11ty.htm", "out/ds9ty.htm"}) << success;
    QTest::newRow("numbered folders")
        << CopyMode::NumberedFolders << "a"
        << "b" << 5 << 2 << "" << none
        << QStringList({"out/", "out/a5b/", "out/a5b/a5b.htm", "out/a6b/", "out/a6b/a6b.htm"})
        << success;
    QTest::newRow("numbered folders keeping the name")
        << CopyMode::NumberedFoldersKeepName << "x"
        << "" << 7 << 2 << "" << none
        << QStringList({"out/", "out/x1/", "out/x1/page.htm", "out/x2/", "out/x2/page.htm"})
        << success;
    QTest::newRow("list flat, last line unended")
        << CopyMode::ListFlat << ""
        << "" << 0 << 0 << "\r\none.txt\r\n\r\ntwo\r\nlast" << none
        << QStringList({"out/", "out/one.txt", "out/two"})
        << QStringList(
               {kSuccess + "{out}",
                "Последняя строка «\u2068last\u2069» пропущена: она не завершена нажатием Enter"});
    QTest::newRow("list folders") << CopyMode::ListFolders << ""
                                  << "" << 0 << 0
                                  << "\r\nsong.mp3\r\na.b.c\r\nreadme\r\n.hidden\r\n"
                                  << none
                                  << QStringList({"out/", "out/.hidden", "out/a/", "out/a/a.b.c",
                                                  "out/readme/", "out/readme/readme", "out/song/",
                                                  "out/song/song.mp3"})
                                  << success;
    QTest::newRow("existing folder and file are reused and replaced")
        << CopyMode::NumberedFolders << "a"
        << "" << 1 << 2 << "" << QStringList({"a1/", "a1/a1.htm", "a1/keep.txt"})
        << QStringList(
               {"out/", "out/a1/", "out/a1/a1.htm", "out/a1/keep.txt", "out/a2/", "out/a2/a2.htm"})
        << success;
    QTest::newRow("list name into an existing subfolder")
        << CopyMode::ListFlat << ""
        << "" << 0 << 0 << "\r\nsub/x.txt\r\n"
        << QStringList({"sub/"}) << QStringList({"out/", "out/sub/", "out/sub/x.txt"}) << success;
    QTest::newRow("list name into a missing subfolder")
        << CopyMode::ListFlat << ""
        << "" << 0 << 0 << "\r\nfine.txt\r\nnosub/x.txt\r\n"
        << none << QStringList({"out/", "out/fine.txt"})
        << QStringList({"Ошибка. Записано 1 из 2 копий в {out}", kFailedHeader,
                        "«\u2068nosub/x.txt\u2069»: нет такой папки"});
    QTest::newRow("list name leading out of the folder")
        << CopyMode::ListFlat << ""
        << "" << 0 << 0 << "\r\n../escape.txt\r\n"
        << none << QStringList({"out/"})
        << QStringList(
               {kError, "«\u2068../escape.txt\u2069»: имя ведёт за пределы выходной папки"});
    QTest::newRow("list folder leading out of the folder")
        << CopyMode::ListFolders << ""
        << "" << 0 << 0 << "\r\nx/../../escape\r\n..\r\n"
        << none << QStringList({"out/"})
        << QStringList(
               {kError, "«\u2068x//x/../../escape\u2069»: имя ведёт за пределы выходной папки"});
    QTest::newRow("name too long in the middle")
        << CopyMode::ListFlat << ""
        << "" << 0 << 0 << "\r\na.txt\r\n" + QString(300, u'n') + "\r\nb.txt\r\n"
        << none << QStringList({"out/", "out/a.txt", "out/b.txt"})
        << QStringList({"Ошибка. Записано 2 из 3 копий в {out}", kFailedHeader,
                        "«\u2068" + QString(30, u'n') + "…" + QString(29, u'n') +
                            "\u2069»: слишком длинное имя"});
    // A repeat is the user's own doing, however often it comes: the disk is not blamed. A name
    // without letters has no other spelling to ask the disk about.
    QTest::newRow("one name listed 99 times")
        << CopyMode::ListFlat << ""
        << "" << 0 << 0 << "\r\n" + QString("2024\r\n").repeated(99) << none
        << QStringList({"out/", "out/2024"}) << success;
    QTest::newRow("a file where the copy's folder should go")
        << CopyMode::NumberedFolders << "a"
        << "" << 1 << 2 << "" << QStringList({"a1"})
        << QStringList({"out/", "out/a1", "out/a2/", "out/a2/a2.htm"})
        << QStringList({"Ошибка. Записано 1 из 2 копий в {out}", kFailedHeader,
                        "«\u2068a1/a1.htm\u2069»: на месте папки стоит файл"});
}

void TestLinuxCopyRun::runs()
{
    QFETCH(CopyMode, mode);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QString, names);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, message);

    const QString out = m_dir->filePath(QStringLiteral("out"));
    for (const QString &entry : before) {
        if (entry.endsWith('/'))
            QVERIFY(QDir(out).mkpath(entry));
        else
            QVERIFY(write(out + '/' + entry, "old"));
    }

    CopyRequest request = CopyRequests::numbered(
        mode, prefix, start, suffix, count, QStringLiteral("htm"), m_dir->filePath("src"), out);
    request.nameList = names;
    RecordingHost host;
    host.run(request);

    QCOMPARE(host.messages.size(), 1);
    QCOMPARE(host.messages.first().split(u'\n'),
             message.replaceInStrings("{out}", shownFolder(out)));
    QStringList expected = after;
    expected << "src/"
             << "src/page.htm";
    expected.sort();
    QCOMPARE(tree(m_dir->path()), expected);
    for (const QString &entry : after) {
        if (!entry.endsWith('/') && !before.contains(entry.mid(4)))
            QCOMPARE(read(m_dir->filePath(entry)), m_bytes);
    }
    if (before.contains("a1/keep.txt")) {
        QCOMPARE(read(out + "/a1/a1.htm"), m_bytes);
        QCOMPARE(read(out + "/a1/keep.txt"), QByteArray("old"));
    }
}

void TestLinuxCopyRun::diskFull()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small disk needs root");
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const SmallDisk disk(out, "size=512k");
    if (!disk.mounted())
        QSKIP("tmpfs could not be mounted here");

    // Three copies fit, the fourth runs out of space mid-copy, and the fifth would replace a
    // file that is already there.
    const QByteArray bytes = pattern(150 * 1024);
    QVERIFY(write(m_source, bytes));
    const QByteArray old = pattern(4000, 3);
    QVERIFY(write(out + "/f5.bin", old));

    CopyRequest request =
        CopyRequests::numbered(CopyMode::NumberedFlat, QStringLiteral("f"), 1, QString(), 5,
                               QStringLiteral("bin"), m_dir->filePath("src"), out);
    request.sourcePath = m_source;
    RecordingHost host;
    host.run(request);

    QCOMPARE(host.messages.value(0).split(u'\n'),
             QStringList({"Ошибка. Записано 3 из 5 копий в " + shownFolder(out), kFailedHeader,
                          "«\u2068f4.bin\u2069»: нет места на диске",
                          "«\u2068f5.bin\u2069»: нет места на диске"}));
    QCOMPARE(tree(out), QStringList({"f1.bin", "f2.bin", "f3.bin", "f5.bin"}));
    for (const char *name : {"/f1.bin", "/f2.bin", "/f3.bin"})
        QCOMPARE(read(out + name), bytes);
    QCOMPARE(read(out + "/f5.bin"), old);
}

void TestLinuxCopyRun::outOfInodes_data()
{
    QTest::addColumn<CopyMode>("mode");
    QTest::addColumn<QStringList>("message"); // {out} stands for the output folder
    QTest::addColumn<QStringList>("files");

    const QString reason = QStringLiteral("на диске не осталось места для новых файлов");
    // Five inodes are free: five copies, or two copies in folders of their own and a third
    // folder that then holds no copy.
    QTest::newRow("copies") << CopyMode::NumberedFlat
                            << QStringList({"Ошибка. Записано 5 из 7 копий в {out}", kFailedHeader,
                                            "«\u2068f6.bin\u2069»: " + reason,
                                            "«\u2068f7.bin\u2069»: " + reason})
                            << QStringList({"f1.bin", "f2.bin", "f3.bin", "f4.bin", "f5.bin"});
    QTest::newRow("copies in folders")
        << CopyMode::NumberedFolders
        << QStringList({"Ошибка. Записано 2 из 4 копий в {out}", kFailedHeader,
                        "«\u2068f3/f3.bin\u2069»: " + reason, "«\u2068f4/f4.bin\u2069»: " + reason})
        << QStringList({"f1/", "f1/f1.bin", "f2/", "f2/f2.bin", "f3/"});
}

// A disk with room for data but none for one more file: the copies that find no inode say so,
// rather than that the disk is full while it shows free space.
void TestLinuxCopyRun::outOfInodes()
{
    QFETCH(CopyMode, mode);
    QFETCH(QStringList, message);
    QFETCH(QStringList, files);

    if (const QString missing = LoopDisk::missingTool(LoopDisk::Kind::Ext4); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const QString image = m_dir->filePath("few-inodes.img");
    QString error;
    QVERIFY2(LoopDisk::makeImage(image, 8, LoopDisk::Kind::Ext4, error, 16), qPrintable(error));
    const QString out = m_dir->filePath("disk");
    QVERIFY(QDir().mkpath(out));
    LoopDisk disk(image, out);
    if (!disk.mounted())
        QSKIP(qPrintable("no ext4 disk to be had: " + disk.error()));
    struct statvfs before;
    QCOMPARE(::statvfs(QFile::encodeName(out).constData(), &before), 0);
    QCOMPARE(before.f_ffree, fsfilcnt_t(5));

    const int count = mode == CopyMode::NumberedFlat ? 7 : 4;
    CopyRequest request =
        CopyRequests::numbered(mode, QStringLiteral("f"), 1, QString(), count,
                               QStringLiteral("bin"), m_dir->filePath("src"), out);
    request.sourcePath = m_source;
    RecordingHost host;
    host.run(request);

    QCOMPARE(host.messages.value(0).split(u'\n'),
             message.replaceInStrings("{out}", shownFolder(out)));
    QStringList made = tree(out);
    made.removeAll(QStringLiteral("lost+found/"));
    QCOMPARE(made, files);
    for (const QString &file : files) {
        if (!file.endsWith(u'/'))
            QCOMPARE(read(out + '/' + file), m_bytes);
    }
    // The space was there all along: far more than the copies that failed would have taken.
    struct statvfs after;
    QCOMPARE(::statvfs(QFile::encodeName(out).constData(), &after), 0);
    QCOMPARE(after.f_ffree, fsfilcnt_t(0));
    QVERIFY(qint64(after.f_bavail) * qint64(after.f_frsize) > 50 * qint64(m_bytes.size()));
}

// Two copies in flight on a nearly full disk must not both fail where one at a time fits: the
// disk ends as a run of one thread would leave it, with the first copies.
void TestLinuxCopyRun::nearlyFullDiskFilledAsOneAtATime()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small disk needs root");
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const SmallDisk disk(out, "size=20m");
    if (!disk.mounted())
        QSKIP("tmpfs could not be mounted here");
    const QByteArray bytes = pattern(int(kLargestParallelSource));
    QVERIFY(write(m_source, bytes));
    CopyRequest request =
        CopyRequests::numbered(CopyMode::NumberedFlat, QStringLiteral("f"), 1, QString(), 4,
                               QStringLiteral("bin"), m_dir->filePath("src"), out);
    request.sourcePath = m_source;
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (const QString &name : tree(out))
            QVERIFY(QFile::remove(out + '/' + name));
        LinuxFileOperations files;
        const CopyOutcome outcome = runCopies(request, files);
        QCOMPARE(outcome.made, 2);
        QCOMPARE(outcome.failed, 2);
        QCOMPARE(tree(out), QStringList({"f1.bin", "f2.bin"}));
        for (const QString &name : tree(out))
            QCOMPARE(read(out + '/' + name), bytes);
    }
}

// Every copy fails: the old error text and why, and the progress counts no copy as written.
void TestLinuxCopyRun::readOnlyOutput()
{
    const QString out = m_dir->filePath(QStringLiteral("out"));
    std::unique_ptr<SmallDisk> disk;
    QString reason = QStringLiteral("нет доступа");
    if (::geteuid() == 0) {
        // Root may write into any folder; only a read-only disk stops it.
        disk = std::make_unique<SmallDisk>(out, "size=64k", MS_RDONLY);
        if (!disk->mounted())
            QSKIP("tmpfs could not be mounted here");
        reason = QStringLiteral("диск только для чтения");
    } else {
        QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ExeOwner));
    }
    const auto writable = qScopeGuard([&out] {
        QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    for (const CopyMode mode : {CopyMode::NumberedFlat, CopyMode::NumberedFolders}) {
        const CopyRequest request = CopyRequests::numbered(
            mode, "f", 1, QString(), 3, QStringLiteral("htm"), m_dir->filePath("src"), out);
        RecordingHost host;
        StoppingProgress progress(std::numeric_limits<qint64>::max());
        const CopyOutcome outcome = runCopies(request, host, &progress);
        host.showMessage(closingMessage(request, outcome));
        const QString first = mode == CopyMode::NumberedFlat ? "f1.htm" : "f1/f1.htm";
        QCOMPARE(host.messages, QStringList({kError + "\n«\u2068" + first + "\u2069»: " + reason}));
        QCOMPARE(outcome.made, 0);
        QCOMPARE(outcome.failed, 3);
        QCOMPARE(progress.made(), 0);
        QCOMPARE(tree(out), QStringList());
    }
}

// A run stopped between copies: what was written stays whole, nothing else is made.
void TestLinuxCopyRun::stopped()
{
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const CopyRequest request =
        CopyRequests::numbered(CopyMode::NumberedFolders, "c", 1, QString(), 5,
                               QStringLiteral("htm"), m_dir->filePath("src"), out);
    RecordingHost host;
    StoppingProgress progress(2);
    const CopyOutcome outcome = runCopies(request, host, &progress);
    QCOMPARE(closingMessage(request, outcome),
             "Запись остановлена. Записано 2 из 5 копий в " + shownFolder(out));
    QCOMPARE(tree(out), QStringList({"c1/", "c1/c1.htm", "c2/", "c2/c2.htm"}));
    QCOMPARE(read(out + "/c2/c2.htm"), m_bytes);
}

// An exFAT stick, as most are: names that differ only in case are one name there, and some
// characters are not allowed in names at all.
void TestLinuxCopyRun::stickDisk_data()
{
    QTest::addColumn<bool>("sourceOnStick"); // the source lies on the stick as "Page.htm"
    QTest::addColumn<QString>("names");
    QTest::addColumn<QStringList>("message");
    QTest::addColumn<QStringList>("files"); // on the stick afterwards, sorted

    const QString fellTogether = QStringLiteral(
        "Этот диск не различает некоторые имена, и копия под таким именем заменила записанную "
        "раньше:");
    QTest::newRow("names that differ in case")
        << false << "\r\na\r\nA\r\nКопия\r\nкопия\r\nb\r\n"
        << QStringList {"Записано 3 файла из 5 копий в {out}", fellTogether,
                        "«\u2068a\u2069» и «\u2068A\u2069»",
                        "«\u2068Копия\u2069» и «\u2068копия\u2069»"}
        << QStringList {"A", "b", "копия"};
    QTest::newRow("characters the disk does not allow")
        << false << "\r\nok.txt\r\na:b.txt\r\nq?.txt\r\nc.txt\r\n"
        << QStringList {"Ошибка. Записано 2 из 4 копий в {out}", kFailedHeader,
                        "«\u2068a:b.txt\u2069»: недопустимое имя для этого диска",
                        "«\u2068q?.txt\u2069»: недопустимое имя для этого диска"}
        << QStringList {"c.txt", "ok.txt"};
    QTest::newRow("the source's own name in another case")
        << true << "\r\npage.htm\r\nx.htm\r\n"
        << QStringList {"Ошибка. Записано 1 из 2 копий в {out}", kFailedHeader,
                        "«\u2068page.htm\u2069»: это сам файл-оригинал"}
        << QStringList {"Page.htm", "x.htm"};
}

void TestLinuxCopyRun::stickDisk()
{
    QFETCH(bool, sourceOnStick);
    QFETCH(QString, names);
    QFETCH(QStringList, message);
    QFETCH(QStringList, files);

    if (const QString missing = LoopDisk::missingTool(LoopDisk::Kind::ExFat); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const QString image = m_dir->filePath("stick.img");
    QString error;
    QVERIFY2(LoopDisk::makeImage(image, 16, LoopDisk::Kind::ExFat, error), qPrintable(error));
    const QString out = m_dir->filePath("stick");
    QVERIFY(QDir().mkpath(out));
    LoopDisk stick(image, out, LoopDisk::Kind::ExFat);
    if (!stick.mounted())
        QSKIP(qPrintable("no exFAT disk to be had: " + stick.error()));

    CopyRequest request =
        CopyRequests::list(CopyMode::ListFlat, names, m_dir->filePath("src"), out);
    if (sourceOnStick) {
        request.sourcePath = out + "/Page.htm";
        request.sourceFileName = "Page.htm";
        QVERIFY(write(request.sourcePath, m_bytes));
    }
    RecordingHost host;
    host.run(request);

    QCOMPARE(host.messages.first().split(u'\n'),
             message.replaceInStrings("{out}", shownFolder(out)));
    // Nothing half-made is left, not even a temporary file.
    QDir stickFolder(out);
    QStringList left = stickFolder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    QCOMPARE(left, files);
    for (const QString &file : files)
        QCOMPARE(read(out + '/' + file), m_bytes);
}

// On an exFAT stick through FUSE every spelling of a name has a file number of its own, so the
// numbers cannot tell that a target reached through another spelling of a folder on the way is
// the source itself: the names must, as the disk compares them.
void TestLinuxCopyRun::sourceSpelledAnotherWayOnStick_data()
{
    QTest::addColumn<QString>("source"); // on the stick
    QTest::addColumn<QString>("output"); // on the stick, "" for its top folder
    QTest::addColumn<CopyMode>("mode");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QStringList>("message"); // "{out}" stands for the output folder
    QTest::addColumn<QStringList>("made"); // copies on the stick afterwards

    QTest::newRow("flat, the folder spelled otherwise")
        << "Docs/report.txt"
        << "DOCS" << CopyMode::ListFlat << "" << 0
        << "\r\nfirst.txt\r\nreport.txt\r\nREPORT.TXT\r\nlast.txt\r\n"
        << QStringList {"Ошибка. Записано 2 из 4 копий в {out}", kFailedHeader,
                        "«\u2068report.txt\u2069»: это сам файл-оригинал",
                        "«\u2068REPORT.TXT\u2069»: это сам файл-оригинал"}
        << QStringList {"Docs/first.txt", "Docs/last.txt"};
    QTest::newRow("a folder per copy, two folders on the way spelled otherwise")
        << "Docs/Report/report.txt"
        << "DOCS" << CopyMode::ListFolders << "" << 0 << "\r\nnote.txt\r\nreport.txt\r\n"
        << QStringList {"Ошибка. Записано 1 из 2 копий в {out}", kFailedHeader,
                        "«\u2068report/report.txt\u2069»: это сам файл-оригинал"}
        << QStringList {"Docs/note/note.txt"};
    QTest::newRow("keeping the name, the numbered folder in the other case")
        << "Копия2/data.txt"
        << "" << CopyMode::NumberedFoldersKeepName << "копия" << 3 << ""
        << QStringList {"Ошибка. Записано 2 из 3 копий в {out}", kFailedHeader,
                        "«\u2068копия2/data.txt\u2069»: это сам файл-оригинал"}
        << QStringList {"копия1/data.txt", "копия3/data.txt"};
}

void TestLinuxCopyRun::sourceSpelledAnotherWayOnStick()
{
    QFETCH(QString, source);
    QFETCH(QString, output);
    QFETCH(CopyMode, mode);
    QFETCH(QString, prefix);
    QFETCH(int, count);
    QFETCH(QString, names);
    QFETCH(QStringList, message);
    QFETCH(QStringList, made);

    if (const QString missing = LoopDisk::missingTool(LoopDisk::Kind::ExFat); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const QString image = m_dir->filePath("stick.img");
    QString error;
    QVERIFY2(LoopDisk::makeImage(image, 16, LoopDisk::Kind::ExFat, error), qPrintable(error));
    const QString stickPath = m_dir->filePath("stick");
    QVERIFY(QDir().mkpath(stickPath));
    LoopDisk stick(image, stickPath, LoopDisk::Kind::ExFat);
    if (!stick.mounted())
        QSKIP(qPrintable("no exFAT disk to be had: " + stick.error()));

    const QString sourcePath = stickPath + '/' + source;
    QVERIFY(QDir().mkpath(QFileInfo(sourcePath).path()));
    QVERIFY(write(sourcePath, m_bytes));
    const QString out = output.isEmpty() ? stickPath : stickPath + '/' + output;
    CopyRequest request = mode == CopyMode::ListFlat || mode == CopyMode::ListFolders
        ? CopyRequests::list(mode, names, m_dir->filePath("src"), out)
        : CopyRequests::numbered(mode, prefix, 1, QString(), count, QStringLiteral("txt"),
                                 m_dir->filePath("src"), out);
    request.sourcePath = sourcePath;
    request.sourceFileName = QFileInfo(sourcePath).fileName();
    request.sourceExtension = QStringLiteral("txt");
    RecordingHost host;
    host.run(request);

    QCOMPARE(host.messages.first().split(u'\n'),
             message.replaceInStrings("{out}", shownFolder(out)));
    // The source keeps its name, spelled as it was, and its content.
    QVERIFY(
        QDir(QFileInfo(sourcePath).path()).entryList(QDir::Files).contains(request.sourceFileName));
    QCOMPARE(read(sourcePath), m_bytes);
    for (const QString &copy : made)
        QCOMPARE(read(stickPath + '/' + copy), m_bytes);
    const QStringList everything = tree(stickPath);
    QCOMPARE(everything.filter(QStringLiteral(".klovix-")), QStringList());
    QCOMPARE(everything.filter(QRegularExpression(QStringLiteral("[^/]$"))).size(),
             made.size() + 1);
}

namespace {

// Holds up every copy under a name in lower case for a moment before it starts, once it has
// looked at its target, so that a copy taken after it may overtake it.
class LowerCaseHeldUp : public ScriptedSyscalls
{
public:
    int statAt(int dirFd, const char *path, struct stat *st, int flags) override
    {
        if (std::islower((unsigned char)path[0]) && (flags & AT_SYMLINK_NOFOLLOW)) {
            const QMutexLocker locker(&m_lock);
            if (!m_heldUp.contains(path)) {
                m_heldUp.insert(path);
                QTest::qSleep(30);
            }
        }
        return ScriptedSyscalls::statAt(dirFd, path, st, flags);
    }

private:
    QMutex m_lock;
    QSet<QByteArray> m_heldUp;
};

} // namespace

void TestLinuxCopyRun::laterSpellingLeftOnStick_data()
{
    QTest::addColumn<int>("sourceSize");
    QTest::addColumn<int>("pairs");
    QTest::addColumn<bool>("heldUp"); // the earlier copy of each pair is held up before it starts
    QTest::newRow("small copies") << 3000 << 60 << false;
    QTest::newRow("copies of a megabyte") << (1 << 20) << 30 << false;
    QTest::newRow("larger copies, the earlier ones held up") << (3 << 19) << 20 << true;
}

// On a stick, a name and a later one that differs only in case are one file: the later copy
// replaces the earlier one and leaves its own spelling, pair after pair, in a run made as the
// window makes it (on two threads where the file operations allow them).
void TestLinuxCopyRun::laterSpellingLeftOnStick()
{
    QFETCH(int, sourceSize);
    QFETCH(int, pairs);
    QFETCH(bool, heldUp);
    if (const QString missing = LoopDisk::missingTool(LoopDisk::Kind::ExFat); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const QString image = m_dir->filePath("stick.img");
    QString error;
    QVERIFY2(LoopDisk::makeImage(image, 128, LoopDisk::Kind::ExFat, error), qPrintable(error));
    const QString out = m_dir->filePath("stick");
    QVERIFY(QDir().mkpath(out));
    LoopDisk stick(image, out, LoopDisk::Kind::ExFat);
    if (!stick.mounted())
        QSKIP(qPrintable("no exFAT disk to be had: " + stick.error()));

    QString names = QStringLiteral("\r\n");
    QStringList later;
    for (int i = 1; i <= pairs; ++i) {
        const QString earlier = QStringLiteral("x%1.txt").arg(i);
        const QString last = i % 2 ? earlier.toUpper() : QStringLiteral("X%1.txt").arg(i);
        names += earlier + "\r\n" + last + "\r\n";
        later << last;
    }
    const QByteArray bytes = pattern(sourceSize);
    QVERIFY(write(m_source, bytes));
    const CopyRequest request =
        CopyRequests::list(CopyMode::ListFlat, names, m_dir->filePath("src"), out);
    LowerCaseHeldUp sys;
    sys.sourceSettled = true;
    LinuxFileOperations files(heldUp ? &sys : nullptr);
    const QStringList message = closingMessage(request, runCopies(request, files)).split(u'\n');

    QCOMPARE(message.value(0),
             QStringLiteral("Записано %1 файлов из %2 копий в ").arg(pairs).arg(2 * pairs) +
                 shownFolder(out));
    QCOMPARE(message.value(2), QStringLiteral("«\u2068x1.txt\u2069» и «\u2068X1.TXT\u2069»"));
    QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    later.sort();
    QCOMPARE(left, later);
    for (const QString &name : later)
        QCOMPARE(read(out + '/' + name), bytes);
}

namespace {

// Looks into the output folder at every piece a copy writes and keeps the most temporary files
// seen there at once.
class TemporaryWatcher : public CopyProgress
{
public:
    explicit TemporaryWatcher(const QString &folder) : m_folder(folder) { }
    void bytesWritten(qint64) override
    {
        const qsizetype seen =
            QDir(m_folder).entryList({".klovix-*.tmp"}, QDir::Files | QDir::Hidden).size();
        const QMutexLocker locker(&m_lock);
        most = qMax(most, seen);
        ++looks;
    }
    bool cancelRequested() const override { return false; }

    qsizetype most = 0;
    int looks = 0;

private:
    const QString m_folder;
    QMutex m_lock;
};

} // namespace

// Where the file system has no unnamed files, every copy has a temporary name while it is
// written: a kill at any moment must find at most one, however many threads copy.
void TestLinuxCopyRun::oneTemporaryAtATimeWithoutUnnamedFiles()
{
    QVERIFY(write(m_source, pattern(3 << 20)));
    ScriptedSyscalls sys;
    sys.unnamedError = EOPNOTSUPP;
    LinuxFileOperations files(&sys);
    QVERIFY(files.allowsParallelCopies());
    const QString out = m_dir->filePath("out");
    const CopyRequest request = CopyRequests::numbered(CopyMode::NumberedFlat, "c", 1, "", 8, "htm",
                                                       m_dir->filePath("src"), out);
    TemporaryWatcher watcher(out);
    const CopyOutcome outcome = runCopies(request, files, &watcher);

    QVERIFY(outcome.allMade());
    QVERIFY(watcher.looks >= 16); // a look at every piece of every copy
    QCOMPARE(watcher.most, qsizetype(1));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 8);
}

void TestLinuxCopyRun::sourceWithoutATrueSize_data()
{
    QTest::addColumn<QString>("source"); // empty: an empty file of our own
    QTest::newRow("/proc file of size 0") << "/proc/version";
    QTest::newRow("/sys file that says it fills a page") << "/sys/devices/system/cpu/online";
    QTest::newRow("empty file") << "";
}

// A whole run from a source whose size says nothing of its content: every copy made, as long as
// what reading the source gives, and the progress measured by that length.
void TestLinuxCopyRun::sourceWithoutATrueSize()
{
    QFETCH(QString, source);
    if (source.isEmpty()) {
        source = m_source;
        QVERIFY(write(source, QByteArray()));
    } else if (!QFile::exists(source)) {
        QSKIP("the kernel's file system is not mounted here");
    }
    const QByteArray bytes = read(source);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    CopyRequest request =
        CopyRequests::numbered(CopyMode::NumberedFlat, QStringLiteral("f"), 1, QString(), 4,
                               QStringLiteral("txt"), m_dir->filePath("src"), out);
    request.sourcePath = source;
    RecordingHost host;
    CountingProgress progress;
    const CopyOutcome outcome = runCopies(request, host, &progress);
    host.showMessage(closingMessage(request, outcome));

    QCOMPARE(host.messages, QStringList({kSuccess + shownFolder(out)}));
    QCOMPARE(outcome.made, 4);
    QCOMPARE(progress.made.load(), 4);
    QCOMPARE(progress.sourceBytes, qint64(bytes.size()));
    QCOMPARE(progress.written.load(), 4 * qint64(bytes.size()));
    QCOMPARE(tree(out), QStringList({"f1.txt", "f2.txt", "f3.txt", "f4.txt"}));
    for (const QString &name : tree(out))
        QCOMPARE(read(out + '/' + name), bytes);
}

// A run again into the folder that holds the last run's files replaces each of them: no copy
// is taken for an earlier one of its own run, so the message is the plain success, and the
// files are as many as before.
void TestLinuxCopyRun::rerunIntoTheLastRunsFolder_data()
{
    QTest::addColumn<CopyRequest>("request");
    QTest::addColumn<int>("files");

    QTest::newRow("numbered, 1 500 copies")
        << CopyRequests::numbered(CopyMode::NumberedFlat, QStringLiteral("ds"), 1,
                                  QStringLiteral("ty"), 1500, QStringLiteral("htm"))
        << 1500;
    QTest::newRow("numbered, folders of their own")
        << CopyRequests::numbered(CopyMode::NumberedFolders, QStringLiteral("ds"), 1,
                                  QStringLiteral("ty"), 300, QStringLiteral("htm"))
        << 300;
    QTest::newRow("names of digits")
        << CopyRequests::list(CopyMode::ListFlat, QStringLiteral("\r\n11288\r\n159946\r\n")) << 2;
}

void TestLinuxCopyRun::rerunIntoTheLastRunsFolder()
{
    QFETCH(CopyRequest, request);
    QFETCH(int, files);
    request.sourcePath = m_source;
    const QString out = m_dir->filePath(QStringLiteral("out"));
    request.outputFolder = out;

    RecordingHost host;
    host.run(request);
    host.run(request);
    QCOMPARE(host.messages, QStringList(2, kSuccess + shownFolder(out)));
    const QStringList made = tree(out);
    QCOMPARE(made.size() - made.filter(QRegularExpression("/$")).size(), files);
}

QTEST_GUILESS_MAIN(TestLinuxCopyRun)
#include "tst_linuxcopyrun.moc"
