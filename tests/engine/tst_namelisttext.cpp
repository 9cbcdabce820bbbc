/*
 * Checks how box text becomes a list of names and how a default extension is added to the last
 * line. The rows show that parseNameList returns each piece that CR LF ends, so text after the
 * last CR LF is not a name. They also show that appendDefaultExtension changes only the text after
 * the last CR LF.
 */
#include "engine/NameListText.h"

#include <QTest>

class TestNameListText : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parseLongLines();
    void defaultExtension_data();
    void defaultExtension();
};

void TestNameListText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty") << "" << QStringList();
    // A lone CR LF is one empty name.
    QTest::newRow("fresh list") << "\r\n" << QStringList {""};
    // "b" has no CR LF after it, so it is left out.
    QTest::newRow("unfinished last line") << "\r\na\r\nb" << QStringList {"", "a"};
    QTest::newRow("empty line between") << "\r\na\r\n\r\nb\r\n" << QStringList {"", "a", "", "b"};
    QTest::newRow("no leading break") << "a\r\nb\r\n" << QStringList {"a", "b"};
    // Only the CR LF pair separates names; a lone CR or LF stays in the name.
    QTest::newRow("lone CR and LF stay in the name") << "\r\na\rb\r\nc\nd\r\n"
                                                     << QStringList {"", "a\rb", "c\nd"};
    // The CR just before CR LF stays at the end of the name.
    QTest::newRow("CR before CR LF") << "a\r\r\n" << QStringList {"a\r"};
    QTest::newRow("blanks are kept") << " a \r\n" << QStringList {" a "};
}

void TestNameListText::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QCOMPARE(parseNameList(text), names);
}

void TestNameListText::parseLongLines()
{
    // Lines and lists of any length: far beyond a 16-bit position.
    const QString longName(70000, u'x');
    const QStringList names = parseNameList(kCrLf + longName + kCrLf + "b" + kCrLf);
    QCOMPARE(names, (QStringList {"", longName, "b"}));

    const QString longText = kCrLf + longName + kCrLf + "photo";
    // The extension goes on the short last line even though the line before it holds 70,000 units.
    QCOMPARE(appendDefaultExtension(longText, "jpg"), longText + ".jpg");
}

void TestNameListText::defaultExtension_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("result");
    QTest::newRow("name gets extension") << "\r\nphoto"
                                         << "jpg"
                                         << "\r\nphoto.jpg";
    QTest::newRow("name with extension") << "\r\nphoto.png"
                                         << "jpg"
                                         << "\r\nphoto.png";
    // An empty last line still gets the extension, leaving a name that is only ".jpg".
    QTest::newRow("empty last line") << "\r\na.txt\r\n"
                                     << "jpg"
                                     << "\r\na.txt\r\n.jpg";
    // With no CR LF there is no line to take an extension.
    QTest::newRow("no break at all") << "photo"
                                     << "jpg"
                                     << "photo";
    QTest::newRow("empty text") << ""
                                << "jpg"
                                << "";
    // This dot does not count as starting an extension, so ".jpg" is added after "final".
    QTest::newRow("dot not starting an extension") << "\r\nv1.2 final"
                                                   << "jpg"
                                                   << "\r\nv1.2 final";
    QTest::newRow("dot only in an earlier line") << "\r\na.txt\r\nb"
                                                 << "txt"
                                                 << "\r\na.txt\r\nb.txt";
    // An empty extension still adds the dot.
    QTest::newRow("empty extension adds a lone dot") << "\r\nphoto"
                                                     << ""
                                                     << "\r\nphoto.";
}

void TestNameListText::defaultExtension()
{
    QFETCH(QString, text);
    QFETCH(QString, extension);
    QFETCH(QString, result);
    QCOMPARE(appendDefaultExtension(text, extension), result);
}

QTEST_APPLESS_MAIN(TestNameListText)
#include "tst_namelisttext.moc"
