/*
 * Drives the about window through QtTest, with a link opener and message boxes that only record
 * what they are asked to do. Each test slot gets a freshly shown window from init, whose controls
 * are fetched by object name through control. Most tests check the narrow starting layout, how a
 * click, key or accessibility press on Label6 widens the window to 603 pixels, and where the wider
 * window lands on the screen. The other tests check that the remaining links pass their URLs to
 * the opener, and that a failed open is reported through the message boxes. The last tests call
 * the free functions leftEdgeAfterWidening and showContactMessage directly.
 */
#include "about/AboutWindow.h"
#include "about/LinkLabel.h"
#include "dialogs/LinkOpener.h"
#include "dialogs/MessageBoxes.h"
#include "tests/support/ScriptedServices.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QtTest>

namespace {

// The two colours that Label6 alternates between; every link starts out kBlue.
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

// Reads the WindowText entry of the widget's palette, not pixels on screen, so it reports the
// colour the window set rather than the colour that was drawn.
QColor textColour(const QWidget *label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

// QtTest runs every slot on this one instance, so the members outlive single tests, and init and
// cleanup reset them around each one.
class TestAboutWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsNarrowWithTheDescription();
    void isAFixedToolWindowOfItsOwn();
    void label6WidensOnceAndUncoversThePicture();
    void label6BlinksBlueAndBlack();
    void linksOpenTheirAddresses_data();
    void linksOpenTheirAddresses();
    void aLinkTakesBackAReleaseOutsideIt();
    void anAddressThatCannotBeOpenedIsNamed();
    void closingDeletesTheWindowAndANewOneStartsNarrow();
    void captionsFitTheirControls();
    void accessibleNames_data();
    void accessibleNames();
    void linksFromTheKeyboard_data();
    void linksFromTheKeyboard();
    void tabWalksTheTextsAndTheLinks();
    void widenedWindowStaysOnTheScreen_data();
    void widenedWindowStaysOnTheScreen();
    void leftEdgeAfterWidening_data();
    void leftEdgeAfterWidening();
    void contactMessageNamesTheAuthorAndTheNumber();

private:
    AboutWindow *showWindow();
    // Finds a child by object name anywhere below the window. On a miss, qFatal stops the whole
    // run instead of returning null, because every caller dereferences the result at once.
    template<class T>
    T *control(const char *name)
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    RecordingLinkOpener m_links;
    RecordingMessageBoxes m_messages;
    // The QPointer turns null when the window deletes itself on close, so tests can poll isNull,
    // and cleanup's delete then does nothing.
    QPointer<AboutWindow> m_window;
};

void TestAboutWindow::init()
{
    // The recorders persist across slots, so opens and messages left by the previous test are
    // cleared, and the opener goes back to reporting success.
    m_links.opened.clear();
    m_links.succeed = true;
    m_messages.shown.clear();
    m_window = showWindow();
}

void TestAboutWindow::cleanup()
{
    // Deleting through a null QPointer is a no-op, which covers tests that already closed the
    // window.
    delete m_window;
}

AboutWindow *TestAboutWindow::showWindow()
{
    // The recorders are passed in, so every URL the window opens and every message it shows lands
    // in them.
    auto *window = new AboutWindow(m_links, m_messages);
    window->show();
    // Checks on geometry, visibility and focus only mean something once the window is on screen;
    // if exposure never comes, the run stops.
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the about window was not shown");
    return window;
}

void TestAboutWindow::startsNarrowWithTheDescription()
{
    // 4935 x 3915 twips.
    QCOMPARE(m_window->size(), QSize(329, 261));
    auto *text2 = control<QPlainTextEdit>("Text2");
    QVERIFY(text2->isVisible());
    QVERIFY(text2->isReadOnly());
    QVERIFY(text2->toPlainText().contains(QStringLiteral("«ds2ty.htm»")));
    QVERIFY(text2->toPlainText().contains(QStringLiteral("«ds10ty.htm»")));
    QCOMPARE(text2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The picture lies wholly under the description.
    auto *picture1 = control<QLabel>("Picture1");
    QVERIFY(text2->geometry().contains(picture1->geometry()));
    QVERIFY(!picture1->pixmap().isNull());
    // The list of other programs waits beyond the starting width.
    auto *text1 = control<QPlainTextEdit>("Text1");
    // A left edge at or beyond 329 puts Text1 outside the narrow client area, so it is laid out
    // but not yet visible.
    QVERIFY(text1->geometry().left() >= m_window->width());
    QVERIFY(text1->isReadOnly());
    auto *label6 = control<QLabel>("Label6");
    QCOMPARE(label6->text(), QStringLiteral("Другие мои программы"));
    QCOMPARE(label6->toolTip(), QStringLiteral(" Показать список программ "));
    QCOMPARE(textColour(label6), kBlue);
}

void TestAboutWindow::isAFixedToolWindowOfItsOwn()
{
    QVERIFY(m_window->isWindow());
    QCOMPARE(m_window->parentWidget(), nullptr);
    const Qt::WindowFlags flags = m_window->windowFlags();
    // A tool window has no taskbar button.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes leave the user no way to resize; this is checked again after
    // widening.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(!m_window->windowIcon().isNull());
    QVERIFY(!m_window->windowTitle().isEmpty());
    QVERIFY(!m_window->isModal());
}

void TestAboutWindow::label6WidensOnceAndUncoversThePicture()
{
    // Where the wide window fits, so that its left edge stays.
    m_window->move(m_window->screen()->availableGeometry().topLeft() + QPoint(10, 10));
    const int left = m_window->x();
    auto *text1 = control<QPlainTextEdit>("Text1");
    auto *text2 = control<QPlainTextEdit>("Text2");
    auto *picture1 = control<QLabel>("Picture1");

    QTest::mouseClick(control<QLabel>("Label6"), Qt::LeftButton);
    // 9045 twips wide, the left edge where it was.
    QTRY_COMPARE(m_window->width(), 603);
    QCOMPARE(m_window->height(), 261);
    QCOMPARE(m_window->x(), left);
    QVERIFY(!text2->isVisible());
    QVERIFY(picture1->isVisible());
    QVERIFY(text1->isVisible());
    QVERIFY(m_window->rect().contains(text1->geometry()));
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());

    // A second click on Label6 must change nothing: the geometry stays the same, the description
    // stays hidden and no link opens. processEvents flushes anything the click queued before the
    // comparison.
    const QRect wide = m_window->geometry();
    QTest::mouseClick(control<QLabel>("Label6"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(m_window->geometry(), wide);
    QVERIFY(!text2->isVisible());
    QVERIFY(m_links.opened.isEmpty());
}

void TestAboutWindow::label6BlinksBlueAndBlack()
{
    auto *label6 = control<QLabel>("Label6");
    auto *timer1 = control<QTimer>("Timer1");
    QVERIFY(timer1->isActive());
    // QTRY_COMPARE polls for up to five seconds by default, so a 200 ms interval gives it many
    // colour changes to catch.
    QCOMPARE(timer1->interval(), 200);
    QCOMPARE(textColour(label6), kBlue);
    // Each wait catches one flip, so three alternating waits prove the blinking repeats rather
    // than happening once.
    QTRY_COMPARE(textColour(label6), kBlack);
    QTRY_COMPARE(textColour(label6), kBlue);
    QTRY_COMPARE(textColour(label6), kBlack);
}

void TestAboutWindow::linksOpenTheirAddresses_data()
{
    // Each row pairs a link's object name with the fully encoded URL that the opener must receive.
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

void TestAboutWindow::linksOpenTheirAddresses()
{
    QFETCH(QString, label);
    QFETCH(QString, address);
    // control takes a C string, so the row's QString is converted; the object names are plain
    // ASCII.
    auto *link = control<QLabel>(label.toLatin1().constData());
    QCOMPARE(textColour(link), kBlue);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!link->toolTip().isEmpty());

    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 1);
    // FullyEncoded makes the comparison exact, down to how the query string is encoded.
    QCOMPARE(m_links.opened.first().toString(QUrl::FullyEncoded), address);
    // A second click opens the address once more.
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 2);
    QCOMPARE(m_links.opened.last().toString(QUrl::FullyEncoded), address);
    QVERIFY(m_messages.shown.isEmpty());
    // The width is unchanged because only Label6 widens the window.
    QCOMPARE(m_window->width(), 329);
}

void TestAboutWindow::aLinkTakesBackAReleaseOutsideIt()
{
    auto *link = control<QLabel>("Label10");
    QTest::mousePress(link, Qt::LeftButton);
    // The release lands five pixels to the right of the label, outside it, so no click is
    // completed.
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 5, link->height() / 2));
    QVERIFY(m_links.opened.isEmpty());
    // A right click is no click either.
    QTest::mouseClick(link, Qt::RightButton);
    QVERIFY(m_links.opened.isEmpty());
}

void TestAboutWindow::anAddressThatCannotBeOpenedIsNamed()
{
    // From here on, the recorder still logs each URL but reports the open as failed, which must
    // make the window show one message per failed link.
    m_links.succeed = false;
    QTest::mouseClick(control<QLabel>("Label4"), Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 1);
    QCOMPARE(m_messages.shown.size(), 1);
    const RecordingMessageBoxes::Shown &shown = m_messages.shown.first();
    // The message is parented to the about window itself, not shown without a parent.
    QCOMPARE(shown.parent, m_window.data());
    QCOMPARE(shown.title, QStringLiteral("Кловикс"));
    QVERIFY2(shown.text.contains(QStringLiteral(
                 "https://pager.example.org/whitepages/cmd.php?uin=5820417&action=add")),
             qPrintable(shown.text));

    // A second failing link adds its own message, which names its own address.
    QTest::mouseClick(control<QLabel>("Label9"), Qt::LeftButton);
    QCOMPARE(m_messages.shown.size(), 2);
    QVERIFY(m_messages.shown.last().text.contains(QStringLiteral("mailto:prokhor@example.net")));
}

void TestAboutWindow::closingDeletesTheWindowAndANewOneStartsNarrow()
{
    QTest::mouseClick(control<QLabel>("Label6"), Qt::LeftButton);
    QTRY_COMPARE(m_window->width(), 603);

    // close returns true once the close has been accepted.
    QVERIFY(m_window->close());
    // Closing the help must not end the program.
    QVERIFY(!m_window->testAttribute(Qt::WA_QuitOnClose));
    // The deletion may happen on a later pass of the event loop, so the QPointer is polled until
    // it turns null.
    QTRY_VERIFY(m_window.isNull());

    // The fresh window takes no state from the widened one: it is narrow, shows the description,
    // and Label6 is blue again.
    m_window = showWindow();
    QCOMPARE(m_window->width(), 329);
    QVERIFY(control<QPlainTextEdit>("Text2")->isVisible());
    QCOMPARE(textColour(control<QLabel>("Label6")), kBlue);
}

void TestAboutWindow::captionsFitTheirControls()
{
    auto *frame1 = control<QFrame>("Frame1");
    QVERIFY(m_window->rect().contains(frame1->geometry()));
    QVERIFY(m_window->rect().contains(control<QPlainTextEdit>("Text2")->geometry()));

    // Each link fits its caption and stays inside the frame's border.
    const QRect inside = frame1->contentsRect();
    // Each link must be wide enough for the horizontal advance of its caption, and as tall as its
    // font's height, measured in its own font.
    for (const char *name : {"Label6", "Label9", "Label10", "Label4"}) {
        auto *link = control<QLabel>(name);
        const int needed = link->fontMetrics().horizontalAdvance(link->text());
        QVERIFY2(needed <= link->width(), name);
        QVERIFY2(link->fontMetrics().height() <= link->height(), name);
        // contentsRect is in Frame1's own coordinates and geometry is in the link's parent's
        // coordinates, so this holds only with the links placed directly in Frame1.
        QVERIFY2(inside.contains(link->geometry()), name);
    }

    // Label5's lines run up to the link that ends each of them, and no further; Label6 covers
    // the words that begin the second line.
    auto *label5 = control<QLabel>("Label5");
    // Label5 must hold exactly three lines separated by '\n', and its height must fit three line
    // spacings.
    const QStringList lines = label5->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    const QFontMetrics metrics = label5->fontMetrics();
    QVERIFY(3 * metrics.lineSpacing() <= label5->height());
    const char *lineEnds[] = {"Label9", "Label10", "Label4"};
    for (int line = 0; line < 3; ++line) {
        auto *link = control<QLabel>(lineEnds[line]);
        // lineEnd is where that line's text stops, in the same parent coordinates as the links;
        // each link must start strictly to the right of it.
        const int lineEnd = label5->x() + metrics.horizontalAdvance(lines[line]);
        QVERIFY2(lineEnd < link->x(), lineEnds[line]);
        // The link stands on its line.
        QCOMPARE(link->y(), label5->y() + line * metrics.lineSpacing());
    }
    auto *label6 = control<QLabel>("Label6");
    // Label6 sits at the start of the second line (index 1), one lineSpacing below Label5's top,
    // exactly over the words it repeats.
    QVERIFY(lines[1].startsWith(label6->text()));
    QCOMPARE(label6->pos(), QPoint(label5->x(), label5->y() + metrics.lineSpacing()));
}

void TestAboutWindow::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    // The role is stored and compared as an int.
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

void TestAboutWindow::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QFETCH(int, role);

    auto *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(int(accessible->role()), role);
    // Text controls have no press action to check, so only link rows go on.
    if (role != int(QAccessible::Link))
        return;

    // The tooltip says what the link does; a screen reader can press it like a click.
    QCOMPARE(accessible->text(QAccessible::Description), widget->toolTip());
    QAccessibleActionInterface *actions = accessible->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList {QAccessibleActionInterface::pressAction()});
    // A press through accessibility must act as a click. For Label6 the widening is polled; any
    // other link must log exactly one open straight away.
    actions->doAction(QAccessibleActionInterface::pressAction());
    if (name == QLatin1String("Label6"))
        QTRY_COMPARE(m_window->width(), 603);
    else
        QCOMPARE(m_links.opened.size(), 1);
}

void TestAboutWindow::linksFromTheKeyboard_data()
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

void TestAboutWindow::linksFromTheKeyboard()
{
    QFETCH(QString, label);
    QFETCH(int, key);
    QFETCH(QString, address);

    auto *link = control<LinkLabel>(label.toLatin1().constData());
    control<QTimer>("Timer1")->stop(); // Label6 stays blue
    m_window->activateWindow();
    // Keyboard focus goes only to a widget in the active window, so the test waits for activation
    // before setting focus.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    link->setFocus(Qt::TabFocusReason);
    QVERIFY(link->hasFocus());
    // Other keys, and Enter or Space with Ctrl, do nothing.
    QTest::keyClick(link, Qt::Key_A);
    // Key_A, and the activating key held with Ctrl, must neither open a link nor widen the window.
    QTest::keyClick(link, Qt::Key(key), Qt::ControlModifier);
    QVERIFY(m_links.opened.isEmpty());
    QCOMPARE(m_window->width(), 329);

    QTest::keyClick(link, Qt::Key(key));
    // An empty address marks the Label6 rows, which widen the window instead of opening a URL.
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
    // Focus is first moved to another link so that a click that took focus would show; for
    // Label6's rows that other link is Label9.
    control<QWidget>("Label6" == label ? "Label9" : "Label6")->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(!link->hasFocus());
}

void TestAboutWindow::tabWalksTheTextsAndTheLinks()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // walk focuses the control named from, presses Tab steps times, and returns the object name of
    // each focused widget, starting with the first.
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

void TestAboutWindow::widenedWindowStaysOnTheScreen_data()
{
    QTest::addColumn<QString>("placed"); // where the narrow window stands when it is widened

    QTest::newRow("as it opens, centred") << "centred";
    QTest::newRow("room to the right") << "left";
    QTest::newRow("near the right edge") << "right";
}

// Also run at scale 2 on a 1280-pixel-wide screen (see CMakeLists.txt), where the centred window
// once ran 236 pixels off the right.
void TestAboutWindow::widenedWindowStaysOnTheScreen()
{
    QFETCH(QString, placed);

    const QRect available = m_window->screen()->availableGeometry();
    // When this variable is set, the run must really have a screen of that width, so a run meant
    // for scale 2 on 1280 pixels cannot pass on a wider screen unnoticed.
    const QByteArray expectedWidth = qgetenv("KLOVIX_EXPECTED_SCREEN_WIDTH");
    if (!expectedWidth.isEmpty())
        QCOMPARE(available.width(), expectedWidth.toInt());
    // margins is how much wider the frame is than the client area; it is added to 603 to get the
    // width of the wide frame.
    const int margins = m_window->frameGeometry().width() - m_window->width();
    if (placed == QLatin1String("left"))
        m_window->move(available.left() + 10, available.top() + 10);
    else if (placed == QLatin1String("right"))
        m_window->move(available.right() + 1 - m_window->frameGeometry().width() - 5,
                       available.top() + 10);
    const QRect narrow = m_window->frameGeometry();
    QVERIFY(available.contains(narrow));
    // fits is true when the wide frame's last pixel column, left + 603 + margins - 1, is still on
    // screen. For example, left 100 with margins 4 gives 706, which is at most 799 on an 800-pixel
    // screen.
    const bool fits = narrow.left() + 603 + margins - 1 <= available.right();
    // The left and right rows must each really reach the branch they name; the centred row may
    // fall either way.
    if (placed == QLatin1String("left"))
        QVERIFY(fits);
    if (placed == QLatin1String("right"))
        QVERIFY(!fits);

    QTest::mouseClick(control<QLabel>("Label6"), Qt::LeftButton);
    QTRY_COMPARE(m_window->width(), 603);
    const QRect wide = m_window->frameGeometry();
    // Only the horizontal position may change on widening.
    QCOMPARE(wide.top(), narrow.top());
    QVERIFY2(available.contains(wide),
             qPrintable(QStringLiteral("%1,%2 %3 wide on %4 from %5")
                            .arg(wide.x())
                            .arg(wide.y())
                            .arg(wide.width())
                            .arg(available.width())
                            .arg(available.x())));
    // Kept where it was when it fits; otherwise moved left just far enough.
    if (fits)
        QCOMPARE(wide.left(), narrow.left());
    else
        QCOMPARE(wide.right(), available.right());
}

void TestAboutWindow::leftEdgeAfterWidening_data()
{
    QTest::addColumn<QRect>("widened"); // the frame after widening, before any move
    QTest::addColumn<QRect>("available");
    QTest::addColumn<int>("left");

    const QRect screen800(0, 0, 800, 600);
    // Together the rows fix the result as min(widened.left, max(available.left, available.right +
    // 1 - widened.width)). Here 100 + 607 = 707 fits within 800, so the left edge stays at 100.
    QTest::newRow("fits") << QRect(100, 50, 607, 265) << screen800 << 100;
    QTest::newRow("ends at the edge") << QRect(193, 50, 607, 265) << screen800 << 193;
    // 194 + 607 = 801 is one pixel past the screen, so the window moves to 800 - 607 = 193.
    QTest::newRow("one pixel over") << QRect(194, 50, 607, 265) << screen800 << 193;
    // 1280 pixels at scale 2 are 640 wide: centred, the narrow window stood at 155, and wide it
    // ran 118 (236 device pixels) off.
    QTest::newRow("scale 2 on 1280 pixels")
        << QRect(155, 125, 603, 261) << QRect(0, 0, 640, 512) << 37;
    // 620 - 603 = 17.
    QTest::newRow("a panel on the right")
        << QRect(155, 125, 603, 261) << QRect(0, 0, 620, 512) << 17;
    // 640 - 603 = 37 would fall left of the panel, so the window stops at the available left edge,
    // 64.
    QTest::newRow("a panel on the left")
        << QRect(100, 125, 603, 261) << QRect(64, 0, 576, 512) << 64;
    // 1280 + 1024 - 605 = 1699.
    QTest::newRow("a second screen to the right")
        << QRect(2000, 100, 605, 263) << QRect(1280, 0, 1024, 768) << 1699;
    // Wider than the screen: the left edges meet.
    QTest::newRow("wider than the screen") << QRect(50, 0, 605, 263) << QRect(0, 0, 500, 400) << 0;
    // Never to the right of where it stood, which a window the user dragged partly off the left
    // edge may be.
    QTest::newRow("partly off the left, fits") << QRect(-30, 0, 605, 263) << screen800 << -30;
    QTest::newRow("partly off the left, too wide")
        << QRect(-30, 0, 605, 263) << QRect(0, 0, 500, 400) << -30;
}

void TestAboutWindow::leftEdgeAfterWidening()
{
    QFETCH(QRect, widened);
    QFETCH(QRect, available);
    QFETCH(int, left);
    // The :: prefix calls the free function under test rather than this slot of the same name.
    QCOMPARE(::leftEdgeAfterWidening(widened, available), left);
}

void TestAboutWindow::contactMessageNamesTheAuthorAndTheNumber()
{
    QWidget parent;
    // A plain QWidget is enough as the parent, because the message boxes only record the call.
    showContactMessage(m_messages, &parent);
    QCOMPARE(m_messages.shown.size(), 1);
    const RecordingMessageBoxes::Shown &shown = m_messages.shown.first();
    QCOMPARE(shown.parent, &parent);
    // The title must be the author's name; the text must carry the number and the word for pager.
    QCOMPARE(shown.title, QStringLiteral("Прохор Семицветов"));
    QVERIFY(shown.text.contains(QStringLiteral("5820417")));
    QVERIFY(shown.text.contains(QStringLiteral("пейджер")));
}

// QTEST_MAIN supplies main with a QApplication; the .moc include is needed because a Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
