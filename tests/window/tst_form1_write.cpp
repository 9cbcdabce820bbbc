// Copies written by the write button, in each mode, to real files.
#include "tests/support/Form1Harness.h"

#include <QApplication>
#include <QDir>

class TestForm1Write : public QObject, public Form1Harness
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void numberedRunFromTheKeyboard();
    void runsByMode_data();
    void runsByMode();
    void fileWithoutExtension();
};

void TestForm1Write::numberedRunFromTheKeyboard()
{
    const QString source = makeSource(QStringLiteral("src/ds.htm"), "<html>page</html>");
    chooseSource(source);
    QCOMPARE(QApplication::focusWidget(), m_command3);
    QCOMPARE(m_text5->text(), QStringLiteral("ds"));
    QCOMPARE(m_text3->text(), QStringLiteral("htm"));
    QCOMPARE(m_text7->text(), sourceFolder() + u'/');
    QCOMPARE(m_text8->text(), QStringLiteral("ds.htm"));
    QCOMPARE(m_text1->text(), QStringLiteral("1"));
    QCOMPARE(m_text2->text(), QStringLiteral("5"));
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
    QVERIFY(m_command1->isEnabled() && m_command3->isEnabled());
    QVERIFY(m_check1->isEnabled() && m_check3->isEnabled() && !m_check2->isEnabled());
    QVERIFY(locked(m_text7) && locked(m_text8));

    // Tab to the prefix, then Enter through the name row to the write button.
    QTest::keyClick(m_command3, Qt::Key_Tab);
    QVERIFY(m_text5->hasFocus());
    QTest::keyClicks(m_text5, QStringLiteral("ds"));
    pressEnter(m_text5);
    QVERIFY(m_text1->hasFocus());
    QTest::keyClick(m_text1, Qt::Key_Backspace);
    QTest::keyClicks(m_text1, QStringLiteral("2"));
    pressEnter(m_text1);
    QVERIFY(m_text6->hasFocus());
    QTest::keyClicks(m_text6, QStringLiteral("ty"));
    pressEnter(m_text6);
    QVERIFY(m_text3->hasFocus());
    pressEnter(m_text3);
    QVERIFY(m_text2->hasFocus());
    QTest::keyClick(m_text2, Qt::Key_Backspace);
    QTest::keyClicks(m_text2, QStringLiteral("9"));
    pressEnter(m_text2);
    QVERIFY(m_command1->hasFocus());
    QVERIFY(m_h->messages.shown.isEmpty());
    pressEnter(m_command1);

    QCOMPARE(m_h->messages.shown.size(), 1);
    QCOMPARE(m_h->messages.shown[0].title, QStringLiteral("Кловикс"));
    QCOMPARE(m_h->messages.shown[0].text, kSuccess + sourceFolder() + u'/');
    QCOMPARE(m_h->messages.shown[0].parent, &m_h->window);
    QStringList expected = {QStringLiteral("ds.htm")};
    for (int n = 2; n <= 10; ++n)
        expected.append(QStringLiteral("ds%1ty.htm").arg(n));
    expected.sort();
    QCOMPARE(filesBelow(sourceFolder()), expected);
    QCOMPARE(TestFiles::read(sourceFolder() + QStringLiteral("/ds10ty.htm")),
             QByteArray("<html>page</html>"));
}

void TestForm1Write::runsByMode_data()
{
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<bool>("keepName");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("numbered") << false << false << false << QStringList {"song7.txt", "song8.txt"};
    QTest::newRow("numbered folders")
        << false << true << false << QStringList {"song7/song7.txt", "song8/song8.txt"};
    // Keep-name ignores the start box and numbers from 1.
    QTest::newRow("keep name") << false << true << true
                               << QStringList {"song1/song.txt", "song2/song.txt"};
    // The unfinished last line is no name yet.
    QTest::newRow("list") << true << false << false << QStringList {"a.txt", "b.txt"};
    QTest::newRow("list folders") << true << true << false << QStringList {"a/a.txt", "b/b.txt"};
}

void TestForm1Write::runsByMode()
{
    QFETCH(bool, list);
    QFETCH(bool, folders);
    QFETCH(bool, keepName);
    QFETCH(QStringList, expected);

    const QString output = m_h->root.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    chooseSource(makeSource(QStringLiteral("src/song.txt"), "la la"));
    m_h->folderBrowser.answers.enqueue(output);
    QTest::mouseClick(m_command3, Qt::LeftButton);
    typeInto(m_text1, QStringLiteral("7"));
    typeInto(m_text2, QStringLiteral("2"));

    if (folders)
        clickCheck(m_check1);
    if (keepName)
        clickCheck(m_check2);
    if (list) {
        clickCheck(m_check3);
        QVERIFY(m_text4->hasFocus());
        typeList({"a.txt", "<Enter>", "b", "<Enter>", "c"});
    }
    QTest::mouseClick(m_command1, Qt::LeftButton);

    QCOMPARE(filesBelow(output), expected);
    for (const QString &copy : expected)
        QCOMPARE(TestFiles::read(output + u'/' + copy), QByteArray("la la"));
    QCOMPARE(m_h->messages.shown.size(), 1);
    // The unended last line of the list is named as skipped.
    const QString skipped = list
        ? QStringLiteral("\nПоследняя строка «c» пропущена: она не завершена нажатием Enter")
        : QString();
    QCOMPARE(m_h->messages.shown[0].text, kSuccess + output + skipped);
    QCOMPARE(TestFiles::read(sourceFolder() + QStringLiteral("/song.txt")), QByteArray("la la"));
}

void TestForm1Write::fileWithoutExtension()
{
    chooseSource(makeSource(QStringLiteral("src/README")));
    QCOMPARE(m_text5->text(), QStringLiteral("README"));
    QCOMPARE(m_text3->text(), QString());
    QCOMPARE(m_text8->text(), QStringLiteral("README"));
    typeInto(m_text2, QStringLiteral("2"));
    QTest::mouseClick(m_command1, Qt::LeftButton);
    QCOMPARE(filesBelow(sourceFolder()), (QStringList {"README", "README1", "README2"}));
}

QTEST_MAIN(TestForm1Write)
#include "tst_form1_write.moc"
