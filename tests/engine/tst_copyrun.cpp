#include "engine/CopyRun.h"
#include "tests/support/CopyRequests.h"

#include <QSet>

#include <QTest>
#include <cerrno>

#include <limits>

Q_DECLARE_METATYPE(CopyRequest)

namespace {

// Records every host operation in order; copies to the targets in failingTargets fail.
class RecordingHost : public CopyHost
{
public:
    FileStatus makeFolder(const QString &path) override
    {
        log << "mkdir " + path;
        return existingFolders.contains(path) ? FileStatus::fromErrno(EEXIST) : FileStatus();
    }
    FileStatus copyFile(const QString &source, const QString &target, CopyControl *) override
    {
        log << "copy " + source + " > " + target;
        return failingTargets.contains(target) ? FileStatus::fromErrno(EACCES) : FileStatus();
    }
    qint64 beginRun(const QString &source, const QString &) override
    {
        log << "begin " + source;
        return 0;
    }
    void endRun() override { log << "end"; }
    void showMessage(const QString &text) override { messages << text; }

    QStringList log;
    QStringList messages;
    QSet<QString> failingTargets;
    QSet<QString> existingFolders;
};

// Stops the run once a given number of copies has been attempted.
class StoppingProgress : public CopyProgress
{
public:
    explicit StoppingProgress(qint64 stopAfter) : m_stopAfter(stopAfter) { }
    void copyAttempted(qint64 attempted, qint64 total) override
    {
        reports << QString("%1/%2").arg(attempted).arg(total);
        m_attempted = attempted;
    }
    bool cancelRequested() const override { return m_attempted >= m_stopAfter; }

    QStringList reports;

private:
    qint64 m_stopAfter;
    qint64 m_attempted = 0;
};

const QString kSuccess = QStringLiteral("Файлы записаны в ");
const QString kError = QStringLiteral("Ошибка. Файлы не записаны");

using CopyRequests::list;
using CopyRequests::numbered;

QStringList copies(const QStringList &targets)
{
    QStringList log;
    for (const QString &target : targets)
        log << (target.startsWith("mkdir ") ? target : "copy /src/page.htm > " + target);
    return log;
}

} // namespace

class TestCopyRun : public QObject
{
    Q_OBJECT

private slots:
    void copyNumberText_data();
    void copyNumberText();
    void operations_data();
    void operations();
    void closingMessage_data();
    void closingMessage();
    void trailingSeparatorKeptInMessage();
    void emptyExtensionDropsTheDot();
    void numbersBeyond32Bits();
    void progressAndCancel();
};

void TestCopyRun::copyNumberText_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("plain") << qint64(10) << "10";
    QTest::newRow("no sign") << qint64(-7) << "7";
    QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << "9223372036854775808";
}

void TestCopyRun::copyNumberText()
{
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(copyNumber(n), text);
}

void TestCopyRun::operations_data()
{
    QTest::addColumn<CopyRequest>("request");
    QTest::addColumn<QStringList>("expected"); // between "begin" and "end"

    QTest::newRow("flat, unpadded numbers")
        << numbered(CopyMode::NumberedFlat, "ds", 9, "ty", 3)
        << copies({"/out/ds9ty.htm", "/out/ds10ty.htm", "/out/ds11ty.htm"});
    QTest::newRow("flat, empty prefix and suffix, start 0")
        << numbered(CopyMode::NumberedFlat, "", 0, "", 2, "txt")
        << QStringList {"copy /src/page.txt > /out/0.txt", "copy /src/page.txt > /out/1.txt"};
    QTest::newRow("folders: folder before its copy")
        << numbered(CopyMode::NumberedFolders, "a", 5, "b", 2)
        << copies({"mkdir /out/a5b", "/out/a5b/a5b.htm", "mkdir /out/a6b", "/out/a6b/a6b.htm"});
    QTest::newRow("keep name starts at 1 whatever the start box holds")
        << numbered(CopyMode::NumberedFoldersKeepName, "x", 40, "", 2)
        << copies({"mkdir /out/x1", "/out/x1/page.htm", "mkdir /out/x2", "/out/x2/page.htm"});
    QTest::newRow("count 0") << numbered(CopyMode::NumberedFolders, "a", 1, "", 0) << QStringList();
    QTest::newRow("negative count")
        << numbered(CopyMode::NumberedFlat, "a", 1, "", -4) << QStringList();
    QTest::newRow("prefix leading out of the folder")
        << numbered(CopyMode::NumberedFolders, "../a", 1, "", 1) << QStringList();

    QTest::newRow("list flat, empty names passed over")
        << list(CopyMode::ListFlat, "\r\na.txt\r\n\r\nb.txt\r\nunfinished")
        << copies({"/out/a.txt", "/out/b.txt"});
    QTest::newRow("list flat, subfolder name, no folder made")
        << list(CopyMode::ListFlat, "\r\nsub/a.txt\r\n") << copies({"/out/sub/a.txt"});
    QTest::newRow("list folders") << list(CopyMode::ListFolders,
                                          "\r\nsong.mp3\r\na.b.c\r\nreadme\r\n.hidden\r\n")
                                  << copies({"mkdir /out/song", "/out/song/song.mp3",
                                             "mkdir /out/a", "/out/a/a.b.c", "mkdir /out/readme",
                                             "/out/readme/readme", "mkdir /out/", "/out//.hidden"});
    QTest::newRow("list folders, shared folder")
        << list(CopyMode::ListFolders, "\r\na.txt\r\na.doc\r\n")
        << copies({"mkdir /out/a", "/out/a/a.txt", "mkdir /out/a", "/out/a/a.doc"});
    QTest::newRow("parent components make nothing")
        << list(CopyMode::ListFolders, "\r\n../x.txt\r\n..\r\nsub/../../y\r\nok.txt\r\n")
        << copies({"mkdir /out/ok", "/out/ok/ok.txt"});
    QTest::newRow("dots that are not a parent are names")
        << list(CopyMode::ListFlat, "\r\n...\r\n..a\r\n") << copies({"/out/...", "/out/..a"});
    QTest::newRow("empty list") << list(CopyMode::ListFlat, "") << QStringList();
}

void TestCopyRun::operations()
{
    QFETCH(CopyRequest, request);
    QFETCH(QStringList, expected);

    RecordingHost host;
    runCopies(request, host);
    QCOMPARE(host.log.first(), "begin " + request.sourcePath);
    QCOMPARE(host.log.last(), QStringLiteral("end"));
    QCOMPARE(host.log.mid(1, host.log.size() - 2), expected);
    QCOMPARE(host.messages.size(), 1);
}

void TestCopyRun::closingMessage_data()
{
    QTest::addColumn<CopyRequest>("request");
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<bool>("success");

    const CopyRequest three = numbered(CopyMode::NumberedFlat, "", 1, "", 3);
    QTest::newRow("all succeed") << three << QStringList() << true;
    QTest::newRow("last fails") << three << QStringList {"/out/3.htm"} << false;
    QTest::newRow("earlier fail, last succeeds")
        << three << QStringList {"/out/1.htm", "/out/2.htm"} << true;
    QTest::newRow("no copy") << numbered(CopyMode::NumberedFlat, "", 1, "", 0) << QStringList()
                             << false;
    QTest::newRow("only a break") << list(CopyMode::ListFlat, "\r\n") << QStringList() << false;
    QTest::newRow("only name unfinished")
        << list(CopyMode::ListFlat, "\r\na.txt") << QStringList() << false;
    QTest::newRow("trailing empty lines do not count")
        << list(CopyMode::ListFlat, "\r\na.txt\r\n\r\n\r\n") << QStringList() << true;
    QTest::newRow("last is a parent name")
        << list(CopyMode::ListFlat, "\r\na.txt\r\n../b.txt\r\n") << QStringList() << false;
}

void TestCopyRun::closingMessage()
{
    QFETCH(CopyRequest, request);
    QFETCH(QStringList, failing);
    QFETCH(bool, success);

    RecordingHost host;
    host.failingTargets = QSet<QString>(failing.begin(), failing.end());
    runCopies(request, host);
    QCOMPARE(host.messages, QStringList {success ? kSuccess + "/out" : kError});
}

void TestCopyRun::trailingSeparatorKeptInMessage()
{
    CopyRequest request = numbered(CopyMode::NumberedFolders, "a", 1, "", 1);
    request.outputFolder = "/out/";
    RecordingHost host;
    host.existingFolders.insert("/out//a1"); // an existing folder is no reason to stop
    runCopies(request, host);
    QCOMPARE(host.log.mid(1, 2), copies({"mkdir /out//a1", "/out//a1/a1.htm"}));
    QCOMPARE(host.messages, QStringList {kSuccess + "/out/"});
}

void TestCopyRun::emptyExtensionDropsTheDot()
{
    CopyRequest request = numbered(CopyMode::NumberedFolders, "ds", 2, "ty", 1, "");
    request.sourcePath = "/src/page";
    RecordingHost host;
    runCopies(request, host);
    QCOMPARE(host.log.mid(1, 2),
             (QStringList {"mkdir /out/ds2ty", "copy /src/page > /out/ds2ty/ds2ty"}));
}

void TestCopyRun::numbersBeyond32Bits()
{
    const qint32 highest = std::numeric_limits<qint32>::max();
    const CopyRequest request = numbered(CopyMode::NumberedFlat, "", highest, "", 2);
    RecordingHost host;
    runCopies(request, host);
    QCOMPARE(host.log.mid(1, 2), copies({"/out/2147483647.htm", "/out/2147483648.htm"}));
}

void TestCopyRun::progressAndCancel()
{
    RecordingHost host;
    StoppingProgress progress(2);
    const CopyRequest request = list(CopyMode::ListFlat, "\r\na\r\n\r\nb\r\nc\r\n");
    QCOMPARE(plannedCopyCount(request), 3);
    QCOMPARE(performCopies(request, host, &progress), LastCopyResult::Succeeded);
    QCOMPARE(progress.reports, (QStringList {"1/3", "2/3"}));
    QCOMPARE(host.log,
             (QStringList {"begin /src/page.htm", "copy /src/page.htm > /out/a",
                           "copy /src/page.htm > /out/b", "end"}));

    // Cancelled before the first copy: the run made nothing and has no outcome.
    StoppingProgress stopped(0);
    RecordingHost untouched;
    QCOMPARE(performCopies(numbered(CopyMode::NumberedFlat, "", 1, "", 5), untouched, &stopped),
             LastCopyResult::None);
    QCOMPARE(untouched.log, (QStringList {"begin /src/page.htm", "end"}));
    QCOMPARE(plannedCopyCount(numbered(CopyMode::NumberedFlat, "", 1, "", -1)), 0);
}

QTEST_APPLESS_MAIN(TestCopyRun)
#include "tst_copyrun.moc"
