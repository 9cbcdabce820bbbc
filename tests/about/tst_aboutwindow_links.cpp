// The links of the about window: by mouse, keyboard and screen reader, and an address that
// cannot be opened.
#include "about/LinkLabel.h"
#include "tests/support/AboutWindowHarness.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QUrl>

// Runs the link tests on their own. The window, the recorders, control and the colours come from
// AboutWindowHarness, and each slot gets a fresh window through setUpWindow and gives it back
// through tearDownWindow.
class TestAboutWindowLinks : public QObject, public AboutWindowHarness
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void linksOpenTheirAddresses_data();
    void linksOpenTheirAddresses();
    void aLinkTakesBackAReleaseOutsideIt();
    void anAddressThatCannotBeOpenedIsNamed();
    void accessibleNames_data();
    void accessibleNames();
    void linksFromTheKeyboard_data();
    void linksFromTheKeyboard();
    void tabWalksTheTextsAndTheLinks();
};

void TestAboutWindowLinks::linksOpenTheirAddresses_data()
{
    // Each row pairs a link's object name with the fully encoded URL that the recorder must hold
    // after a click.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("address");
    QTest::newRow("Label9, e-mail") << "Label9"
                                    << "mailto:prokhor@example.net";
    QTest::newRow("Label10, web page") << "Label10"
                                       << "https://example.net/";
    QTest::newRow("Label4, messenger")
        << "Label4"
        << "https://pager.example.org/whitepages/cmd.php?uin=5820417&action=add";
}

void TestAboutWindowLinks::linksOpenTheirAddresses()
{
    QFETCH(QString, label);
    QFETCH(QString, address);
    auto *link = control<QLabel>(label.toLatin1().constData());
    QCOMPARE(textColour(link), kBlue);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!link->toolTip().isEmpty());

    // Two clicks log two opens, so nothing latches after the first, and no message appears while
    // the opener succeeds.
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 1);
    QCOMPARE(m_links.opened.first().toString(QUrl::FullyEncoded), address);
    // A second click opens the address once more.
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 2);
    QCOMPARE(m_links.opened.last().toString(QUrl::FullyEncoded), address);
    QVERIFY(m_messages.shown.isEmpty());
    // Only Label6 widens the window, so these links leave it 329 wide.
    QCOMPARE(m_window->width(), 329);
}

void TestAboutWindowLinks::aLinkTakesBackAReleaseOutsideIt()
{
    auto *link = control<QLabel>("Label10");
    QTest::mousePress(link, Qt::LeftButton);
    // Releasing five pixels past the label's right edge abandons the press, so nothing opens.
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 5, link->height() / 2));
    QVERIFY(m_links.opened.isEmpty());
    // A right click is no click either.
    QTest::mouseClick(link, Qt::RightButton);
    QVERIFY(m_links.opened.isEmpty());
}

void TestAboutWindowLinks::anAddressThatCannotBeOpenedIsNamed()
{
    // The recorder still logs each URL but now reports every open as failed.
    m_links.succeed = false;
    QTest::mouseClick(control<QLabel>("Label4"), Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 1);
    QCOMPARE(m_messages.shown.size(), 1);
    const RecordingMessageBoxes::Shown &shown = m_messages.shown.first();
    // The failure message is parented to the about window and carries a fixed title.
    QCOMPARE(shown.parent, m_window.data());
    QCOMPARE(shown.title, QStringLiteral("Кловикс"));
    QVERIFY2(shown.text.contains(QStringLiteral(
                 "https://pager.example.org/whitepages/cmd.php?uin=5820417&action=add")),
             qPrintable(shown.text));

    // Each failing link shows its own message, naming its own address.
    QTest::mouseClick(control<QLabel>("Label9"), Qt::LeftButton);
    QCOMPARE(m_messages.shown.size(), 2);
    QVERIFY(m_messages.shown.last().text.contains(QStringLiteral("mailto:prokhor@example.net")));
}

void TestAboutWindowLinks::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<int>("role");

    QTest::newRow("Text2") << "Text2"
                           << "О программе" << int(QAccessible::EditableText);
    QTest::newRow("Text1") << "Text1"
                           << "Другие программы автора" << int(QAccessible::EditableText);
    // A link is read by its caption, as a link.
    QTest::newRow("Label6") << "Label6"
                            << "Другие мои программы" << int(QAccessible::Link);
    QTest::newRow("Label9") << "Label9"
                            << "prokhor@example.net" << int(QAccessible::Link);
    QTest::newRow("Label10") << "Label10"
                             << "example.net" << int(QAccessible::Link);
    QTest::newRow("Label4") << "Label4"
                            << "5820417" << int(QAccessible::Link);
}

void TestAboutWindowLinks::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QFETCH(int, role);

    // The lookup is for QWidget because the text rows and the link rows are different classes.
    auto *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(int(accessible->role()), role);
    // Only link rows go on to check the description and the press action.
    if (role != int(QAccessible::Link))
        return;

    // The tooltip says what the link does; a screen reader can press it like a click.
    QCOMPARE(accessible->text(QAccessible::Description), widget->toolTip());
    QAccessibleActionInterface *actions = accessible->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList {QAccessibleActionInterface::pressAction()});
    // Label6's press widens the window, which may happen after the call returns, so it is polled;
    // any other link must log exactly one open at once.
    actions->doAction(QAccessibleActionInterface::pressAction());
    if (name == QLatin1String("Label6"))
        QTRY_COMPARE(m_window->width(), 603);
    else
        QCOMPARE(m_links.opened.size(), 1);
}

void TestAboutWindowLinks::linksFromTheKeyboard_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("address"); // "" for the link that widens the window

    QTest::newRow("Label9, Enter")
        << "Label9" << int(Qt::Key_Return) << "mailto:prokhor@example.net";
    QTest::newRow("Label10, Space") << "Label10" << int(Qt::Key_Space) << "https://example.net/";
    QTest::newRow("Label4, keypad Enter")
        << "Label4" << int(Qt::Key_Enter)
        << "https://pager.example.org/whitepages/cmd.php?uin=5820417&action=add";
    QTest::newRow("Label6, Space") << "Label6" << int(Qt::Key_Space) << "";
    QTest::newRow("Label6, Enter") << "Label6" << int(Qt::Key_Return) << "";
}

void TestAboutWindowLinks::linksFromTheKeyboard()
{
    QFETCH(QString, label);
    QFETCH(int, key);
    QFETCH(QString, address);

    auto *link = control<LinkLabel>(label.toLatin1().constData());
    control<QTimer>("Timer1")->stop(); // Label6 stays blue
    m_window->activateWindow();
    // Focus and key events need the window to be active first.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    link->setFocus(Qt::TabFocusReason);
    QVERIFY(link->hasFocus());
    // Other keys, and Enter or Space with Ctrl, do nothing.
    QTest::keyClick(link, Qt::Key_A);
    // Neither Key_A nor the activating key held with Ctrl may open a link or widen the window.
    QTest::keyClick(link, Qt::Key(key), Qt::ControlModifier);
    QVERIFY(m_links.opened.isEmpty());
    QCOMPARE(m_window->width(), 329);

    QTest::keyClick(link, Qt::Key(key));
    if (address.isEmpty()) {
        QTRY_COMPARE(m_window->width(), 603);
        QVERIFY(m_links.opened.isEmpty());
    } else {
        QCOMPARE(m_links.opened.size(), 1);
        QCOMPARE(m_links.opened.first().toString(QUrl::FullyEncoded), address);
        // A held key opens the link once.
        QKeyEvent repeated(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(link, &repeated);
        QCOMPARE(m_links.opened.size(), 1);
    }

    // To the mouse a link stays a label: blue, with its pointer, and a click does not take the
    // focus.
    QCOMPARE(textColour(link), kBlue);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    // Focus is moved to another link first so that a click that took focus would be detectable;
    // Label6's rows use Label9.
    control<QWidget>("Label6" == label ? "Label9" : "Label6")->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(!link->hasFocus());
}

void TestAboutWindowLinks::tabWalksTheTextsAndTheLinks()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // walk focuses a control, presses Tab steps times, and records the object name of each control
    // that has focus.
    const auto walk = [this](const char *from, int steps) {
        control<QWidget>(from)->setFocus(Qt::TabFocusReason);
        QStringList walked = {QApplication::focusWidget()->objectName()};
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked.append(QApplication::focusWidget()->objectName());
        }
        return walked;
    };
    // Narrow: the description, then the links line by line; the hidden list is left out.
    QCOMPARE(walk("Text2", 5),
             QStringList({"Text2", "Label9", "Label6", "Label10", "Label4", "Text2"}));

    // Wide: the list of programs takes the description's place.
    QTest::keyClick(control<QWidget>("Label6"), Qt::Key_Space);
    QTRY_COMPARE(m_window->width(), 603);
    QCOMPARE(walk("Text1", 5),
             QStringList({"Text1", "Label9", "Label6", "Label10", "Label4", "Text1"}));
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAboutWindowLinks)
#include "tst_aboutwindow_links.moc"
