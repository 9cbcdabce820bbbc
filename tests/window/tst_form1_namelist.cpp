// The list of copy names: typing it, clearing it, and saving and loading list files.
#include "tests/support/Form1Harness.h"

#include <QFileInfo>

// Every slot runs on a fresh window: QtTest calls init() before each test function and cleanup()
// after it, so no state carries over from one test to the next.
class TestForm1NameList : public QObject, public Form1Harness
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void nameListEnter_data();
    void nameListEnter();
    void nameListEnterReadOnly();
    void clearNameList();
    void saveNameList_data();
    void saveNameList();
    void loadNameList_data();
    void loadNameList();
    void listFileCancel();
    void listFileErrors();
    void listFileMessagesSetPathApart_data();
    void listFileMessagesSetPathApart();
};

// Each row gives the keystrokes that typeList replays in the list box, then the exact box text
// expected afterwards; the source is pic.jpg, so a completed line gets ".jpg" when it has no
// extension of its own.
void TestForm1NameList::nameListEnter_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("completed") << QStringList {"photo", "<Enter>"}
                               << QStringLiteral("\nphoto.jpg\n");
    QTest::newRow("has an extension")
        << QStringList {"photo.png", "<Enter>"} << QStringLiteral("\nphoto.png\n");
    // Enter on an empty last line still completes it, so "\n" becomes "\n.jpg\n".
    QTest::newRow("empty last line") << QStringList {"<Enter>"} << QStringLiteral("\n.jpg\n");
    // Up moves the caret onto the "a.jpg" line, but Enter completes the last line "b" and breaks
    // at the end, so the result is the same as typing straight through.
    QTest::newRow("caret in the middle") << QStringList {"a", "<Enter>", "b", "<Up>", "<Enter>"}
                                         << QStringLiteral("\na.jpg\nb.jpg\n");
    // The line break goes to the end; the selection is not replaced.
    QTest::newRow("all selected") << QStringList {"a", "<Enter>", "b", "<SelectAll>", "<Enter>"}
                                  << QStringLiteral("\na.jpg\nb.jpg\n");
    // After <Clear> the box is empty, so "photo" is the first line, and Enter there adds a break
    // without completing it: "photo\n".
    QTest::newRow("no line break before")
        << QStringList {"<Clear>", "photo", "<Enter>"} << QStringLiteral("photo\n");
    // The first line is left bare even when it is ended with Shift+Enter; only "b", on a later
    // line, is completed.
    QTest::newRow("first line, then shift enter")
        << QStringList {"<Clear>", "a", "<Shift+Enter>", "b", "<Enter>"}
        << QStringLiteral("a\nb.jpg\n");
    // On a later line Shift+Enter completes the line just as Enter does: "x" becomes "x.jpg"
    // before "y" is typed.
    QTest::newRow("shift enter") << QStringList {"x", "<Shift+Enter>", "y", "<Enter>"}
                                 << QStringLiteral("\nx.jpg\ny.jpg\n");
    QTest::newRow("cyrillic") << QStringList {"фото", "<Enter>"} << QStringLiteral("\nфото.jpg\n");
}

// The box must keep focus with the caret at its end. Switching list mode off stores the text in
// savedNameList with CRLF breaks, for example "\nphoto.jpg\n" becomes "\r\nphoto.jpg\r\n".
void TestForm1NameList::nameListEnter()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);

    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_nameListCheck);
    QVERIFY(m_nameListBox->hasFocus());
    typeList(steps);
    QCOMPARE(m_nameListBox->toPlainText(), expected);
    QCOMPARE(m_nameListBox->textCursor().position(), expected.size());
    QVERIFY(m_nameListBox->hasFocus());

    clickCheck(m_nameListCheck);
    QCOMPARE(m_h->window.state().savedNameList, QString(expected).replace(u'\n', "\r\n"));
}

// Without list mode the box is read-only, yet Enter still changes what it shows to "\n.jpg" (with
// no trailing break) while savedNameList stays "\r\n". Switching list mode on then shows the saved
// list "\n", not the edited text.
void TestForm1NameList::nameListEnterReadOnly()
{
    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    m_nameListBox->setFocus();
    pressEnter(m_nameListBox);
    QCOMPARE(m_nameListBox->toPlainText(), QStringLiteral("\n.jpg"));
    QVERIFY(m_nameListBox->hasFocus());
    QCOMPARE(m_h->window.state().savedNameList, QStringLiteral("\r\n"));

    clickCheck(m_nameListCheck);
    QCOMPARE(m_nameListBox->toPlainText(), QStringLiteral("\n"));
}

// Clear resets the box to a single line break, puts the caret after it (position 1), sets
// savedNameList to "\r\n" and leaves focus in the box; once list mode is off the Clear button is
// disabled.
void TestForm1NameList::clearNameList()
{
    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_nameListCheck);
    typeList({"a", "<Enter>", "b"});
    QTest::mouseClick(m_clearListButton, Qt::LeftButton);
    QCOMPARE(m_nameListBox->toPlainText(), QStringLiteral("\n"));
    QCOMPARE(m_h->window.state().savedNameList, QStringLiteral("\r\n"));
    QVERIFY(m_nameListBox->hasFocus());
    QCOMPARE(m_nameListBox->textCursor().position(), 1);

    clickCheck(m_nameListCheck);
    QVERIFY(!m_clearListButton->isEnabled());
}

// Columns: the keystrokes, the name the scripted save dialog answers, the file actually written
// and its exact bytes. Each box line is written followed by CRLF, so "\na.txt\n" (lines "",
// "a.txt", "") becomes "\r\na.txt\r\n\r\n". An empty box is one empty line, which gives "\r\n".
void TestForm1NameList::saveNameList_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("one name") << QStringList {"a.txt", "<Enter>"} << "names"
                              << "names.lst" << QByteArray("\r\na.txt\r\n\r\n");
    QTest::newRow("unfinished line") << QStringList {"a.txt", "<Enter>", "b"} << "names"
                                     << "names.lst" << QByteArray("\r\na.txt\r\nb\r\n");
    QTest::newRow("empty box") << QStringList {"<Clear>"} << "empty"
                               << "empty.lst" << QByteArray("\r\n");
    // ".lst" is appended even when the chosen name already ends in it, so "x.lst" is written as
    // "x.lst.lst" and the existing x.lst is left as it was.
    QTest::newRow(".lst chosen") << QStringList {"a.txt", "<Enter>"} << "x.lst"
                                 << "x.lst.lst" << QByteArray("\r\na.txt\r\n\r\n");
    // The Cyrillic row checks a non-ASCII name, both in the file's name and in its bytes.
    QTest::newRow("cyrillic") << QStringList {"я.txt", "<Enter>"} << "список"
                              << "список.lst" << QByteArray("\r\n\xd1\x8f.txt\r\n\r\n");
}

// The dialog request must be a save with no preset name, starting in the app folder, offering one
// .lst filter. Writing the file must leave the box unchanged and show no message.
void TestForm1NameList::saveNameList()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, bytes);

    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_nameListCheck);
    typeList(steps);
    const QString lists = m_h->root.filePath(QStringLiteral("lists"));
    // x.lst is created with "old" beforehand so that the ".lst chosen" row can prove it is not
    // overwritten.
    QVERIFY(writeAll(lists + QStringLiteral("/x.lst"), "old"));
    const QString shownBefore = m_nameListBox->toPlainText();

    m_h->backend.answers.enqueue(lists + u'/' + chosen);
    QTest::mouseClick(m_saveListButton, Qt::LeftButton);

    const ScriptedDialogBackend::Call &call = m_h->backend.calls.last();
    QVERIFY(call.save);
    QCOMPARE(call.request.fileName, QString());
    QCOMPARE(call.request.initialFolder, m_h->appFolder);
    QCOMPARE(call.request.nameFilters,
             QStringList {QStringLiteral("Список имён файлов-копий ( *.lst ) (*.lst)")});
    QCOMPARE(TestFiles::read(lists + u'/' + written), bytes);
    QCOMPARE(TestFiles::read(lists + QStringLiteral("/x.lst")), QByteArray("old"));
    QCOMPARE(m_nameListBox->toPlainText(), shownBefore);
    QVERIFY(m_h->messages.shown.isEmpty());
}

// A loaded file is shown after a leading line break. One trailing CRLF is dropped ("a.txt\r\n"
// gives "\na.txt"), but a second one remains as an empty last line. Lone CRs count as breaks. A
// saved list such as "\r\na.txt\r\n\r\n" comes back with one more leading break than it had:
// "\n\na.txt\n".
void TestForm1NameList::loadNameList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("one line") << QByteArray("a.txt") << QStringLiteral("\na.txt");
    QTest::newRow("one line with break") << QByteArray("a.txt\r\n") << QStringLiteral("\na.txt");
    QTest::newRow("empty line after") << QByteArray("a.txt\r\n\r\n") << QStringLiteral("\na.txt\n");
    QTest::newRow("lone CRs") << QByteArray("a\rb\r") << QStringLiteral("\na\nb");
    QTest::newRow("a saved list") << QByteArray("\r\na.txt\r\n\r\n")
                                  << QStringLiteral("\n\na.txt\n");
    // The windows-1251 row expects the file's bytes to be read in that code page.
    QTest::newRow("windows-1251") << QByteArray("\xe8\xec\xff.txt\r\n")
                                  << QStringLiteral("\nимя.txt");
}

// The loaded file replaces the typed "old" line. savedNameList is updated at once, with CRLF
// breaks, without list mode being switched off.
void TestForm1NameList::loadNameList()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);

    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_nameListCheck);
    typeList({"old", "<Enter>"});
    const QString listFile = m_h->root.filePath(QStringLiteral("lists/names.lst"));
    QVERIFY(writeAll(listFile, bytes));
    m_h->backend.answers.enqueue(listFile);
    QTest::mouseClick(m_openListButton, Qt::LeftButton);

    const ScriptedDialogBackend::Call &call = m_h->backend.calls.last();
    QVERIFY(!call.save);
    QCOMPARE(call.request.fileName, QString());
    QCOMPARE(call.request.initialFolder, m_h->appFolder);
    QCOMPARE(call.request.nameFilters,
             QStringList {QStringLiteral("Список имён файлов-копий ( *.lst ) (*.lst)")});
    QCOMPARE(m_nameListBox->toPlainText(), shown);
    QCOMPARE(m_h->window.state().savedNameList, QString(shown).replace(u'\n', "\r\n"));
    QVERIFY(m_h->messages.shown.isEmpty());
}

// Nothing is queued for the backend, so both list dialogs are cancelled. The three calls are the
// source choice plus the open and the save, and the list, the saved text and the app folder all
// stay as they were.
void TestForm1NameList::listFileCancel()
{
    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_nameListCheck);
    typeList({"a", "<Enter>"});
    QTest::mouseClick(m_openListButton, Qt::LeftButton);
    QTest::mouseClick(m_saveListButton, Qt::LeftButton);
    QCOMPARE(m_h->backend.calls.size(), 3);
    QCOMPARE(m_nameListBox->toPlainText(), QStringLiteral("\na.jpg\n"));
    QCOMPARE(m_h->window.state().savedNameList, QStringLiteral("\r\n"));
    QVERIFY(filesBelow(m_h->appFolder).isEmpty());
    QVERIFY(m_h->messages.shown.isEmpty());
}

// Opening a file in a folder that does not exist shows one message, titled "Кловикс", that
// contains the path. Saving into that folder reports the path with ".lst" appended and does not
// create the folder; the box keeps its text in both cases.
void TestForm1NameList::listFileErrors()
{
    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_nameListCheck);
    typeList({"a", "<Enter>"});

    const QString missing = m_h->root.filePath(QStringLiteral("nowhere/names.lst"));
    m_h->backend.answers.enqueue(missing);
    QTest::mouseClick(m_openListButton, Qt::LeftButton);
    QCOMPARE(m_h->messages.shown.size(), 1);
    QCOMPARE(m_h->messages.shown[0].title, QStringLiteral("Кловикс"));
    QVERIFY2(m_h->messages.shown[0].text.contains(missing),
             qPrintable(m_h->messages.shown[0].text));
    QCOMPARE(m_nameListBox->toPlainText(), QStringLiteral("\na.jpg\n"));
    QCOMPARE(m_h->window.state().savedNameList, QStringLiteral("\r\n"));

    const QString unwritable = m_h->root.filePath(QStringLiteral("nowhere/names"));
    m_h->backend.answers.enqueue(unwritable);
    QTest::mouseClick(m_saveListButton, Qt::LeftButton);
    QCOMPARE(m_h->messages.shown.size(), 2);
    QVERIFY2(m_h->messages.shown[1].text.contains(unwritable + QStringLiteral(".lst")),
             qPrintable(m_h->messages.shown[1].text));
    QVERIFY(!QFileInfo::exists(m_h->root.filePath(QStringLiteral("nowhere"))));
    QCOMPARE(m_nameListBox->toPlainText(), QStringLiteral("\na.jpg\n"));
}

// A list file's path in a message is set apart from the words around it: a right-to-left
// override in a folder's or the file's name shows as U+FFFD and turns nothing after it.
void TestForm1NameList::listFileMessagesSetPathApart_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("relative"); // below the test's folder, in a folder never made
    QTest::addColumn<QString>("lead"); // the message's first line up to the path

    QTest::newRow("open, in the file's name")
        << false << QStringLiteral("nowhere/names\u202Etsl.exe")
        << QStringLiteral("Не удалось прочитать файл-список ");
    QTest::newRow("open, in a folder's name")
        << false << QStringLiteral("no\u202Ewhere/names.lst")
        << QStringLiteral("Не удалось прочитать файл-список ");
    QTest::newRow("save, in the file's name") << true << QStringLiteral("nowhere/names\u202Etsl")
                                              << QStringLiteral("Не удалось записать файл-список ");
    // A line break in a path is replaced by U+FFFD too, so the message keeps exactly one line
    // break, the one between the path and the reason.
    QTest::newRow("save, a line break in a folder's name")
        << true << QStringLiteral("no\nwhere/names")
        << QStringLiteral("Не удалось записать файл-список ");
}

// The expected path is the chosen one, plus ".lst" when saving, with each right-to-left override
// and each line break replaced by U+FFFD. The message must start with the lead, then that path
// between U+2068 (first strong isolate) and U+2069 (pop directional isolate), then a line break.
void TestForm1NameList::listFileMessagesSetPathApart()
{
    QFETCH(bool, save);
    QFETCH(QString, relative);
    QFETCH(QString, lead);

    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_nameListCheck);
    typeList({"a", "<Enter>"});
    const QString chosen = m_h->root.filePath(relative);
    m_h->backend.answers.enqueue(chosen);
    QTest::mouseClick(save ? m_saveListButton : m_openListButton, Qt::LeftButton);

    QCOMPARE(m_h->messages.shown.size(), 1);
    QString shown = chosen + (save ? QStringLiteral(".lst") : QString());
    shown.replace(QChar(0x202E), QChar::ReplacementCharacter);
    shown.replace(u'\n', QChar::ReplacementCharacter);
    const QString text = m_h->messages.shown[0].text;
    QVERIFY2(text.startsWith(lead + QChar(0x2068) + shown + QChar(0x2069) + u'\n'),
             qPrintable(text));
    QCOMPARE(text.count(u'\n'), 1); // the path's line, then the reason's
}

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestForm1NameList)
#include "tst_form1_namelist.moc"
