/*
 * Table-driven Qt tests for two functions: copyModeFor, which turns the list, folder and keep-name
 * box states into a CopyMode, and numberFromBoxText, which reads a start or count box's text into
 * a 32-bit number. Each _data slot adds rows that its paired slot fetches and compares, and
 * numberFromHugeText adds texts too long to write as table rows.
 */
#include "engine/CopyRequest.h"

#include <QTest>

#include <limits>

// Lets QTest columns and QFETCH carry CopyMode values.
Q_DECLARE_METATYPE(CopyMode)

class TestCopyRequest : public QObject
{
    Q_OBJECT

private slots:
    void modeFromBoxes_data();
    void modeFromBoxes();
    void numberFromText_data();
    void numberFromText();
    void numberFromHugeText();
};

void TestCopyRequest::modeFromBoxes_data()
{
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("keepName");
    QTest::addColumn<CopyMode>("mode");
    QTest::newRow("flat") << false << false << false << CopyMode::NumberedFlat;
    // Without the list box, keepName matters only when folder is set.
    QTest::newRow("flat ignores keep-name") << false << false << true << CopyMode::NumberedFlat;
    QTest::newRow("folders") << false << true << false << CopyMode::NumberedFolders;
    QTest::newRow("keep name") << false << true << true << CopyMode::NumberedFoldersKeepName;
    // With list set, the folder box alone picks ListFlat or ListFolders in these rows.
    QTest::newRow("list flat") << true << false << true << CopyMode::ListFlat;
    QTest::newRow("list folders") << true << true << true << CopyMode::ListFolders;
}

void TestCopyRequest::modeFromBoxes()
{
    QFETCH(bool, list);
    QFETCH(bool, folder);
    QFETCH(bool, keepName);
    QFETCH(CopyMode, mode);
    QCOMPARE(copyModeFor(list, folder, keepName), mode);
}

void TestCopyRequest::numberFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("plain") << "12345" << 12345;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("digits then letters") << "12a" << 12;
    QTest::newRow("leading blank") << " 4" << 4;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("sign only") << "-" << 0;
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
    QTest::newRow("half rounds to even, down") << "2.5" << 2;
    QTest::newRow("half rounds to even, up") << "3.5" << 4;
    QTest::newRow("negative half") << "-2.5" << -2;
    QTest::newRow("above half") << "2.51" << 3;
    QTest::newRow("fraction only") << ".6" << 1;
    QTest::newRow("exponent") << "1e3" << 1000;
    QTest::newRow("exponent without digits") << "7e" << 7;
    // The comma ends the leading number, so only 2 is read.
    QTest::newRow("comma is not a decimal point") << "2,9" << 2;
    // Values outside qint32 are held to its max or min rather than wrapping.
    QTest::newRow("too large") << "99999999999" << std::numeric_limits<qint32>::max();
    QTest::newRow("too small") << "-99999999999" << std::numeric_limits<qint32>::min();
    QTest::newRow("huge exponent") << "1e999999999999999999" << std::numeric_limits<qint32>::max();
    QTest::newRow("tiny exponent") << "1e-999999999999999999" << 0;
    // Only ASCII digits count as a number.
    QTest::newRow("arabic-indic digits are no number") << QString::fromUtf8("\u0661\u0662") << 0;
}

void TestCopyRequest::numberFromText()
{
    QFETCH(QString, text);
    QFETCH(qint32, value);
    QCOMPARE(numberFromBoxText(text), value);
}

void TestCopyRequest::numberFromHugeText()
{
    // Texts far beyond any double still give a bounded value, in either direction.
    const QString many(100000, u'9');
    QCOMPARE(numberFromBoxText(many), std::numeric_limits<qint32>::max());
    QCOMPARE(numberFromBoxText(u'-' + many), std::numeric_limits<qint32>::min());
    QCOMPARE(numberFromBoxText("0." + QString(100000, u'0') + "1"), 0);
    // 1000 zeros then 1 is 1e-1001; times 1e2000 it is 1e999, beyond any double, so the result is
    // held to the maximum.
    QCOMPARE(numberFromBoxText("0." + QString(1000, u'0') + "1e2000"),
             std::numeric_limits<qint32>::max());
}

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestCopyRequest)
#include "tst_copyrequest.moc"
