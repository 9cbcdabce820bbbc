/*
 * Data-driven Qt test of splitSourcePath. split_data builds rows of a path, the separator to split
 * on, and the expected folder, base name, extension and file name. split runs once per row, splits
 * the path and compares each part, including that sourcePath comes back as the input.
 * nativeSeparator checks the one-argument form, which splits on kPathSeparator.
 */
#include "engine/SourceParts.h"

#include <QTest>

class TestSourceParts : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void nativeSeparator();
};

void TestSourceParts::split_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("fileName");

    const QChar win = u'\\';
    const QChar nix = u'/';
    // Only the last dot of the file name splits it, so "minutes.march.doc" gives base name
    // "minutes.march" and extension "doc".
    QTest::newRow("dots in the name") << "C:\\Work\\minutes.march.doc" << win << "C:\\Work\\"
                                      << "minutes.march"
                                      << "doc"
                                      << "minutes.march.doc";
    // Dots before the last separator belong to the folder, so "old.files" never yields an
    // extension.
    QTest::newRow("dot in a folder") << "C:\\old.files\\report.txt" << win << "C:\\old.files\\"
                                     << "report"
                                     << "txt"
                                     << "report.txt";
    // The folder keeps its trailing separator, so the root stays "C:\" rather than "C:".
    QTest::newRow("drive root") << "C:\\x.txt" << win << "C:\\"
                                << "x"
                                << "txt"
                                << "x.txt";
    QTest::newRow("network path") << "\\\\server\\share\\a.b" << win << "\\\\server\\share\\"
                                  << "a"
                                  << "b"
                                  << "a.b";
    // A leading dot still counts as the last dot: ".profile" gives an empty base name and
    // extension "profile".
    QTest::newRow("hidden file") << "C:\\Home\\.profile" << win << "C:\\Home\\"
                                 << ""
                                 << "profile"
                                 << ".profile";
    // Only the given separator splits the path; here '/' is an ordinary character inside the
    // folder part.
    QTest::newRow("forward slash is a character on Windows")
        << "C:\\a/b.c\\d.txt" << win << "C:\\a/b.c\\"
        << "d"
        << "txt"
        << "d.txt";

    QTest::newRow("linux") << "/home/u/minutes.march.doc" << nix << "/home/u/"
                           << "minutes.march"
                           << "doc"
                           << "minutes.march.doc";
    QTest::newRow("linux root") << "/x.txt" << nix << "/"
                                << "x"
                                << "txt"
                                << "x.txt";
    // A trailing dot leaves the extension empty, while the file name keeps the dot.
    QTest::newRow("trailing dot") << "/w/name." << nix << "/w/"
                                  << "name"
                                  << ""
                                  << "name.";
    QTest::newRow("no extension, dotted folder") << "/old.files/README" << nix << "/old.files/"
                                                 << "README"
                                                 << ""
                                                 << "README";
    QTest::newRow("backslash is a character on Linux") << "/w/a\\b.txt" << nix << "/w/"
                                                       << "a\\b"
                                                       << "txt"
                                                       << "a\\b.txt";
    // With no separator in the path, the folder is empty and the whole path is the file name.
    QTest::newRow("no folder at all") << "x.txt" << nix << ""
                                      << "x"
                                      << "txt"
                                      << "x.txt";
    QTest::newRow("empty") << "" << nix << ""
                           << ""
                           << ""
                           << "";
    // Two 300-character names make a 606-character path, checking that long parts split like short
    // ones.
    const QString longName = QString(300, u'n');
    QTest::newRow("long path") << "/" + longName + "/" + longName + ".txt" << nix
                               << "/" + longName + "/" << longName << "txt" << longName + ".txt";
}

void TestSourceParts::split()
{
    QFETCH(QString, path);
    QFETCH(QChar, separator);
    QFETCH(QString, folder);
    QFETCH(QString, baseName);
    QFETCH(QString, extension);
    QFETCH(QString, fileName);

    const SourceParts parts = splitSourcePath(path, separator);
    // The split keeps the original path unchanged alongside its parts.
    QCOMPARE(parts.sourcePath, path);
    QCOMPARE(parts.sourceFolder, folder);
    QCOMPARE(parts.sourceBaseName, baseName);
    QCOMPARE(parts.sourceExtension, extension);
    QCOMPARE(parts.sourceFileName, fileName);
}

void TestSourceParts::nativeSeparator()
{
    // The folder is expected to end with the native separator, just as in the explicit-separator
    // rows.
    const QString path = QStringLiteral("a") + kPathSeparator + "b.c";
    QCOMPARE(splitSourcePath(path).sourceFolder, QStringLiteral("a") + kPathSeparator);
}

// Runs the tests without creating a Qt application object, since splitting needs none.
QTEST_APPLESS_MAIN(TestSourceParts)
#include "tst_sourceparts.moc"
