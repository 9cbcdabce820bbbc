/*
 * Runs whole copy jobs through runCopies against the real POSIX file operations in a fresh
 * temporary folder, then checks the resulting tree, the file contents and the closing message.
 * RecordingHost passes each file call on to PosixFileOperations and keeps the messages instead of
 * showing them, so the tests can compare them afterwards. init rebuilds the folder with a
 * 20000-byte source page before every row. runs covers naming modes, name lists and names that
 * lead out of the output folder. diskFull, as root only, fills a small tmpfs mounted over the
 * output folder.
 */
#include "engine/CopyRun.h"
#include "platform/PosixFileOperations.h"
#include "tests/support/CopyRequests.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace TestFiles;

namespace {

// The real file operations with the closing message kept instead of shown.
class RecordingHost : public CopyHost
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
    // Each message is appended, so a run that reported twice would fail the single-entry
    // comparisons in the tests.
    void showMessage(const QString &text) override { messages << text; }

    QStringList messages;

private:
    PosixFileOperations m_files;
};

// The message the tests expect when a run fails, both for bad names and for a full disk.
const QString kError = QStringLiteral("Ошибка. Файлы не записаны");

// A small tmpfs over a folder for the life of the object; not mounted unless run as root.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, const char *options) : m_path(QFile::encodeName(folder))
    {
        // Mounting needs root, so for anyone else the call is not tried; a failed mount just
        // leaves m_mounted false and the caller skips.
        m_mounted = ::geteuid() == 0 &&
            ::mount("klovix-test", m_path.constData(), "tmpfs", 0, options) == 0;
    }
    ~SmallDisk()
    {
        // Only a mount this object made is undone; MNT_DETACH detaches it at once even if
        // something still holds it open.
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

class TestPosixCopyRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void runs_data();
    void runs();
    void diskFull();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_source;
    QByteArray m_bytes;
};

void TestPosixCopyRun::init()
{
    // init runs before every test function and every data row, so each row starts from a new
    // folder; replacing the pointer deletes the previous QTemporaryDir and, with it, its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("src")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    m_source = m_dir->filePath(QStringLiteral("src/page.htm"));
    m_bytes = pattern(20000);
    QVERIFY(write(m_source, m_bytes));
}

void TestPosixCopyRun::runs_data()
{
    QTest::addColumn<CopyMode>("mode");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QStringList>("before"); // made in "out" first; a file holds "old"
    QTest::addColumn<QStringList>("after"); // every entry under the temporary folder
    QTest::addColumn<bool>("succeeded");

    const QStringList none;
    // Start 9 and count 3 give ds9ty, ds10ty and ds11ty; the expected list is sorted as strings,
    // so 10 and 11 come before 9.
    QTest::newRow("numbered flat")
        << CopyMode::NumberedFlat << "ds"
        << "ty" << 9 << 3 << "" << none
        << QStringList({"out/", "out/ds10ty.htm", "out/ds11ty.htm", "out/ds9ty.htm"}) << true;
    QTest::newRow("numbered folders")
        << CopyMode::NumberedFolders << "a"
        << "b" << 5 << 2 << "" << none
        << QStringList({"out/", "out/a5b/", "out/a5b/a5b.htm", "out/a6b/", "out/a6b/a6b.htm"})
        << true;
    QTest::newRow("numbered folders keeping the name")
        << CopyMode::NumberedFoldersKeepName << "x"
        << "" << 7 << 2 << "" << none
        << QStringList({"out/", "out/x1/", "out/x1/page.htm", "out/x2/", "out/x2/page.htm"})
        << true;
    // Empty lines in a name list give no file, and the expected tree has no entry for the last
    // name either, which has no line break after it.
    QTest::newRow("list flat") << CopyMode::ListFlat << ""
                               << "" << 0 << 0 << "\r\none.txt\r\n\r\ntwo\r\nlast" << none
                               << QStringList({"out/", "out/one.txt", "out/two"}) << true;
    // With a folder per name, the folder takes the name up to its first dot (a.b.c goes into a),
    // and a name starting with a dot is written straight into the output folder.
    QTest::newRow("list folders") << CopyMode::ListFolders << ""
                                  << "" << 0 << 0
                                  << "\r\nsong.mp3\r\na.b.c\r\nreadme\r\n.hidden\r\n"
                                  << none
                                  << QStringList({"out/", "out/.hidden", "out/a/", "out/a/a.b.c",
                                                  "out/readme/", "out/readme/readme", "out/song/",
                                                  "out/song/song.mp3"})
                                  << true;
    // a1.htm already exists holding "old" and must be overwritten, while keep.txt in the same
    // folder must survive; the checks at the end of runs look at both.
    QTest::newRow("existing folder and file are reused and replaced")
        << CopyMode::NumberedFolders << "a"
        << "" << 1 << 2 << "" << QStringList({"a1/", "a1/a1.htm", "a1/keep.txt"})
        << QStringList(
               {"out/", "out/a1/", "out/a1/a1.htm", "out/a1/keep.txt", "out/a2/", "out/a2/a2.htm"})
        << true;
    QTest::newRow("list name into an existing subfolder")
        << CopyMode::ListFlat << ""
        << "" << 0 << 0 << "\r\nsub/x.txt\r\n"
        << QStringList({"sub/"}) << QStringList({"out/", "out/sub/", "out/sub/x.txt"}) << true;
    // A failing name does not undo earlier ones: fine.txt stays, and the run still reports the
    // error.
    QTest::newRow("list name into a missing subfolder")
        << CopyMode::ListFlat << ""
        << "" << 0 << 0 << "\r\nfine.txt\r\nnosub/x.txt\r\n"
        << none << QStringList({"out/", "out/fine.txt"}) << false;
    QTest::newRow("list name leading out of the folder") << CopyMode::ListFlat << ""
                                                         << "" << 0 << 0 << "\r\n../escape.txt\r\n"
                                                         << none << QStringList({"out/"}) << false;
    QTest::newRow("list folder leading out of the folder")
        << CopyMode::ListFolders << ""
        << "" << 0 << 0 << "\r\nx/../../escape\r\n..\r\n"
        << none << QStringList({"out/"}) << false;
}

void TestPosixCopyRun::runs()
{
    QFETCH(CopyMode, mode);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QString, names);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, succeeded);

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
    runCopies(request, host);

    QCOMPARE(host.messages,
             QStringList(succeeded ? QStringLiteral("Файлы записаны в ") + out : kError));
    QStringList expected = after;
    // The tree covers the whole temporary folder, so the untouched source folder is part of it.
    expected << "src/"
             << "src/page.htm";
    expected.sort();
    QCOMPARE(tree(m_dir->path()), expected);
    for (const QString &entry : after) {
        // mid(4) strips "out/" to match the entries of before; files made beforehand are skipped
        // here because some keep their old contents.
        if (!entry.endsWith('/') && !before.contains(entry.mid(4)))
            QCOMPARE(read(m_dir->filePath(entry)), m_bytes);
    }
    if (before.contains("a1/keep.txt")) {
        QCOMPARE(read(out + "/a1/a1.htm"), m_bytes);
        QCOMPARE(read(out + "/a1/keep.txt"), QByteArray("old"));
    }
}

void TestPosixCopyRun::diskFull()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small disk needs root");
    const QString out = m_dir->filePath(QStringLiteral("out"));
    // The mount lasts until the end of the test and covers the out folder that init made.
    const SmallDisk disk(out, "size=512k");
    if (!disk.mounted())
        QSKIP("tmpfs could not be mounted here");

    // Three copies fit, the fourth runs out of space mid-copy, and the fifth would replace a
    // file that is already there.
    const QByteArray bytes = pattern(150 * 1024);
    // Three 150 KiB copies, 450 KiB in all, fit in 512 KiB next to the 4000-byte f5.bin; a fourth
    // brings the total past 600 KiB.
    QVERIFY(write(m_source, bytes));
    const QByteArray old = pattern(4000, 3);
    QVERIFY(write(out + "/f5.bin", old));

    CopyRequest request =
        CopyRequests::numbered(CopyMode::NumberedFlat, QStringLiteral("f"), 1, QString(), 5,
                               QStringLiteral("bin"), m_dir->filePath("src"), out);
    request.sourcePath = m_source;
    RecordingHost host;
    runCopies(request, host);

    QCOMPARE(host.messages, QStringList(kError));
    // tree(out) names entries relative to out; f4.bin is absent, so the partly written copy does
    // not remain, and f5.bin still holds its old bytes.
    QCOMPARE(tree(out), QStringList({"f1.bin", "f2.bin", "f3.bin", "f5.bin"}));
    for (const char *name : {"/f1.bin", "/f2.bin", "/f3.bin"})
        QCOMPARE(read(out + name), bytes);
    QCOMPARE(read(out + "/f5.bin"), old);
}

QTEST_GUILESS_MAIN(TestPosixCopyRun)
#include "tst_posixcopyrun.moc"
