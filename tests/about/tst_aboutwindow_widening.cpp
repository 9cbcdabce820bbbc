// The about window widened to show the other programs: once, on the screen, and narrow again
// when opened anew.
#include "tests/support/AboutWindowHarness.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>

class TestAboutWindowWidening : public QObject, public AboutWindowHarness
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void label6WidensOnceAndUncoversThePicture();
    void closingDeletesTheWindowAndANewOneStartsNarrow();
    void widenedWindowStaysOnTheScreen_data();
    void widenedWindowStaysOnTheScreen();
    void leftEdgeAfterWidening_data();
    void leftEdgeAfterWidening();
};

void TestAboutWindowWidening::label6WidensOnceAndUncoversThePicture()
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

    const QRect wide = m_window->geometry();
    QTest::mouseClick(control<QLabel>("Label6"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(m_window->geometry(), wide);
    QVERIFY(!text2->isVisible());
    QVERIFY(m_links.opened.isEmpty());
}

void TestAboutWindowWidening::closingDeletesTheWindowAndANewOneStartsNarrow()
{
    QTest::mouseClick(control<QLabel>("Label6"), Qt::LeftButton);
    QTRY_COMPARE(m_window->width(), 603);

    QVERIFY(m_window->close());
    // Closing the help must not end the program.
    QVERIFY(!m_window->testAttribute(Qt::WA_QuitOnClose));
    QTRY_VERIFY(m_window.isNull());

    m_window = showWindow();
    QCOMPARE(m_window->width(), 329);
    QVERIFY(control<QPlainTextEdit>("Text2")->isVisible());
    QCOMPARE(textColour(control<QLabel>("Label6")), kBlue);
}

void TestAboutWindowWidening::widenedWindowStaysOnTheScreen_data()
{
    QTest::addColumn<QString>("placed"); // where the narrow window stands when it is widened

    QTest::newRow("as it opens, centred") << "centred";
    QTest::newRow("room to the right") << "left";
    QTest::newRow("near the right edge") << "right";
}

// Also run at scale 2 on a 1280-pixel-wide screen (see CMakeLists.txt), where the centred window
// once ran 236 pixels off the right.
void TestAboutWindowWidening::widenedWindowStaysOnTheScreen()
{
    QFETCH(QString, placed);

    const QRect available = m_window->screen()->availableGeometry();
    const QByteArray expectedWidth = qgetenv("KLOVIX_EXPECTED_SCREEN_WIDTH");
    if (!expectedWidth.isEmpty())
        QCOMPARE(available.width(), expectedWidth.toInt());
    const int margins = m_window->frameGeometry().width() - m_window->width();
    if (placed == QLatin1String("left"))
        m_window->move(available.left() + 10, available.top() + 10);
    else if (placed == QLatin1String("right"))
        m_window->move(available.right() + 1 - m_window->frameGeometry().width() - 5,
                       available.top() + 10);
    const QRect narrow = m_window->frameGeometry();
    QVERIFY(available.contains(narrow));
    const bool fits = narrow.left() + 603 + margins - 1 <= available.right();
    if (placed == QLatin1String("left"))
        QVERIFY(fits);
    if (placed == QLatin1String("right"))
        QVERIFY(!fits);

    QTest::mouseClick(control<QLabel>("Label6"), Qt::LeftButton);
    QTRY_COMPARE(m_window->width(), 603);
    const QRect wide = m_window->frameGeometry();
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

void TestAboutWindowWidening::leftEdgeAfterWidening_data()
{
    QTest::addColumn<QRect>("widened"); // the frame after widening, before any move
    QTest::addColumn<QRect>("available");
    QTest::addColumn<int>("left");

    const QRect screen800(0, 0, 800, 600);
    QTest::newRow("fits") << QRect(100, 50, 607, 265) << screen800 << 100;
    QTest::newRow("ends at the edge") << QRect(193, 50, 607, 265) << screen800 << 193;
    QTest::newRow("one pixel over") << QRect(194, 50, 607, 265) << screen800 << 193;
    // 1280 pixels at scale 2 are 640 wide: centred, the narrow window stood at 155, and wide it
    // ran 118 (236 device pixels) off.
    QTest::newRow("scale 2 on 1280 pixels")
        << QRect(155, 125, 603, 261) << QRect(0, 0, 640, 512) << 37;
    QTest::newRow("a panel on the right")
        << QRect(155, 125, 603, 261) << QRect(0, 0, 620, 512) << 17;
    QTest::newRow("a panel on the left")
        << QRect(100, 125, 603, 261) << QRect(64, 0, 576, 512) << 64;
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

void TestAboutWindowWidening::leftEdgeAfterWidening()
{
    QFETCH(QRect, widened);
    QFETCH(QRect, available);
    QFETCH(int, left);
    QCOMPARE(::leftEdgeAfterWidening(widened, available), left);
}

QTEST_MAIN(TestAboutWindowWidening)
#include "tst_aboutwindow_widening.moc"
