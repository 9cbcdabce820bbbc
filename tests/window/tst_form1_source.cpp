// Choosing the source file and the output folder: cancelled, repeated, in each mode, and when
// the dialog breaks down.
#include "tests/support/Form1Harness.h"

#include <QApplication>

// Same fixture as the other window tests: each slot gets a new window from setUpWindow() and loses
// it in tearDownWindow().
class TestForm1Source : public QObject, public Form1Harness
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void sourceCancelAtStart();
    void sourceChosenAgain();
    void sourceInListMode();
    void sourceInKeepNameMode();
    void sourceAfterCancelledListDialog_data();
    void sourceAfterCancelledListDialog();
    void sourceAfterLoadedListFile();
    void sourceFailure_data();
    void sourceFailure();
    void folderBrowser();
};

// With nothing queued, the first source dialog is cancelled. There must be exactly one call, an
// open with no preset name starting in the app folder, and everything that needs a source stays
// locked or disabled.
void TestForm1Source::sourceCancelAtStart()
{
    QTest::mouseClick(m_sourceButton, Qt::LeftButton);
    QCOMPARE(m_h->backend.calls.size(), 1);
    const ScriptedDialogBackend::Call &call = m_h->backend.calls[0];
    QVERIFY(!call.save);
    QCOMPARE(call.request.fileName, QString());
    QCOMPARE(call.request.initialFolder, m_h->appFolder);
    // The filter text alternates label and patterns separated by "|"; nameFiltersFromFilterText
    // turns each pair into Qt's "label (patterns)" form.
    const QString offered = QStringLiteral(
        "Все файлы ( *.* )|*.*"
        "|Графические файлы|*.bmp;*.gif;*.jpg;*.pcx;*.pix;*.psd;*.pdd;*.eps;*.flm;*.jpeg;*.jpe;"
        "*.pdf;*.pdp;*.ai*;*.pcd;*.pxr;*.png;*.sct;*.tga;*.vda;*.icb;*.vst;*.tif;*.tiff;*.wbmp;"
        "*.wbm;*.raw;*.pct;*.pict"
        "|Интернет-страницы|*.htm;*.html;*.asp;*.php"
        "|Архивные файлы|*.r*;*.arj;*.zip;*.cab;*.lzh;*.ace;*.tar;*.gzip;*.uue;*.bz2;*.jar"
        "|Документы|*.doc"
        "|Тексты|*.txt"
        "|Аудиофайлы|*.mid;*.kar;*.mp*;*.voc;*.wav;*.cda;*.it;*.xm;*.s3m;*.stm;*.mod;*.dsm;*.far;"
        "*.ult;*.mtm;*.669;*.as;*.wma;*.mjf;*.m3u;*.pls");
    // The string's length is checked as well as its contents.
    QCOMPARE(offered.size(), 504);
    QCOMPARE(call.request.nameFilters, nameFiltersFromFilterText(offered));
    // The "*.*" pattern becomes "*" in the converted filter.
    QCOMPARE(call.request.nameFilters[0], QStringLiteral("Все файлы ( *.* ) (*)"));

    QVERIFY(m_outputFolderBox->text().isEmpty() && m_sourceNameBox->text().isEmpty());
    for (QLineEdit *text : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox})
        QVERIFY(locked(text));
    QVERIFY(!m_writeButton->isEnabled() && !m_outputFolderButton->isEnabled());
    QVERIFY(!m_ownFolderCheck->isEnabled() && !m_nameListCheck->isEnabled());
    QVERIFY(m_h->messages.shown.isEmpty());
}

// After choosing an output folder and editing the prefix and count, a cancelled second source
// choice reuses the old source path. It resets the output folder to the source folder plus '/',
// the prefix to "ds" (the base name of ds.htm) and the count to "5", and moves focus to the output
// folder button.
void TestForm1Source::sourceChosenAgain()
{
    const QString source = makeSource(QStringLiteral("src/ds.htm"));
    chooseSource(source);
    const QString output = m_h->root.filePath(QStringLiteral("out"));
    m_h->folderBrowser.answers.enqueue(output);
    QTest::mouseClick(m_outputFolderButton, Qt::LeftButton);
    QCOMPARE(m_outputFolderBox->text(), output);
    typeInto(m_prefixBox, QStringLiteral("zz"));
    typeInto(m_countBox, QStringLiteral("12"));

    // Cancelled: the service still holds the source's name, and the choice is made again.
    QTest::mouseClick(m_sourceButton, Qt::LeftButton);
    QCOMPARE(m_h->backend.calls.last().request.fileName, source);
    QCOMPARE(m_outputFolderBox->text(), sourceFolder() + u'/');
    QCOMPARE(m_h->window.state().outputFolder, sourceFolder() + u'/');
    QCOMPARE(m_prefixBox->text(), QStringLiteral("ds"));
    QCOMPARE(m_countBox->text(), QStringLiteral("5"));
    QCOMPARE(QApplication::focusWidget(), m_outputFolderButton);
}

// A new source chosen in list mode updates the name box and the output folder, but the prefix and
// extension fill only when list mode is left. "minutes.march.doc" then splits at its last dot into
// "minutes.march" and "doc".
void TestForm1Source::sourceInListMode()
{
    chooseSource(makeSource(QStringLiteral("src/first.txt")));
    clickCheck(m_nameListCheck);
    chooseSource(makeSource(QStringLiteral("work/minutes.march.doc")));
    QCOMPARE(m_sourceNameBox->text(), QStringLiteral("minutes.march.doc"));
    QCOMPARE(m_outputFolderBox->text(), m_h->root.filePath(QStringLiteral("work")) + u'/');
    // The name boxes are unlocked but keep what list mode left in them.
    QVERIFY(m_prefixBox->text().isEmpty() && m_extensionBox->text().isEmpty());
    for (QLineEdit *text : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
    QVERIFY(m_nameListCheck->isChecked());

    clickCheck(m_nameListCheck);
    QCOMPARE(m_prefixBox->text(), QStringLiteral("minutes.march"));
    QCOMPARE(m_extensionBox->text(), QStringLiteral("doc"));
}

// In keep-name mode a new source refills the prefix and extension. The start and suffix boxes stay
// disabled but not read-only, with the Base colour; switching keep-name off brings back the start
// "3" and suffix "x" typed earlier.
void TestForm1Source::sourceInKeepNameMode()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_startBox, QStringLiteral("3"));
    typeInto(m_suffixBox, QStringLiteral("x"));
    clickCheck(m_ownFolderCheck);
    clickCheck(m_keepNameCheck);
    QVERIFY(m_keepNameCheck->isChecked());

    chooseSource(makeSource(QStringLiteral("src/other.txt")));
    // The prefix and extension boxes are unlocked and refilled; the start and suffix boxes get
    // the window colour (and the start box its remembered text) but stay disabled.
    QCOMPARE(m_prefixBox->text(), QStringLiteral("other"));
    QCOMPARE(m_extensionBox->text(), QStringLiteral("txt"));
    for (QLineEdit *text : {m_countBox, m_extensionBox, m_prefixBox})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
    for (QLineEdit *text : {m_startBox, m_suffixBox}) {
        QVERIFY2(!text->isEnabled() && !text->isReadOnly(), qPrintable(text->objectName()));
        QVERIFY2(hasColour(text, QPalette::Base), qPrintable(text->objectName()));
    }
    QCOMPARE(m_startBox->text(), QStringLiteral("3"));
    QVERIFY(m_suffixBox->text().isEmpty());
    QVERIFY(m_keepNameCheck->isChecked() && m_keepNameCheck->isEnabled());

    clickCheck(m_keepNameCheck);
    QCOMPARE(m_startBox->text(), QStringLiteral("3"));
    QCOMPARE(m_suffixBox->text(), QStringLiteral("x"));
    for (QLineEdit *text : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
}

void TestForm1Source::sourceAfterCancelledListDialog_data()
{
    QTest::addColumn<bool>("listMode"); // still on when the source dialog is cancelled

    QTest::newRow("list mode on") << true;
    QTest::newRow("list mode off") << false;
}

// A cancelled list-open dialog empties the service's name, so the following cancelled source
// dialog leaves no source at all. The output folder box still shows the old source folder, and all
// name boxes lock.
void TestForm1Source::sourceAfterCancelledListDialog()
{
    QFETCH(bool, listMode);

    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    clickCheck(m_nameListCheck);
    QTest::mouseClick(m_openListButton, Qt::LeftButton); // cancelled: the service's name is now ""
    if (!listMode)
        clickCheck(m_nameListCheck);
    QTest::mouseClick(m_sourceButton, Qt::LeftButton); // cancelled too

    QVERIFY(m_h->window.state().source.sourcePath.isEmpty());
    QVERIFY(m_sourceNameBox->text().isEmpty());
    QCOMPARE(m_outputFolderBox->text(), sourceFolder() + u'/');
    QVERIFY(!m_writeButton->isEnabled() && !m_outputFolderButton->isEnabled());
    QVERIFY(!m_ownFolderCheck->isEnabled() && !m_nameListCheck->isEnabled());
    for (QLineEdit *text : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox})
        QVERIFY2(locked(text), qPrintable(text->objectName()));
    // The focus and the start and count texts stay; the list and its buttons are not touched.
    QCOMPARE(QApplication::focusWidget(), m_sourceButton);
    QCOMPARE(m_nameListCheck->isChecked(), listMode);
    // In list mode the start and count boxes are empty; otherwise they keep their defaults "1" and
    // "5". The list box and its three buttons follow list mode unchanged.
    QCOMPARE(m_startBox->text(), listMode ? QString() : QStringLiteral("1"));
    QCOMPARE(m_countBox->text(), listMode ? QString() : QStringLiteral("5"));
    QCOMPARE(m_nameListBox->isReadOnly(), !listMode);
    for (QPushButton *button : {m_clearListButton, m_openListButton, m_saveListButton})
        QCOMPARE(button->isEnabled(), listMode);
}

// Opening names.lst leaves its path in the service, so a cancelled source dialog takes the list
// file as the source. Its folder "lists" becomes the output folder and "lst" becomes
// savedExtension.
void TestForm1Source::sourceAfterLoadedListFile()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    clickCheck(m_nameListCheck);
    const QString listFile = makeSource(QStringLiteral("lists/names.lst"), "a.txt\r\n");
    m_h->backend.answers.enqueue(listFile);
    QTest::mouseClick(m_openListButton, Qt::LeftButton);
    QTest::mouseClick(m_sourceButton, Qt::LeftButton); // cancelled

    // The service kept the list file's name, so the list file became the source.
    QCOMPARE(m_h->window.state().source.sourcePath, listFile);
    QCOMPARE(m_sourceNameBox->text(), QStringLiteral("names.lst"));
    QCOMPARE(m_outputFolderBox->text(), m_h->root.filePath(QStringLiteral("lists")) + u'/');
    QCOMPARE(m_h->window.state().savedExtension, QStringLiteral("lst"));
}

// Rows: failing at the first choice, after a source was chosen, and after a source with list mode
// on.
void TestForm1Source::sourceFailure_data()
{
    QTest::addColumn<bool>("chosenBefore"); // a source was chosen before the failing click
    QTest::addColumn<bool>("listMode");

    QTest::newRow("at start") << false << false;
    QTest::newRow("after a source") << true << false;
    QTest::newRow("after a source, list mode") << true << true;
}

// failNext makes the next dialog call fail. The message names the old source between directional
// isolates only when there was one, and every source part is cleared.
void TestForm1Source::sourceFailure()
{
    QFETCH(bool, chosenBefore);
    QFETCH(bool, listMode);

    const QString source = makeSource(QStringLiteral("src/ds.htm"));
    if (chosenBefore)
        chooseSource(source);
    if (listMode)
        clickCheck(m_nameListCheck);
    // A snapshot of the tree's entries by bytes, compared after Enter to prove nothing was
    // written.
    const QList<QByteArray> filesBefore = entriesByBytes(m_h->root.path());
    m_h->backend.failNext = true;
    QTest::mouseClick(m_sourceButton, Qt::LeftButton);

    QCOMPARE(m_h->messages.shown.size(), 1);
    QCOMPARE(m_h->messages.shown[0].title, QStringLiteral("Кловикс"));
    QCOMPARE(m_h->messages.shown[0].text,
             QStringLiteral("Неизвестная ошибка при открытии файла ") +
                 (chosenBefore ? QChar(0x2068) + source + QChar(0x2069) : QString()));
    const SourceParts &parts = m_h->window.state().source;
    for (const QString &part : {parts.sourcePath, parts.sourceFolder, parts.sourceBaseName,
                                parts.sourceExtension, parts.sourceFileName})
        QVERIFY(part.isEmpty());

    // The window no longer shows the old source nor offers anything that needs one.
    QVERIFY(m_sourceNameBox->text().isEmpty());
    QVERIFY(!m_writeButton->isEnabled() && !m_outputFolderButton->isEnabled());
    QVERIFY(!m_ownFolderCheck->isEnabled() && !m_nameListCheck->isEnabled());
    for (QLineEdit *text : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox})
        QVERIFY2(locked(text), qPrintable(text->objectName()));
    QCOMPARE(m_nameListCheck->isChecked(), listMode);
    // Enter from the count box cannot reach the write button either.
    m_countBox->setFocus();
    // Enter in the count box normally moves to the write button; with no source, focus stays in
    // the count box.
    pressEnter(m_countBox);
    QVERIFY(m_countBox->hasFocus());
    QCOMPARE(entriesByBytes(m_h->root.path()), filesBefore);

    // A later choice opens the window for work again.
    chooseSource(makeSource(QStringLiteral("work/next.txt")));
    QCOMPARE(m_sourceNameBox->text(), QStringLiteral("next.txt"));
    QVERIFY(m_writeButton->isEnabled() && m_outputFolderButton->isEnabled());
    QCOMPARE(m_h->window.state().source.sourceExtension, QStringLiteral("txt"));
}

// A cancelled browse is parented to the window, keeps the output folder as the source folder plus
// '/', and puts focus in the prefix box. A chosen folder is taken as given.
void TestForm1Source::folderBrowser()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    QTest::mouseClick(m_outputFolderButton, Qt::LeftButton); // cancelled
    QCOMPARE(m_h->folderBrowser.parents, QList<QWidget *> {&m_h->window});
    QCOMPARE(m_h->window.state().outputFolder, sourceFolder() + u'/');
    QCOMPARE(m_outputFolderBox->text(), sourceFolder() + u'/');
    QVERIFY(m_prefixBox->hasFocus());

    const QString chosen = m_h->root.filePath(QStringLiteral("elsewhere"));
    m_h->folderBrowser.answers.enqueue(chosen);
    QTest::mouseClick(m_outputFolderButton, Qt::LeftButton);
    QCOMPARE(m_h->window.state().outputFolder, chosen);
    QCOMPARE(m_outputFolderBox->text(), chosen);
    QVERIFY(m_prefixBox->hasFocus());

    // The same folder as the default comes back without its trailing separator.
    m_h->folderBrowser.answers.enqueue(sourceFolder());
    QTest::mouseClick(m_outputFolderButton, Qt::LeftButton);
    QCOMPARE(m_outputFolderBox->text(), sourceFolder());

    // Cancelling after a choice keeps the last chosen folder, here the source folder without its
    // separator.
    QTest::mouseClick(m_outputFolderButton, Qt::LeftButton); // cancelled after a choice
    QCOMPARE(m_h->window.state().outputFolder, sourceFolder());
}

QTEST_MAIN(TestForm1Source)
#include "tst_form1_source.moc"
