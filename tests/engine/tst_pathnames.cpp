#include "engine/PathNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Makes an empty file whose name is exactly these bytes, as an archive made on Windows leaves
// it; Qt's own file classes cannot name it.
bool makeFileNamedByBytes(const QString &folder, const QByteArray &name)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

} // namespace

class TestPathNames : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void aNameThatIsNotUtf8ComesAsALookAlike();
};

void TestPathNames::rule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("intact");

    const QChar replacement = QChar::ReplacementCharacter;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("ascii") << QStringLiteral("/home/u/ds.htm") << true;
    QTest::newRow("cyrillic") << QStringLiteral("/home/u/отчёт за март.doc") << true;
    QTest::newRow("emoji, a surrogate pair") << QStringLiteral("/home/u/\U0001F600.txt") << true;
    QTest::newRow("backslash and dots") << QStringLiteral("/home/u/a\\b..c.") << true;
    QTest::newRow("replacement in the file name")
        << QStringLiteral("/home/u/отч") + replacement + QStringLiteral("т.doc") << false;
    QTest::newRow("replacement in a folder")
        << QStringLiteral("/home/") + replacement + replacement + QStringLiteral("/a.txt") << false;
    QTest::newRow("only a replacement") << QString(replacement) << false;
    // What Qt makes of the Windows-1251 bytes of "При.txt".
    QTest::newRow("windows-1251 bytes decoded")
        << QStringLiteral("/w/") + QFile::decodeName("\xcf\xf0\xe8.txt") << false;
    // UTF-8 of a surrogate code point is not UTF-8 either.
    QTest::newRow("encoded surrogate decoded")
        << QStringLiteral("/w/") + QFile::decodeName("\xed\xa0\x80.txt") << false;
    // Encoded, an unpaired surrogate becomes the bytes of U+FFFD: another name.
    QTest::newRow("unpaired high surrogate")
        << QStringLiteral("/w/a") + QChar(0xd83d) + QStringLiteral(".txt") << false;
    QTest::newRow("unpaired low surrogate")
        << QStringLiteral("/w/a") + QChar(0xde00) + QStringLiteral(".txt") << false;
    QTest::newRow("surrogates in the wrong order")
        << QStringLiteral("/w/") + QChar(0xde00) + QChar(0xd83d) << false;
    // The system would end the path at the NUL: "/w/a", another file.
    QTest::newRow("NUL") << QStringLiteral("/w/a") + QChar(0) + QStringLiteral("b.txt") << false;
}

void TestPathNames::rule()
{
    QFETCH(QString, path);
    QFETCH(bool, intact);
    QCOMPARE(pathReachesSystemIntact(path), intact);
}

// The fault the rule guards against, on real files: Qt lists a name that is not UTF-8 not at
// all, and its decoded form names the look-alike file, whose name holds U+FFFD.
void TestPathNames::aNameThatIsNotUtf8ComesAsALookAlike()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray windows1251 = "\xcf\xf0\xe8.txt";
    const QByteArray lookAlike = "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.txt";
    QVERIFY(makeFileNamedByBytes(folder.path(), windows1251));
    QVERIFY(makeFileNamedByBytes(folder.path(), lookAlike));

    const QString decoded = QFile::decodeName(windows1251);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList {decoded});
    QCOMPARE(QFile::encodeName(decoded), lookAlike);
    QCOMPARE(QFile::decodeName(lookAlike), decoded);
    QVERIFY(!pathReachesSystemIntact(folder.filePath(decoded)));
    QVERIFY(pathReachesSystemIntact(folder.path()));

    // QTemporaryDir, listing through Qt, would leave the file that is not UTF-8 behind.
    const QByteArray path = QFile::encodeName(folder.path()) + '/' + windows1251;
    QCOMPARE(::unlink(path.constData()), 0);
}

QTEST_GUILESS_MAIN(TestPathNames)
#include "tst_pathnames.moc"
