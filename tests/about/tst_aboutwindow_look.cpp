// The about window as it opens: a fixed tool window, its description, its blinking link and
// captions that fit; and the contact message.
#include "tests/support/AboutWindowHarness.h"
#include "tests/support/AccessibleTree.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

class TestAboutWindowLook : public QObject, public AboutWindowHarness
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void startsNarrowWithTheDescription();
    void isAFixedToolWindowOfItsOwn();
    void label6BlinksBlueAndBlack();
    void captionsFitTheirControls();
    void contactMessageNamesTheAuthorAndTheNumber();
    void linksAreDrawnInTheLinkColour();
    void escapeCloses_data();
    void escapeCloses();
    void oneImageToAScreenReader();
};

void TestAboutWindowLook::startsNarrowWithTheDescription()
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
    QVERIFY(text1->geometry().left() >= m_window->width());
    QVERIFY(text1->isReadOnly());
    auto *label6 = control<QLabel>("Label6");
    QCOMPARE(label6->text(), QStringLiteral("Другие мои программы"));
    QCOMPARE(label6->toolTip(), QStringLiteral(" Показать список программ "));
    QCOMPARE(textColour(label6), kBlue);
}

void TestAboutWindowLook::isAFixedToolWindowOfItsOwn()
{
    QVERIFY(m_window->isWindow());
    QCOMPARE(m_window->parentWidget(), nullptr);
    const Qt::WindowFlags flags = m_window->windowFlags();
    // A tool window has no taskbar button.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(!m_window->windowIcon().isNull());
    QVERIFY(!m_window->windowTitle().isEmpty());
    QVERIFY(!m_window->isModal());
}

void TestAboutWindowLook::label6BlinksBlueAndBlack()
{
    auto *label6 = control<QLabel>("Label6");
    auto *timer1 = control<QTimer>("Timer1");
    QVERIFY(timer1->isActive());
    QCOMPARE(timer1->interval(), 200);
    QCOMPARE(textColour(label6), kBlue);
    QTRY_COMPARE(textColour(label6), kBlack);
    QTRY_COMPARE(textColour(label6), kBlue);
    QTRY_COMPARE(textColour(label6), kBlack);
}

void TestAboutWindowLook::captionsFitTheirControls()
{
    auto *frame1 = control<QFrame>("Frame1");
    QVERIFY(m_window->rect().contains(frame1->geometry()));
    QVERIFY(m_window->rect().contains(control<QPlainTextEdit>("Text2")->geometry()));

    // Each link fits its caption and stays inside the frame's border.
    const QRect inside = frame1->contentsRect();
    for (const char *name : {"Label6", "Label9", "Label10", "Label4"}) {
        auto *link = control<QLabel>(name);
        const int needed = link->fontMetrics().horizontalAdvance(link->text());
        QVERIFY2(needed <= link->width(), name);
        QVERIFY2(link->fontMetrics().height() <= link->height(), name);
        QVERIFY2(inside.contains(link->geometry()), name);
    }

    // Label5's lines run up to the link that ends each of them, and no further; Label6 covers
    // the words that begin the second line.
    auto *label5 = control<QLabel>("Label5");
    const QStringList lines = label5->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    const QFontMetrics metrics = label5->fontMetrics();
    QVERIFY(3 * metrics.lineSpacing() <= label5->height());
    const char *lineEnds[] = {"Label9", "Label10", "Label4"};
    for (int line = 0; line < 3; ++line) {
        auto *link = control<QLabel>(lineEnds[line]);
        const int lineEnd = label5->x() + metrics.horizontalAdvance(lines[line]);
        QVERIFY2(lineEnd < link->x(), lineEnds[line]);
        // The link stands on its line.
        QCOMPARE(link->y(), label5->y() + line * metrics.lineSpacing());
    }
    auto *label6 = control<QLabel>("Label6");
    QVERIFY(lines[1].startsWith(label6->text()));
    QCOMPARE(label6->pos(), QPoint(label5->x(), label5->y() + metrics.lineSpacing()));
}

void TestAboutWindowLook::contactMessageNamesTheAuthorAndTheNumber()
{
    QWidget parent;
    showContactMessage(m_messages, &parent);
    QCOMPARE(m_messages.shown.size(), 1);
    const RecordingMessageBoxes::Shown &shown = m_messages.shown.first();
    QCOMPARE(shown.parent, &parent);
    QCOMPARE(shown.title, QStringLiteral("Прохор Семицветов"));
    QVERIFY(shown.text.contains(QStringLiteral("5820417")));
    QVERIFY(shown.text.contains(QStringLiteral("пейджер")));
}

// The links' text on the screen is their palette's link colour, blue, and Label6 blinks to black
// and back; also at scale 2 (the test runs a second time under QT_SCALE_FACTOR=2).
void TestAboutWindowLook::linksAreDrawnInTheLinkColour()
{
    auto *timer1 = control<QTimer>("Timer1");
    timer1->stop(); // the blinks below are driven one at a time
    auto *label6 = control<QLabel>("Label6");
    if (textColour(label6) != kBlue)
        QVERIFY(QMetaObject::invokeMethod(timer1, "timeout"));

    for (const char *name : {"Label6", "Label9", "Label10", "Label4"}) {
        auto *link = control<QLabel>(name);
        QCOMPARE(link->foregroundRole(), QPalette::Link);
        QCOMPARE(link->palette().color(QPalette::Link), kBlue);
        QVERIFY2(isDrawnIn(drawnTextColour(link), link->palette().color(QPalette::Link)),
                 qPrintable(QStringLiteral("%1 drawn in %2")
                                .arg(QLatin1String(name), drawnTextColour(link).name())));
    }
    QVERIFY(QMetaObject::invokeMethod(timer1, "timeout"));
    QCOMPARE(label6->palette().color(QPalette::Link), kBlack);
    QVERIFY(isDrawnIn(drawnTextColour(label6), kBlack));
    QVERIFY(QMetaObject::invokeMethod(timer1, "timeout"));
    QVERIFY(isDrawnIn(drawnTextColour(label6), kBlue));
}

void TestAboutWindowLook::escapeCloses_data()
{
    QTest::addColumn<QByteArray>("focused");
    QTest::newRow("description") << QByteArray("Text2");
    QTest::newRow("link") << QByteArray("Label9");
}

// Esc closes the window from the keyboard, wherever the focus is inside it.
void TestAboutWindowLook::escapeCloses()
{
    QFETCH(QByteArray, focused);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto *control = this->control<QWidget>(focused.constData());
    control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->hasFocus());
    QTest::keyClick(control, Qt::Key_Escape);
    QTRY_VERIFY(m_window.isNull());
}

// A screen reader finds one picture, the portrait, shown and named; no other node is an image.
void TestAboutWindowLook::oneImageToAScreenReader()
{
    const QList<QAccessibleInterface *> images = accessibleNodes(m_window, QAccessible::Graphic);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images.first()->object(), control<QLabel>("Picture1"));
    QCOMPARE(images.first()->text(QAccessible::Name), QStringLiteral("Автор в хорошем настроении"));
    QVERIFY(!images.first()->state().invisible);
    QVERIFY(!images.first()->rect().isEmpty());
}

QTEST_MAIN(TestAboutWindowLook)
#include "tst_aboutwindow_look.moc"
