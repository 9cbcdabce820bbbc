#include "engine/CopyRun.h"
#include "linux/LinuxFileOperations.h"
#include "tests/linux/LoopDisk.h"
#include "tests/linux/ScriptedSyscalls.h"
#include "tests/support/CopyRequests.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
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
    void oneTemporaryAtATimeWithoutUnnamedFiles();
    void sourceWithoutATrueSize_data();
    void sourceWithoutATrueSize();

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
    QCOMPARE(host.messages.first().split(u'\n'), message.replaceInStrings("{out}", out));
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
             QStringList({"Ошибка. Записано 3 из 5 копий в " + out, kFailedHeader,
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

    QCOMPARE(host.messages.value(0).split(u'\n'), message.replaceInStrings("{out}", out));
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
// disk ends as full as a run of one thread would leave it.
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
        // Which two is up to the threads; both are whole.
        const QStringList made = tree(out);
        QCOMPARE(made.size(), 2);
        for (const QString &name : made)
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
             "Запись остановлена. Записано 2 из 5 копий в " + out);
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

    QCOMPARE(host.messages.first().split(u'\n'), message.replaceInStrings("{out}", out));
    // Nothing half-made is left, not even a temporary file.
    QDir stickFolder(out);
    QStringList left = stickFolder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    QCOMPARE(left, files);
    for (const QString &file : files)
        QCOMPARE(read(out + '/' + file), m_bytes);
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

    QCOMPARE(host.messages, QStringList({kSuccess + out}));
    QCOMPARE(outcome.made, 4);
    QCOMPARE(progress.made.load(), 4);
    QCOMPARE(progress.sourceBytes, qint64(bytes.size()));
    QCOMPARE(progress.written.load(), 4 * qint64(bytes.size()));
    QCOMPARE(tree(out), QStringList({"f1.txt", "f2.txt", "f3.txt", "f4.txt"}));
    for (const QString &name : tree(out))
        QCOMPARE(read(out + '/' + name), bytes);
}

QTEST_GUILESS_MAIN(TestLinuxCopyRun)
#include "tst_linuxcopyrun.moc"
