// What the name boxes take from the keyboard: Enter moves on, and the short boxes hold five
// characters.
#include "tests/support/Form1Harness.h"

#include <QApplication>
#include <QClipboard>

// Same per-slot fixture as the other window tests.
class TestForm1Typing : public QObject, public Form1Harness
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void enterNavigation_data();
    void enterNavigation();
    void typingLimit_data();
    void typingLimit();
    void programTextShownWhole();
};

// setup is "start" (no source), "source" (ds.htm chosen), "keep-name" (own folder and keep name
// on) or "list" (list mode on). The row names give the Enter order prefix Text5, start Text1,
// suffix Text6, extension Text3, count Text2, then the write button Command1.
void TestForm1Typing::enterNavigation_data()
{
    QTest::addColumn<QString>("setup"); // "start", "source", "keep-name", "list"
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    QTest::newRow("prefix") << "source"
                            << "Text5"
                            << "Text1";
    QTest::newRow("start") << "source"
                           << "Text1"
                           << "Text6";
    QTest::newRow("suffix") << "source"
                            << "Text6"
                            << "Text3";
    QTest::newRow("extension") << "source"
                               << "Text3"
                               << "Text2";
    QTest::newRow("count") << "source"
                           << "Text2"
                           << "Command1";
    // Read-only boxes still pass focus on when Enter is pressed.
    QTest::newRow("read-only extension") << "start"
                                         << "Text3"
                                         << "Text2";
    QTest::newRow("read-only prefix") << "start"
                                      << "Text5"
                                      << "Text1";
    // With no source the write button is disabled, so Enter leaves focus in the count box.
    QTest::newRow("write button disabled") << "start"
                                           << "Text2"
                                           << "Text2";
    // In keep-name mode the start box is disabled, and focus stays on the prefix box instead of
    // skipping past the start box.
    QTest::newRow("start box disabled") << "keep-name"
                                        << "Text5"
                                        << "Text5";
    QTest::newRow("read-only in list mode") << "list"
                                            << "Text6"
                                            << "Text3";
    // Enter in the list box never moves focus, whether the box is editable or read-only.
    QTest::newRow("list box") << "list"
                              << "Text4"
                              << "Text4";
    QTest::newRow("read-only list box") << "source"
                                        << "Text4"
                                        << "Text4";
}

// Widgets are found by their object names, and the focus widget's name is compared with the
// expected target.
void TestForm1Typing::enterNavigation()
{
    QFETCH(QString, setup);
    QFETCH(QString, from);
    QFETCH(QString, to);

    if (setup != QLatin1String("start"))
        chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    if (setup == QLatin1String("keep-name")) {
        clickCheck(m_ownFolderCheck);
        clickCheck(m_keepNameCheck);
    }
    if (setup == QLatin1String("list"))
        clickCheck(m_nameListCheck);

    auto *start = m_h->window.findChild<QWidget *>(from);
    start->setFocus();
    QVERIFY(start->hasFocus());
    pressEnter(start);
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
}

// The start, count and extension boxes (Text1, Text2, Text3) keep at most five characters. A paste
// is cut to the room left ("12" plus "34567" gives "12345"), a full box takes nothing, and the
// prefix box has no limit.
void TestForm1Typing::typingLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted"); // pasted after the typing, at the caret
    QTest::addColumn<QString>("expected");

    QTest::newRow("typed start") << "Text1"
                                 << "1234567"
                                 << ""
                                 << "12345";
    QTest::newRow("typed count") << "Text2"
                                 << "9876543"
                                 << ""
                                 << "98765";
    QTest::newRow("typed extension") << "Text3"
                                     << "abcdefg"
                                     << ""
                                     << "abcde";
    QTest::newRow("pasted") << "Text1"
                            << ""
                            << "123456789"
                            << "12345";
    QTest::newRow("pasted after typing") << "Text2"
                                         << "12"
                                         << "34567"
                                         << "12345";
    QTest::newRow("pasted into a full box") << "Text3"
                                            << "abcde"
                                            << "xyz"
                                            << "abcde";
    QTest::newRow("prefix has no limit") << "Text5"
                                         << "abcdefgh"
                                         << "ij"
                                         << "abcdefghij";
}

void TestForm1Typing::typingLimit()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);

    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    QLineEdit *target = box(name);
    typeInto(target, typed);
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        // Ctrl+V pastes the system clipboard's text at the caret, after anything typed.
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(target->text(), expected);
}

// The limit applies to what the user types, not to text set by the program.
void TestForm1Typing::programTextShownWhole()
{
    // The extension box shows a long extension whole, also when the program puts it back after
    // list mode; the user can shorten it but not type it longer than five characters.
    chooseSource(makeSource(QStringLiteral("src/clip.torrent")));
    QCOMPARE(m_extensionBox->text(), QStringLiteral("torrent"));
    clickCheck(m_nameListCheck);
    clickCheck(m_nameListCheck);
    QCOMPARE(m_extensionBox->text(), QStringLiteral("torrent"));

    m_extensionBox->setFocus();
    // end(false) moves the caret to the end without selecting anything.
    m_extensionBox->end(false);
    // "torrent" has seven characters, so typing "x" is refused; after one Backspace, "torren" is
    // still six, so "x" is refused again.
    QTest::keyClicks(m_extensionBox, QStringLiteral("x"));
    QCOMPARE(m_extensionBox->text(), QStringLiteral("torrent"));
    QTest::keyClick(m_extensionBox, Qt::Key_Backspace);
    QTest::keyClicks(m_extensionBox, QStringLiteral("x"));
    QCOMPARE(m_extensionBox->text(), QStringLiteral("torren"));
    QTest::keyClick(m_extensionBox, Qt::Key_Backspace);
    QTest::keyClick(m_extensionBox, Qt::Key_Backspace);
    // After two more Backspaces "torr" has four characters, so only the "x" of "xy" fits, giving
    // "torrx" with the caret at 5.
    QTest::keyClicks(m_extensionBox, QStringLiteral("xy"));
    QCOMPARE(m_extensionBox->text(), QStringLiteral("torrx"));
    QCOMPARE(m_extensionBox->cursorPosition(), 5);
}

QTEST_MAIN(TestForm1Typing)
#include "tst_form1_typing.moc"
