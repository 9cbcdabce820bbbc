// The main window as it starts: its controls, their order and colours, the animated picture,
// and the help and contact windows it opens.
#include "about/AboutWindow.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/Form1Harness.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

// Checks the main window as the shared harness builds it, using the control pointers and helpers
// the harness provides. init makes a fresh window before every test and cleanup removes it, so
// each test starts from the state startState pins down. controls is data-driven: controls_data
// gives one row per control, and controls compares that control's twip rectangle, text, tool tip
// and accessible name with the widget. The animation tests stop Timer1 and fire its timeout by
// hand, so each turn of the eleven-element picture can be checked in order. The remaining tests
// cover tab order, colours that follow the palette, the single help window and the contact
// message.
class TestForm1Controls : public QObject, public Form1Harness
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void startState();
    void controls_data();
    void controls();
    void tabOrder();
    void coloursFollowThePalette();
    void animation();
    void animationIsSilentToScreenReaders();
    void helpWindow();
    void contactMessage();
    void animatedPictureIsOneImage();
};

void TestForm1Controls::startState()
{
    Form1 &w = m_h->window;
    QCOMPARE(w.windowTitle(), QStringLiteral(" QIR Кловикс   v.6.1"));
    QCOMPARE(w.size(), QSize(384, 285));
    // Equal minimum and maximum sizes make the window fixed-size, so it cannot be resized by
    // dragging.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!w.windowIcon().isNull());

    // Focus starts on the file-choice button, one of the two buttons enabled at start.
    QCOMPARE(QApplication::focusWidget(), m_sourceButton);
    // Start "1" and count "5" are the same defaults the number checks in tst_form1_modes fall back
    // to.
    QCOMPARE(w.state().savedStart, QStringLiteral("1"));
    QCOMPARE(w.state().savedCount, QStringLiteral("5"));
    // The saved list keeps CRLF line breaks while the box shows plain LF, so one empty line is
    // stored as "\r\n" and shown as "\n".
    QCOMPARE(w.state().savedNameList, QStringLiteral("\r\n"));
    QCOMPARE(m_nameListBox->toPlainText(), QStringLiteral("\n"));
    QCOMPARE(w.state().frameIndex, qint16(0));
    QVERIFY(w.state().outputFolder.isEmpty());
    QVERIFY(w.state().source.sourcePath.isEmpty());

    for (QLineEdit *text : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox,
                            m_outputFolderBox, m_sourceNameBox}) {
        // The object name passed to QVERIFY2 tells which box failed.
        QVERIFY2(locked(text), qPrintable(text->objectName()));
        QVERIFY(text->text().isEmpty());
    }
    QVERIFY(m_nameListBox->isReadOnly());
    // The read-only list box carries the Button colour rather than the Base colour an editable box
    // has.
    QVERIFY(hasColour(m_nameListBox, QPalette::Button));
    for (QCheckBox *check : {m_ownFolderCheck, m_keepNameCheck, m_nameListCheck}) {
        QVERIFY(!check->isEnabled());
        QVERIFY(!check->isChecked());
    }
    for (QPushButton *button : {m_writeButton, m_outputFolderButton, m_clearListButton,
                                m_openListButton, m_saveListButton})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(m_sourceButton->isEnabled());
    QVERIFY(m_helpButton->isEnabled());
    // No default button: away from the buttons, Enter presses none of them.
    m_nameListBox->setFocus();
    for (QPushButton *button : w.findChildren<QPushButton *>())
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));

    auto *timer = w.findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    // A 250 ms interval gives the four turns a second that the animation tests step through by
    // hand.
    QCOMPARE(timer->interval(), 250);
}

void TestForm1Controls::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips"); // left, top, width, height
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("accessibleName");

    // Tool tip and accessible name default to empty, so label rows give only name, rectangle and
    // text.
    const auto row = [](const char *name, QRect twips, const QString &text,
                        const QString &toolTip = QString(), const QString &accessible = QString()) {
        QTest::newRow(name) << QString::fromLatin1(name) << twips << text << toolTip << accessible;
    };
    // Geometry is given in twips at 15 to a pixel: Label6's {270, 75, 1770, 225} is expected at
    // pixel (18, 5) with size 118 by 15.
    row("Label6", {270, 75, 1770, 225}, "Выходная папка");
    row("Text7", {165, 330, 5445, 285}, "", "", "Выходная папка");
    row("Label5", {285, 675, 1785, 240}, "Имя файла-оригинала");
    row("Text8", {180, 915, 2625, 285}, "", "", "Имя файла-оригинала");
    row("Command6", {2970, 840, 1230, 375}, "Выбор файла", "Выбор файла-оригинала", "Выбор файла");
    row("Command3", {4380, 840, 1230, 375}, "Выбор папки", "Выбор выходной папки", "Выбор папки");
    row("Label2", {270, 1305, 2475, 240}, "Базовое имя первой копии");
    row("Label3", {3525, 1305, 1485, 240}, "Количество копий");
    row("Text5", {165, 1545, 1275, 285}, "", "Префикс имени файла-копии",
        "Префикс имени файла-копии");
    row("Text1", {1440, 1545, 555, 285}, "", "Начальный номер имени файла-копии",
        "Начальный номер имени файла-копии");
    row("Text6", {1995, 1545, 570, 285}, "", "Суффикс имени файла-копии",
        "Суффикс имени файла-копии");
    row("Label1", {2595, 1605, 135, 375}, ".");
    row("Text3", {2685, 1545, 600, 285}, "", "расширение файла-копии", "расширение файла-копии");
    row("Text2", {3810, 1545, 735, 285}, "", "Количество файлов, которое нужно записать.",
        "Количество копий");
    // The animated picture is one image to a screen reader; its elements, inside it, are none.
    row("Image1", {5100, 1515, 285, 360}, "", "", "Связаться с автором");
    // The eleven elements Image1_0 to Image1_10 share Image1's rectangle and have no text, tool
    // tip or accessible name.
    for (int element = 0; element <= 10; ++element) {
        const QByteArray name = "Image1_" + QByteArray::number(element);
        QTest::newRow(name.constData())
            << QString::fromLatin1(name) << QRect(5100, 1515, 285, 360) << ""
            << ""
            << "";
    }
    row("Label4", {270, 1920, 2490, 255}, "Список имён файлов-копий");
    // The list box starts with a single newline, matching the "\n" that startState sees.
    row("Text4", {165, 2145, 2895, 1605}, "\n",
        "По умолчанию, расширение файла-копии = расширению файла-оригинала",
        "Список имён файлов-копий");
    row("Check3", {3255, 2160, 2190, 270}, "Ввести имена копий", "", "Ввести имена копий");
    row("Check1", {3255, 2430, 2355, 375}, "Копию в отдельную папку", "",
        "Копию в отдельную папку");
    row("Check2", {3255, 2850, 2205, 225}, "Имя копии = имя файла", "", "Имя копии = имя файла");
    row("Command1", {3240, 3255, 2355, 375}, "Запись", "", "Запись");
    row("Command2", {3240, 3735, 2355, 375}, "Помощь", "Автора на расправу", "Помощь");
    row("Command7", {180, 3780, 960, 345}, "Открыть", "Открыть файл-список имён", "Открыть");
    row("Command8", {1140, 3780, 960, 345}, "Сохранить", "Сохранить список имён копий",
        "Сохранить");
    row("Command4", {2100, 3780, 960, 345}, "Очистить", "Очистить список имён файлов-копий",
        "Очистить");
}

void TestForm1Controls::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QString, accessibleName);

    // Controls are looked up by object name, so renaming a control breaks its row.
    auto *widget = m_h->window.findChild<QWidget *>(name);
    QVERIFY(widget);
    const bool element = name.startsWith(QLatin1String("Image1_"));
    // Elements must be children of Image1, not of the window; every other control sits directly on
    // the window.
    QCOMPARE(widget->parentWidget(),
             element ? m_h->window.findChild<QWidget *>(QStringLiteral("Image1")) : &m_h->window);
    // Position is mapped to window coordinates and the twips are truncated by integer division:
    // Text1's {1440, 1545, 555, 285} becomes (96, 103) with size 37 by 19. An element must sit at
    // (0, 0) inside Image1 to land on (340, 101).
    QCOMPARE(QRect(widget->mapTo(&m_h->window, QPoint(0, 0)), widget->size()),
             QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    // Only labels, buttons, line edits and plain text edits have their text read; any other kind
    // of widget compares as an empty string.
    QString shown;
    if (auto *label = qobject_cast<QLabel *>(widget))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        shown = button->text();
    else if (auto *line = qobject_cast<QLineEdit *>(widget))
        shown = line->text();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        shown = plain->toPlainText();
    QCOMPARE(shown, text);
    QCOMPARE(widget->toolTip(), toolTip);
    QCOMPARE(widget->accessibleName(), accessibleName);
    // Rows with an empty name skip the accessibility query, so the hidden elements are not
    // required to have an interface here.
    if (!accessibleName.isEmpty()) {
        // What a screen reader is told.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    }

    if (name.startsWith(QLatin1String("Image1_"))) {
        auto *picture = qobject_cast<QLabel *>(widget);
        QVERIFY(picture);
        QVERIFY(!picture->pixmap().isNull());
        QCOMPARE(picture->cursor().shape(), Qt::CrossCursor);
        // Only Image1_0 is visible before the first timer tick.
        QCOMPARE(picture->isVisible(), name == QLatin1String("Image1_0"));
    }
    // The horizontal part of the alignment is masked out, so any vertical alignment flags do not
    // affect the comparison.
    if (name == QLatin1String("Text5"))
        QCOMPARE(m_prefixBox->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    if (name == QLatin1String("Text1") || name == QLatin1String("Text2"))
        QCOMPARE(box(name)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    if (name == QLatin1String("Command1") || name == QLatin1String("Label1"))
        QVERIFY(widget->font().bold());
    if (name == QLatin1String("Text4"))
        QCOMPARE(m_nameListBox->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestForm1Controls::tabOrder()
{
    // With every control enabled, Tab walks them in this order and comes back round.
    chooseSource(makeSource(QStringLiteral("src/a.txt")));
    // Ticking Check1 enables Check2. The three list buttons start disabled and are enabled
    // directly, because Tab skips disabled widgets and they would drop out of the walk.
    clickCheck(m_ownFolderCheck);
    for (QWidget *widget :
         {static_cast<QWidget *>(m_clearListButton), static_cast<QWidget *>(m_openListButton),
          static_cast<QWidget *>(m_saveListButton)})
        widget->setEnabled(true);
    // Nineteen names mean eighteen Tab presses; the final Command6 shows that the walk wraps back
    // to the start.
    const QStringList expected = {"Command6", "Command3", "Text5",    "Text1",    "Text6",
                                  "Text3",    "Text2",    "Text4",    "Command1", "Command2",
                                  "Check1",   "Check2",   "Check3",   "Command4", "Text7",
                                  "Text8",    "Command7", "Command8", "Command6"};
    m_sourceButton->setFocus(Qt::TabFocusReason);
    QStringList walked = {QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(walked, expected);
}

void TestForm1Controls::coloursFollowThePalette()
{
    chooseSource(makeSource(QStringLiteral("src/a.txt")));
    // The original palette is kept so the application can be restored for the next test.
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Base, QColor(20, 20, 30));
    dark.setColor(QPalette::Button, QColor(60, 60, 70));
    QApplication::setPalette(dark);
    // Editable boxes should take the palette's Base colour, while the locked output-folder box and
    // the list box take its Button colour as their Base. That is why 20,20,30 is expected once and
    // 60,60,70 twice.
    const auto followed = [this] {
        return m_startBox->palette().color(QPalette::Base) == QColor(20, 20, 30) &&
            m_outputFolderBox->palette().color(QPalette::Base) == QColor(60, 60, 70) &&
            m_nameListBox->palette().color(QPalette::Base) == QColor(60, 60, 70);
    };
    // QTRY_VERIFY polls while processing events, because a palette change reaches widgets through
    // the event loop.
    QTRY_VERIFY(followed());
    QApplication::setPalette(original);
    // After the restore at least one comparison must fail, which shows the colours are taken from
    // the palette rather than fixed values that happen to match.
    QTRY_VERIFY(!followed());
    // Swapping the palette must not change which boxes are editable or locked.
    QVERIFY(editable(m_startBox));
    QVERIFY(locked(m_outputFolderBox));
}

void TestForm1Controls::animation()
{
    auto *timer = m_h->window.findChild<QTimer *>(QStringLiteral("Timer1"));
    timer->stop(); // the ticks below are driven one at a time
    // Returns the one visible element, -1 when none is visible and -2 when two are, so either
    // fault fails the comparison.
    const auto shownElement = [this] {
        int shown = -1;
        for (int element = 0; element <= 10; ++element) {
            auto *picture =
                m_h->window.findChild<QLabel *>(QStringLiteral("Image1_%1").arg(element));
            if (picture->isVisible()) {
                if (shown != -1)
                    return -2; // two at once
                shown = element;
            }
        }
        return shown;
    };
    QCOMPARE(shownElement(), 0);
    for (int tick = 1; tick <= 22; ++tick) {
        // Invoking the timeout signal runs the window's tick at once; with eleven elements, ticks
        // 11 and 22 wrap back to element 0.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(shownElement(), tick % 11);
        // frameIndex must follow the element that is shown.
        QCOMPARE(m_h->window.state().frameIndex, qint16(tick % 11));
    }
}

// The picture takes turns four times a second for as long as the window is open, each turn an
// element shown and one hidden: Qt hands an event about an object on to the screen reader only
// through the object's valid accessible interface, and the elements have none, so a screen
// reader hears none of the turns. The picture itself and the other controls it hears.
void TestForm1Controls::animationIsSilentToScreenReaders()
{
    auto *timer = m_h->window.findChild<QTimer *>(QStringLiteral("Timer1"));
    timer->stop();
    // Every turn is checked with the elements as that turn leaves them, before the next timeout
    // advances the picture.
    for (int tick = 0; tick < 11; ++tick) {
        for (auto *frame : m_h->window.findChildren<QLabel *>(QRegularExpression("^Image1_"))) {
            for (const QAccessible::Event type :
                 {QAccessible::ObjectShow, QAccessible::ObjectHide}) {
                // A QAccessibleEvent built for an object that has no interface carries a null one,
                // and the test requires that for both show and hide on every element.
                QAccessibleEvent event(frame, type);
                QVERIFY2(!event.accessibleInterface(), qPrintable(frame->objectName()));
            }
        }
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    }
    // Image1 and an ordinary text box must still have an interface, so the silence cannot come
    // from accessibility being off altogether.
    for (QWidget *heard : {m_h->window.findChild<QWidget *>(QStringLiteral("Image1")),
                           static_cast<QWidget *>(m_prefixBox)}) {
        QAccessibleEvent event(heard, QAccessible::ObjectShow);
        QVERIFY(event.accessibleInterface());
    }
}

void TestForm1Controls::helpWindow()
{
    // Only visible top-level AboutWindow instances are counted, so a hidden but undeleted one is
    // ignored.
    const auto aboutWindows = [] {
        QList<AboutWindow *> found;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *about = qobject_cast<AboutWindow *>(widget); about && about->isVisible())
                found.append(about);
        }
        return found;
    };
    QVERIFY(aboutWindows().isEmpty());
    QTest::mouseClick(m_helpButton, Qt::LeftButton);
    QCOMPARE(aboutWindows().size(), 1);
    // QPointer becomes null when the window is deleted, which lets the test tell deletion apart
    // from hiding.
    QPointer<AboutWindow> first = aboutWindows().first();
    QTest::mouseClick(m_helpButton, Qt::LeftButton);
    // A second press opens no new window; the same one stays the only visible one.
    QCOMPARE(aboutWindows(), QList<AboutWindow *> {first.data()});
    // With no parent, the help window is a top-level window of its own.
    QVERIFY(!first->parentWidget());

    // Closed by its own close box, the next press makes a fresh one.
    first->close();
    // Deletion may happen later from the event loop, hence QTRY_VERIFY.
    QTRY_VERIFY(first.isNull());
    QTest::mouseClick(m_helpButton, Qt::LeftButton);
    QCOMPARE(aboutWindows().size(), 1);

    // Closing the main window closes it too.
    QPointer<AboutWindow> second = aboutWindows().first();
    m_h->window.close();
    // Either deletion or hiding counts as closed.
    QTRY_VERIFY(second.isNull() || !second->isVisible());
    QVERIFY(aboutWindows().isEmpty());
}

void TestForm1Controls::contactMessage()
{
    // Whichever element shows, before any source is chosen.
    auto *timer = m_h->window.findChild<QTimer *>(QStringLiteral("Timer1"));
    // With the timer stopped, each element is clicked during its own turn, and firing timeout by
    // hand brings up the next one.
    timer->stop();
    for (int element = 0; element < 11; ++element) {
        auto *picture = m_h->window.findChild<QLabel *>(QStringLiteral("Image1_%1").arg(element));
        QVERIFY(picture->isVisible());
        QTest::mouseClick(picture, Qt::LeftButton);
        // The harness records every message box: one more entry per click, each parented to the
        // main window.
        QCOMPARE(m_h->messages.shown.size(), element + 1);
        QCOMPARE(m_h->messages.shown.last().parent, &m_h->window);
        QVERIFY(!m_h->messages.shown.last().text.isEmpty());
        QMetaObject::invokeMethod(timer, "timeout");
    }
    // Every element shows the same message, so it makes no difference which turn a user clicks on.
    for (const auto &shown : m_h->messages.shown)
        QCOMPARE(shown.text, m_h->messages.shown.first().text);
}

// A screen reader finds the animated picture as one shown image with its name, whichever
// element shows, and no node for the hidden elements.
void TestForm1Controls::animatedPictureIsOneImage()
{
    auto *timer = m_h->window.findChild<QTimer *>(QStringLiteral("Timer1"));
    timer->stop();
    for (int tick = 0; tick < 11; ++tick) {
        const QList<QAccessibleInterface *> images =
            accessibleNodes(&m_h->window, QAccessible::Graphic);
        // Exactly one Graphic node per turn; a second one would mean an element had entered the
        // tree.
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.first()->object(),
                 m_h->window.findChild<QWidget *>(QStringLiteral("Image1")));
        QCOMPARE(images.first()->text(QAccessible::Name), QStringLiteral("Связаться с автором"));
        QVERIFY(!images.first()->state().invisible);
        QVERIFY(!images.first()->rect().isEmpty());
        // No children means the elements are not exposed beneath the picture either.
        QCOMPARE(images.first()->childCount(), 0);
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    }
}

QTEST_MAIN(TestForm1Controls)
#include "tst_form1_controls.moc"
