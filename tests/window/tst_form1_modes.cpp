// The switches between the numbered, list, own-folder and keep-name modes, and the checks of
// the start and count boxes.
#include "tests/support/Form1Harness.h"

#include <QWidget>

// Drives the main window through the harness to test how its modes hand controls back and forth.
// List mode (Check3) saves the five name boxes, then empties and locks them, and restores them on
// leaving. Own-folder (Check1) enables keep-name (Check2), and keep-name disables and empties the
// start and suffix boxes. The number tests type into the start box (Text1) or the count box
// (Text2), leave it with Tab, and check what the box is corrected to. They also check that the
// correction runs before a mode click but not when another window takes activation, and not for a
// read-only count box.
class TestForm1Modes : public QObject, public Form1Harness
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void listModeRoundTrip();
    void listModeWhileKeepName();
    void check1OffEndsKeepName();
    void check1InListMode();
    void numberChecks_data();
    void numberChecks();
    void numberChecksRunBeforeModeClick();
    void numberChecksSkipWindowSwitch();
    void countCheckSkipsReadOnlyBox_data();
    void countCheckSkipsReadOnlyBox();
};

void TestForm1Modes::listModeRoundTrip()
{
    // The .htm extension matters later, because typed list entries are completed with it.
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_prefixBox, QStringLiteral("p"));
    typeInto(m_startBox, QStringLiteral("7"));
    typeInto(m_suffixBox, QStringLiteral("s"));
    typeInto(m_extensionBox, QStringLiteral("e"));
    typeInto(m_countBox, QStringLiteral("3"));

    // Entering list mode saves the five boxes' texts, then empties and locks them.
    clickCheck(m_nameListCheck);
    QVERIFY(m_nameListCheck->isChecked());
    for (QLineEdit *text : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox}) {
        QVERIFY2(locked(text), qPrintable(text->objectName()));
        QVERIFY(text->text().isEmpty());
    }
    QVERIFY(!m_nameListBox->isReadOnly());
    QVERIFY(hasColour(m_nameListBox, QPalette::Base));
    QVERIFY(m_nameListBox->hasFocus());
    QCOMPARE(m_nameListBox->toPlainText(), QStringLiteral("\n"));
    // The cursor sits after the leading newline, ready for the first name on the second line.
    QCOMPARE(m_nameListBox->textCursor().position(), 1);
    QVERIFY(m_clearListButton->isEnabled() && m_openListButton->isEnabled() &&
            m_saveListButton->isEnabled());
    // Keep-name stays disabled because Check1 is off.
    QVERIFY(!m_keepNameCheck->isEnabled());
    typeList({"n1", "<Enter>"});

    clickCheck(m_nameListCheck);
    // Leaving list mode gives each box back the text saved on entry.
    QCOMPARE(m_prefixBox->text(), QStringLiteral("p"));
    QCOMPARE(m_startBox->text(), QStringLiteral("7"));
    QCOMPARE(m_suffixBox->text(), QStringLiteral("s"));
    QCOMPARE(m_extensionBox->text(), QStringLiteral("e"));
    QCOMPARE(m_countBox->text(), QStringLiteral("3"));
    for (QLineEdit *text : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
    QVERIFY(m_nameListBox->isReadOnly());
    QVERIFY(hasColour(m_nameListBox, QPalette::Button));
    // The list box is emptied on leaving, while its contents live on in savedNameList with CRLF
    // breaks.
    QCOMPARE(m_nameListBox->toPlainText(), QString());
    // Enter completed the name with the source's extension, not the extension box's text.
    QCOMPARE(m_h->window.state().savedNameList, QStringLiteral("\r\nn1.htm\r\n"));
    QVERIFY(!m_clearListButton->isEnabled() && !m_openListButton->isEnabled() &&
            !m_saveListButton->isEnabled());
    QVERIFY(!m_keepNameCheck->isEnabled()); // Check1 is off

    clickCheck(m_nameListCheck);
    // Entering again shows the saved list, with CRLF turned back into plain newlines.
    QCOMPARE(m_nameListBox->toPlainText(), QStringLiteral("\nn1.htm\n"));
}

void TestForm1Modes::listModeWhileKeepName()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_startBox, QStringLiteral("3"));
    typeInto(m_suffixBox, QStringLiteral("x"));
    // Ticking Check1 is what enables keep-name.
    clickCheck(m_ownFolderCheck);
    QVERIFY(m_keepNameCheck->isEnabled());
    QVERIFY(!m_keepNameCheck->isChecked());
    clickCheck(m_keepNameCheck);
    QVERIFY(m_keepNameCheck->isChecked());
    // Keep-name disables and empties the start and suffix boxes and gives them the Button colour.
    // Prefix and extension only become read-only and keep the Base colour, and the count box stays
    // editable.
    QVERIFY(!m_startBox->isEnabled() && !m_suffixBox->isEnabled());
    QVERIFY(m_startBox->text().isEmpty() && m_suffixBox->text().isEmpty());
    QVERIFY(hasColour(m_startBox, QPalette::Button) && hasColour(m_suffixBox, QPalette::Button));
    QVERIFY(m_prefixBox->isReadOnly() && m_extensionBox->isReadOnly());
    QVERIFY(hasColour(m_prefixBox, QPalette::Base)); // read-only, colour kept
    QVERIFY(editable(m_countBox));

    // List mode ends keep-name: Check2 is unticked and disabled, and start and suffix come back
    // enabled but locked, like the other list-mode boxes.
    clickCheck(m_nameListCheck);
    QVERIFY(!m_keepNameCheck->isChecked());
    QVERIFY(!m_keepNameCheck->isEnabled());
    QVERIFY(m_startBox->isEnabled() && m_suffixBox->isEnabled());
    QVERIFY(locked(m_startBox) && locked(m_suffixBox));
    // The saved start and suffix are still the values typed before keep-name emptied those boxes.
    QCOMPARE(m_h->window.state().savedStart, QStringLiteral("3"));
    QCOMPARE(m_h->window.state().savedSuffix, QStringLiteral("x"));

    // Check1 is still ticked, so leaving list mode enables keep-name again, but leaves it
    // unticked.
    clickCheck(m_nameListCheck);
    QVERIFY(m_keepNameCheck->isEnabled());
    QVERIFY(!m_keepNameCheck->isChecked());
    QCOMPARE(m_startBox->text(), QStringLiteral("3"));
    QCOMPARE(m_suffixBox->text(), QStringLiteral("x"));
    // The prefix was never typed; "ds" is the base name of the chosen source, src/ds.htm.
    QCOMPARE(m_prefixBox->text(), QStringLiteral("ds"));
    for (QLineEdit *text : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
}

void TestForm1Modes::check1OffEndsKeepName()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_startBox, QStringLiteral("4"));
    clickCheck(m_ownFolderCheck);
    clickCheck(m_keepNameCheck);
    QVERIFY(m_keepNameCheck->isChecked());

    // Unticking Check1 also unticks and disables keep-name and gives the start box back its "4".
    clickCheck(m_ownFolderCheck);
    QVERIFY(!m_ownFolderCheck->isChecked());
    QVERIFY(!m_keepNameCheck->isChecked());
    QVERIFY(!m_keepNameCheck->isEnabled());
    QCOMPARE(m_startBox->text(), QStringLiteral("4"));
    for (QLineEdit *text : {m_startBox, m_extensionBox, m_prefixBox, m_suffixBox})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
}

void TestForm1Modes::check1InListMode()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    clickCheck(m_nameListCheck);
    // In list mode Check1 can still be ticked, but keep-name stays off, and focus returns to the
    // list box after each click.
    clickCheck(m_ownFolderCheck);
    QVERIFY(m_ownFolderCheck->isChecked());
    QVERIFY(m_nameListBox->hasFocus());
    QVERIFY(!m_keepNameCheck->isEnabled());
    QVERIFY(!m_keepNameCheck->isChecked());
    clickCheck(m_ownFolderCheck);
    QVERIFY(!m_ownFolderCheck->isChecked());
    QVERIFY(m_nameListBox->hasFocus());
}

void TestForm1Modes::numberChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // Start box: only ASCII digits pass, so letters, a minus sign, a leading blank or an
    // Arabic-Indic digit all reset it to "1". An empty box stays empty, and "0" and "007" are kept
    // as typed.
    QTest::newRow("start 12a") << "Text1"
                               << "12a"
                               << "1";
    QTest::newRow("start a") << "Text1"
                             << "a"
                             << "1";
    QTest::newRow("start -3") << "Text1"
                              << "-3"
                              << "1";
    QTest::newRow("start blank") << "Text1"
                                 << " 4"
                                 << "1";
    QTest::newRow("start arabic-indic digit") << "Text1"
                                              << "\u0661"
                                              << "1";
    QTest::newRow("start empty") << "Text1"
                                 << ""
                                 << "";
    QTest::newRow("start 0") << "Text1"
                             << "0"
                             << "0";
    QTest::newRow("start 007") << "Text1"
                               << "007"
                               << "007";
    // Count box: empty text, "0" and text containing a non-digit all fall back to "5", while "00",
    // "12" and "99999" are kept as typed.
    QTest::newRow("count 0") << "Text2"
                             << "0"
                             << "5";
    QTest::newRow("count empty") << "Text2"
                                 << ""
                                 << "5";
    QTest::newRow("count 1x") << "Text2"
                              << "1x"
                              << "5";
    QTest::newRow("count blank 4") << "Text2"
                                   << " 4"
                                   << "5";
    QTest::newRow("count 00") << "Text2"
                              << "00"
                              << "00";
    QTest::newRow("count 12") << "Text2"
                              << "12"
                              << "12";
    QTest::newRow("count 99999") << "Text2"
                                 << "99999"
                                 << "99999";
}

void TestForm1Modes::numberChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    QLineEdit *target = box(name);
    typeInto(target, typed);
    // Typing alone changes nothing; the correction waits until Tab moves focus away.
    QCOMPARE(target->text(), typed);
    QTest::keyClick(target, Qt::Key_Tab);
    QVERIFY(!target->hasFocus());
    QCOMPARE(target->text(), expected);

    // In keep-name mode the count is still checked.
    if (name == QLatin1String("Text2")) {
        // Keep-name needs Check1 ticked first. The count box stays editable in keep-name mode, so
        // its check still applies.
        clickCheck(m_ownFolderCheck);
        clickCheck(m_keepNameCheck);
        typeInto(target, typed);
        QTest::keyClick(target, Qt::Key_Tab);
        QCOMPARE(target->text(), expected);
    }
}

void TestForm1Modes::numberChecksRunBeforeModeClick()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_countBox, QStringLiteral("0"));
    // Moving to the start box leaves the count box, so its "0" has already been corrected at this
    // point.
    typeInto(m_startBox, QStringLiteral("12a"));
    QCOMPARE(m_countBox->text(), QStringLiteral("5")); // left for Text1
    QTest::keyClick(m_startBox, Qt::Key_Backspace); // "12": no bad character yet
    QTest::keyClicks(m_startBox, QStringLiteral("b"));
    // Clicking Check3 while the start box holds "12b" runs the start check before the mode switch,
    // so "1" is what gets saved.
    clickCheck(m_nameListCheck);
    QCOMPARE(m_h->window.state().savedStart, QStringLiteral("1"));
    QCOMPARE(m_h->window.state().savedCount, QStringLiteral("5"));
    clickCheck(m_nameListCheck);
    QCOMPARE(m_startBox->text(), QStringLiteral("1"));
}

void TestForm1Modes::numberChecksSkipWindowSwitch()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_startBox, QStringLiteral("12a"));

    // Another window takes the activation, as a message box does, and gives it back.
    QWidget other;
    other.resize(100, 50);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Losing activation to another window does not run the check.
    QCOMPARE(m_startBox->text(), QStringLiteral("12a"));
    other.hide();
    m_h->window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_h->window));
    // Focus returns to the start box with the bad text still in it.
    QVERIFY(m_startBox->hasFocus());
    QCOMPARE(m_startBox->text(), QStringLiteral("12a"));

    QTest::keyClick(m_startBox, Qt::Key_Tab);
    // Only leaving the box by Tab corrects it.
    QCOMPARE(m_startBox->text(), QStringLiteral("1"));
}

void TestForm1Modes::countCheckSkipsReadOnlyBox_data()
{
    QTest::addColumn<bool>("listMode"); // otherwise before any source is chosen

    QTest::newRow("before a source") << false;
    QTest::newRow("list mode") << true;
}

void TestForm1Modes::countCheckSkipsReadOnlyBox()
{
    QFETCH(bool, listMode);

    if (listMode) {
        chooseSource(makeSource(QStringLiteral("src/ds.htm")));
        clickCheck(m_nameListCheck);
    }
    // In both cases the count box is read-only and empty.
    QVERIFY(m_countBox->isReadOnly());
    QVERIFY(m_countBox->text().isEmpty());
    m_countBox->setFocus(Qt::TabFocusReason);
    QVERIFY(m_countBox->hasFocus());
    QTest::keyClick(m_countBox, Qt::Key_Tab);
    // Tab moves focus away, which for an editable box would run the count check.
    QVERIFY(!m_countBox->hasFocus());
    // Checked, the empty box would have become "5".
    QCOMPARE(m_countBox->text(), QString());
}

QTEST_MAIN(TestForm1Modes)
#include "tst_form1_modes.moc"
