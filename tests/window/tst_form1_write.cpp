// Copies written by the write button, in each mode, to real files.
#include "tests/support/Form1Harness.h"

#include "engine/GroupedNumber.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWindow>

// Each test slot gets a fresh window: Qt Test runs init() before every test function and every
// data row, and cleanup() after it, so no state carries from one row to the next.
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
    void closeDuringRun();
};

// Choosing a source fills the name row from it: the base name becomes the prefix, the extension
// loses its dot, and the output folder is the source's own folder with a trailing slash.
void TestForm1Write::numberedRunFromTheKeyboard()
{
    const QString source = makeSource(QStringLiteral("src/ds.htm"), "<html>page</html>");
    chooseSource(source);
    QCOMPARE(QApplication::focusWidget(), m_outputFolderButton);
    QCOMPARE(m_prefixBox->text(), QStringLiteral("ds"));
    QCOMPARE(m_extensionBox->text(), QStringLiteral("htm"));
    QCOMPARE(m_outputFolderBox->text(), sourceFolder() + u'/');
    QCOMPARE(m_sourceNameBox->text(), QStringLiteral("ds.htm"));
    QCOMPARE(m_startBox->text(), QStringLiteral("1"));
    QCOMPARE(m_countBox->text(), QStringLiteral("5"));
    for (QLineEdit *text : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
    QVERIFY(m_writeButton->isEnabled() && m_outputFolderButton->isEnabled());
    QVERIFY(m_ownFolderCheck->isEnabled() && m_nameListCheck->isEnabled() &&
            !m_keepNameCheck->isEnabled());
    QVERIFY(locked(m_outputFolderBox) && locked(m_sourceNameBox));

    // Tab to the prefix, then Enter through the name row to the write button.
    QTest::keyClick(m_outputFolderButton, Qt::Key_Tab);
    QVERIFY(m_prefixBox->hasFocus());
    // A line edit reached by Tab selects all its text, so typing "ds" replaces the prefix instead
    // of making it "dsds".
    QTest::keyClicks(m_prefixBox, QStringLiteral("ds"));
    pressEnter(m_prefixBox);
    QVERIFY(m_startBox->hasFocus());
    // Backspace removes the one-digit default before the new value is typed; the count box below
    // is handled the same way.
    QTest::keyClick(m_startBox, Qt::Key_Backspace);
    QTest::keyClicks(m_startBox, QStringLiteral("2"));
    pressEnter(m_startBox);
    QVERIFY(m_suffixBox->hasFocus());
    QTest::keyClicks(m_suffixBox, QStringLiteral("ty"));
    pressEnter(m_suffixBox);
    QVERIFY(m_extensionBox->hasFocus());
    pressEnter(m_extensionBox);
    QVERIFY(m_countBox->hasFocus());
    QTest::keyClick(m_countBox, Qt::Key_Backspace);
    QTest::keyClicks(m_countBox, QStringLiteral("9"));
    pressEnter(m_countBox);
    QVERIFY(m_writeButton->hasFocus());
    QVERIFY(m_h->messages.shown.isEmpty());
    pressEnter(m_writeButton);

    QCOMPARE(m_h->messages.shown.size(), 1);
    QCOMPARE(m_h->messages.shown[0].title, QStringLiteral("Кловикс"));
    QCOMPARE(m_h->messages.shown[0].text,
             kSuccess + QChar(0x2068) + sourceFolder() + u'/' + QChar(0x2069));
    QCOMPARE(m_h->messages.shown[0].parent, &m_h->window);
    QStringList expected = {QStringLiteral("ds.htm")};
    // Start 2 and count 9 give numbers 2 through 10, so nine copies plus the source make ten
    // files.
    for (int n = 2; n <= 10; ++n)
        expected.append(QStringLiteral("ds%1ty.htm").arg(n));
    // QStringList sorts by text, not by number, so "ds10ty.htm" comes before "ds2ty.htm".
    expected.sort();
    QCOMPARE(filesBelow(sourceFolder()), expected);
    // The last copy, at the two-digit number, holds the source's bytes unchanged.
    QCOMPARE(TestFiles::read(sourceFolder() + QStringLiteral("/ds10ty.htm")),
             QByteArray("<html>page</html>"));
}

// Every row runs with start 7 and count 2, which runsByMode types in; the flags pick the mode.
void TestForm1Write::runsByMode_data()
{
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<bool>("keepName");
    QTest::addColumn<QStringList>("expected");

    // Numbered copies use the source's base name with the number, from the start box: 7 and 8.
    QTest::newRow("numbered") << false << false << false << QStringList {"song7.txt", "song8.txt"};
    QTest::newRow("numbered folders")
        << false << true << false << QStringList {"song7/song7.txt", "song8/song8.txt"};
    // Keep-name ignores the start box and numbers from 1.
    QTest::newRow("keep name") << false << true << true
                               << QStringList {"song1/song.txt", "song2/song.txt"};
    // The unfinished last line is no name yet.
    QTest::newRow("list") << true << false << false << QStringList {"a.txt", "b.txt"};
    // Each listed name gets a folder named without the extension: "a.txt" gives folder "a", and
    // "b" also takes the source's ".txt".
    QTest::newRow("list folders") << true << true << false << QStringList {"a/a.txt", "b/b.txt"};
}

void TestForm1Write::runsByMode()
{
    QFETCH(bool, list);
    QFETCH(bool, folders);
    QFETCH(bool, keepName);
    QFETCH(QStringList, expected);

    // The folder must exist beforehand, because the fake folder browser only hands back the path
    // it was given.
    const QString output = m_h->root.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    chooseSource(makeSource(QStringLiteral("src/song.txt"), "la la"));
    // The answer is queued before the click, so the browser has it ready when the button opens it.
    m_h->folderBrowser.answers.enqueue(output);
    QTest::mouseClick(m_outputFolderButton, Qt::LeftButton);
    typeInto(m_startBox, QStringLiteral("7"));
    typeInto(m_countBox, QStringLiteral("2"));

    // Own-folder is ticked before keep-name: right after a source is chosen, keep-name is off (see
    // the first test), and every row that sets keepName also sets folders.
    if (folders)
        clickCheck(m_ownFolderCheck);
    if (keepName)
        clickCheck(m_keepNameCheck);
    if (list) {
        clickCheck(m_nameListCheck);
        // Ticking the list moves focus into the list box, so typeList types there.
        QVERIFY(m_nameListBox->hasFocus());
        typeList({"a.txt", "<Enter>", "b", "<Enter>", "c"});
    }
    QTest::mouseClick(m_writeButton, Qt::LeftButton);

    QCOMPARE(filesBelow(output), expected);
    for (const QString &copy : expected)
        QCOMPARE(TestFiles::read(output + u'/' + copy), QByteArray("la la"));
    QCOMPARE(m_h->messages.shown.size(), 1);
    // The unended last line of the list is named as skipped.
    const QString skipped = list
        ? QStringLiteral(
              "\nПоследняя строка «\u2068c\u2069» пропущена: она не завершена нажатием Enter")
        : QString();
    QCOMPARE(m_h->messages.shown[0].text,
             kSuccess + QChar(0x2068) + output + QChar(0x2069) + skipped);
    // The run reads the source and leaves it as it was.
    QCOMPARE(TestFiles::read(sourceFolder() + QStringLiteral("/song.txt")), QByteArray("la la"));
}

// With no extension, the copies get no dot: the default start 1 and count 2 give README1 and
// README2.
void TestForm1Write::fileWithoutExtension()
{
    chooseSource(makeSource(QStringLiteral("src/README")));
    QCOMPARE(m_prefixBox->text(), QStringLiteral("README"));
    QCOMPARE(m_extensionBox->text(), QString());
    QCOMPARE(m_sourceNameBox->text(), QStringLiteral("README"));
    typeInto(m_countBox, QStringLiteral("2"));
    QTest::mouseClick(m_writeButton, Qt::LeftButton);
    QCOMPARE(filesBelow(sourceFolder()), (QStringList {"README", "README1", "README2"}));
}

// Closing the window during a run stops it as "Отмена" does; the closing message says what was
// written, and then the window closes, which ends the program.
void TestForm1Write::closeDuringRun()
{
    const QString output = m_h->root.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    chooseSource(makeSource(QStringLiteral("src/song.txt"), "la la"));
    m_h->folderBrowser.answers.enqueue(output);
    QTest::mouseClick(m_outputFolderButton, Qt::LeftButton);
    // The count is large so that the run is still going when the close arrives.
    typeInto(m_countBox, QStringLiteral("99999"));

    // The close box, as the window system delivers it, once the run has made its first copy.
    QTimer closer;
    // The timer polls every millisecond until the first copy appears, then closes through the
    // QWindow, as the window system does. The window is the connection's context, so the slot
    // stops being called once the window is gone.
    connect(&closer, &QTimer::timeout, &m_h->window, [&] {
        if (QDir(output).isEmpty())
            return;
        closer.stop();
        m_h->window.windowHandle()->close();
    });
    closer.start(1);
    // The click is queued, so it runs only once exec() below has started the event loop; the run
    // and the close both happen inside that loop.
    QTimer::singleShot(0, m_writeButton,
                       [this] { QTest::mouseClick(m_writeButton, Qt::LeftButton); });
    // Returns once the last window has closed and the program ends, or, should it not, after a
    // minute.
    QTimer stuck;
    stuck.setSingleShot(true);
    // quit() also makes exec() return 0, so the check on exec() alone would not catch a hang. The
    // still-active timer checked below shows the loop ended because the window closed.
    connect(&stuck, &QTimer::timeout, qApp, &QCoreApplication::quit);
    stuck.start(60'000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(stuck.isActive());

    QVERIFY(!closer.isActive());
    const qint64 made = filesBelow(output).size();
    // A count strictly between 0 and 99,999 shows that the run stopped partway and did not finish.
    QVERIFY(made > 0 && made < 99999);
    QCOMPARE(m_h->messages.shown.size(), 1);
    QCOMPARE(m_h->messages.shown[0].text,
             QStringLiteral("Запись остановлена. Записано %1 из %2 копий в \u2068%3\u2069")
                 .arg(groupedNumber(made), groupedNumber(99999), output));
    // After the closing message, the window is hidden.
    QVERIFY(!m_h->window.isVisible());
}

QTEST_MAIN(TestForm1Write)
#include "tst_form1_write.moc"
