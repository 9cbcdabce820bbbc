#include "about/AboutWindow.h"
#include "dialogs/LinkOpener.h"
#include "dialogs/MessageBoxes.h"
#include "tests/support/ScriptedServices.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtTest>

namespace {

const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

QColor textColour(const QWidget *label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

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
    void contactMessageNamesTheAuthorAndTheNumber();

private:
    AboutWindow *showWindow();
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
    QPointer<AboutWindow> m_window;
};

void TestAboutWindow::init()
{
    m_links.opened.clear();
    m_links.succeed = true;
    m_messages.shown.clear();
    m_window = showWindow();
}

void TestAboutWindow::cleanup()
{
    delete m_window;
}

AboutWindow *TestAboutWindow::showWindow()
{
    auto *window = new AboutWindow(m_links, m_messages);
    window->show();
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
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(!m_window->windowIcon().isNull());
    QVERIFY(!m_window->windowTitle().isEmpty());
    QVERIFY(!m_window->isModal());
}

void TestAboutWindow::label6WidensOnceAndUncoversThePicture()
{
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

void TestAboutWindow::label6BlinksBlueAndBlack()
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

void TestAboutWindow::linksOpenTheirAddresses_data()
{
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
    auto *link = control<QLabel>(label.toLatin1().constData());
    QCOMPARE(textColour(link), kBlue);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!link->toolTip().isEmpty());

    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 1);
    QCOMPARE(m_links.opened.first().toString(QUrl::FullyEncoded), address);
    // A second click opens the address once more.
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 2);
    QCOMPARE(m_links.opened.last().toString(QUrl::FullyEncoded), address);
    QVERIFY(m_messages.shown.isEmpty());
    QCOMPARE(m_window->width(), 329);
}

void TestAboutWindow::aLinkTakesBackAReleaseOutsideIt()
{
    auto *link = control<QLabel>("Label10");
    QTest::mousePress(link, Qt::LeftButton);
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 5, link->height() / 2));
    QVERIFY(m_links.opened.isEmpty());
    // A right click is no click either.
    QTest::mouseClick(link, Qt::RightButton);
    QVERIFY(m_links.opened.isEmpty());
}

void TestAboutWindow::anAddressThatCannotBeOpenedIsNamed()
{
    m_links.succeed = false;
    QTest::mouseClick(control<QLabel>("Label4"), Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 1);
    QCOMPARE(m_messages.shown.size(), 1);
    const RecordingMessageBoxes::Shown &shown = m_messages.shown.first();
    QCOMPARE(shown.parent, m_window.data());
    QCOMPARE(shown.title, QStringLiteral("Кловикс"));
    QVERIFY2(shown.text.contains(QStringLiteral(
                 "https://pager.example.org/whitepages/cmd.php?uin=5820417&action=add")),
             qPrintable(shown.text));

    QTest::mouseClick(control<QLabel>("Label9"), Qt::LeftButton);
    QCOMPARE(m_messages.shown.size(), 2);
    QVERIFY(m_messages.shown.last().text.contains(QStringLiteral("mailto:prokhor@example.net")));
}

void TestAboutWindow::closingDeletesTheWindowAndANewOneStartsNarrow()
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

void TestAboutWindow::captionsFitTheirControls()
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

void TestAboutWindow::contactMessageNamesTheAuthorAndTheNumber()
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

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
