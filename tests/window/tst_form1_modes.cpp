// The switches between the numbered, list, own-folder and keep-name modes, and the checks of
// the start and count boxes.
#include "tests/support/Form1Harness.h"

#include <QWidget>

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
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_text5, QStringLiteral("p"));
    typeInto(m_text1, QStringLiteral("7"));
    typeInto(m_text6, QStringLiteral("s"));
    typeInto(m_text3, QStringLiteral("e"));
    typeInto(m_text2, QStringLiteral("3"));

    clickCheck(m_check3);
    QVERIFY(m_check3->isChecked());
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6}) {
        QVERIFY2(locked(text), qPrintable(text->objectName()));
        QVERIFY(text->text().isEmpty());
    }
    QVERIFY(!m_text4->isReadOnly());
    QVERIFY(hasColour(m_text4, QPalette::Base));
    QVERIFY(m_text4->hasFocus());
    QCOMPARE(m_text4->toPlainText(), QStringLiteral("\n"));
    QCOMPARE(m_text4->textCursor().position(), 1);
    QVERIFY(m_command4->isEnabled() && m_command7->isEnabled() && m_command8->isEnabled());
    QVERIFY(!m_check2->isEnabled());
    typeList({"n1", "<Enter>"});

    clickCheck(m_check3);
    QCOMPARE(m_text5->text(), QStringLiteral("p"));
    QCOMPARE(m_text1->text(), QStringLiteral("7"));
    QCOMPARE(m_text6->text(), QStringLiteral("s"));
    QCOMPARE(m_text3->text(), QStringLiteral("e"));
    QCOMPARE(m_text2->text(), QStringLiteral("3"));
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
    QVERIFY(m_text4->isReadOnly());
    QVERIFY(hasColour(m_text4, QPalette::Button));
    QCOMPARE(m_text4->toPlainText(), QString());
    // Enter completed the name with the source's extension, not the extension box's text.
    QCOMPARE(m_h->window.state().savedNameList, QStringLiteral("\r\nn1.htm\r\n"));
    QVERIFY(!m_command4->isEnabled() && !m_command7->isEnabled() && !m_command8->isEnabled());
    QVERIFY(!m_check2->isEnabled()); // Check1 is off

    clickCheck(m_check3);
    QCOMPARE(m_text4->toPlainText(), QStringLiteral("\nn1.htm\n"));
}

void TestForm1Modes::listModeWhileKeepName()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_text1, QStringLiteral("3"));
    typeInto(m_text6, QStringLiteral("x"));
    clickCheck(m_check1);
    QVERIFY(m_check2->isEnabled());
    QVERIFY(!m_check2->isChecked());
    clickCheck(m_check2);
    QVERIFY(m_check2->isChecked());
    QVERIFY(!m_text1->isEnabled() && !m_text6->isEnabled());
    QVERIFY(m_text1->text().isEmpty() && m_text6->text().isEmpty());
    QVERIFY(hasColour(m_text1, QPalette::Button) && hasColour(m_text6, QPalette::Button));
    QVERIFY(m_text5->isReadOnly() && m_text3->isReadOnly());
    QVERIFY(hasColour(m_text5, QPalette::Base)); // read-only, colour kept
    QVERIFY(editable(m_text2));

    clickCheck(m_check3);
    QVERIFY(!m_check2->isChecked());
    QVERIFY(!m_check2->isEnabled());
    QVERIFY(m_text1->isEnabled() && m_text6->isEnabled());
    QVERIFY(locked(m_text1) && locked(m_text6));
    QCOMPARE(m_h->window.state().savedStart, QStringLiteral("3"));
    QCOMPARE(m_h->window.state().savedSuffix, QStringLiteral("x"));

    clickCheck(m_check3);
    QVERIFY(m_check2->isEnabled());
    QVERIFY(!m_check2->isChecked());
    QCOMPARE(m_text1->text(), QStringLiteral("3"));
    QCOMPARE(m_text6->text(), QStringLiteral("x"));
    QCOMPARE(m_text5->text(), QStringLiteral("ds"));
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
}

void TestForm1Modes::check1OffEndsKeepName()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_text1, QStringLiteral("4"));
    clickCheck(m_check1);
    clickCheck(m_check2);
    QVERIFY(m_check2->isChecked());

    clickCheck(m_check1);
    QVERIFY(!m_check1->isChecked());
    QVERIFY(!m_check2->isChecked());
    QVERIFY(!m_check2->isEnabled());
    QCOMPARE(m_text1->text(), QStringLiteral("4"));
    for (QLineEdit *text : {m_text1, m_text3, m_text5, m_text6})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
}

void TestForm1Modes::check1InListMode()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    clickCheck(m_check3);
    clickCheck(m_check1);
    QVERIFY(m_check1->isChecked());
    QVERIFY(m_text4->hasFocus());
    QVERIFY(!m_check2->isEnabled());
    QVERIFY(!m_check2->isChecked());
    clickCheck(m_check1);
    QVERIFY(!m_check1->isChecked());
    QVERIFY(m_text4->hasFocus());
}

void TestForm1Modes::numberChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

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
    QCOMPARE(target->text(), typed);
    QTest::keyClick(target, Qt::Key_Tab);
    QVERIFY(!target->hasFocus());
    QCOMPARE(target->text(), expected);

    // In keep-name mode the count is still checked.
    if (name == QLatin1String("Text2")) {
        clickCheck(m_check1);
        clickCheck(m_check2);
        typeInto(target, typed);
        QTest::keyClick(target, Qt::Key_Tab);
        QCOMPARE(target->text(), expected);
    }
}

void TestForm1Modes::numberChecksRunBeforeModeClick()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_text2, QStringLiteral("0"));
    typeInto(m_text1, QStringLiteral("12a"));
    QCOMPARE(m_text2->text(), QStringLiteral("5")); // left for Text1
    QTest::keyClick(m_text1, Qt::Key_Backspace); // "12": no bad character yet
    QTest::keyClicks(m_text1, QStringLiteral("b"));
    clickCheck(m_check3);
    QCOMPARE(m_h->window.state().savedStart, QStringLiteral("1"));
    QCOMPARE(m_h->window.state().savedCount, QStringLiteral("5"));
    clickCheck(m_check3);
    QCOMPARE(m_text1->text(), QStringLiteral("1"));
}

void TestForm1Modes::numberChecksSkipWindowSwitch()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_text1, QStringLiteral("12a"));

    // Another window takes the activation, as a message box does, and gives it back.
    QWidget other;
    other.resize(100, 50);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(m_text1->text(), QStringLiteral("12a"));
    other.hide();
    m_h->window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_h->window));
    QVERIFY(m_text1->hasFocus());
    QCOMPARE(m_text1->text(), QStringLiteral("12a"));

    QTest::keyClick(m_text1, Qt::Key_Tab);
    QCOMPARE(m_text1->text(), QStringLiteral("1"));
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
        clickCheck(m_check3);
    }
    QVERIFY(m_text2->isReadOnly());
    QVERIFY(m_text2->text().isEmpty());
    m_text2->setFocus(Qt::TabFocusReason);
    QVERIFY(m_text2->hasFocus());
    QTest::keyClick(m_text2, Qt::Key_Tab);
    QVERIFY(!m_text2->hasFocus());
    // Checked, the empty box would have become "5".
    QCOMPARE(m_text2->text(), QString());
}

QTEST_MAIN(TestForm1Modes)
#include "tst_form1_modes.moc"
