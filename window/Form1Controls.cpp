/*
 * Builds the main window's controls as children of the window, each at a fixed place given through
 * fromTwips, then sets their Tab order and picks one font that fits them all. setUpControls runs
 * these three steps in order. The other two steps read the pointers, captions and sizes that
 * createControls leaves in the members. Text boxes start locked, and only the source and help
 * buttons start enabled; the window unlocks the rest once a source file is chosen. The animation
 * frames, the list box and the timer are set up here but not started or filled with behaviour; the
 * window supplies that.
 */
#include "window/Form1Controls.h"

#include "widgets/BoxColour.h"
#include "widgets/TabOrder.h"
#include "widgets/Twips.h"
#include "window/AnimatedPicture.h"
#include "window/TypingLimit.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

// The user types at most this many characters into the start, extension and count boxes.
constexpr int kTypedBoxLength = 5;

// The animation timer's period, four ticks a second; the timer is only configured here, and
// whoever starts it decides when the frames turn.
constexpr int kAnimationIntervalMs = 250;

// Each control gets the window as parent, so Qt deletes it with the window, and an object name by
// which the window's code finds it.
QLabel *makeLabel(QWidget *window, const char *name, const QString &text, QRect place)
{
    auto *label = new QLabel(text, window);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    return label;
}

// Every box starts locked; the window unlocks the ones the user may type into.
QLineEdit *makeBox(QWidget *window, const char *name, QRect place, const QString &toolTip,
                   const QString &accessibleName)
{
    // The box's tooltip and accessible name may differ: the output-folder and source-name boxes
    // pass an empty tooltip but still get a name a screen reader can say.
    auto *box = new QLineEdit(window);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(place);
    box->setToolTip(toolTip);
    box->setAccessibleName(accessibleName);
    setBoxEditable(box, false);
    return box;
}

// The enabled flag lets the source and help buttons work from the start while the others wait for
// a source.
QPushButton *makeButton(QWidget *window, const char *name, const QString &text,
                        const QString &toolTip, QRect place, bool enabled)
{
    auto *button = new QPushButton(text, window);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setToolTip(toolTip);
    button->setAccessibleName(text);
    button->setEnabled(enabled);
    // Enter presses the focused button, as on the platform this program comes from; there is no
    // default button besides.
    button->setAutoDefault(true);
    return button;
}

// The mode boxes wait, disabled, until a source file is chosen.
QCheckBox *makeCheckBox(QWidget *window, const char *name, const QString &text, QRect place)
{
    auto *check = new QCheckBox(text, window);
    check->setObjectName(QLatin1String(name));
    check->setGeometry(place);
    check->setAccessibleName(text);
    check->setEnabled(false);
    return check;
}

} // namespace

// Creation must come first: arrangeTabOrder and fitFonts dereference the member pointers, and
// fitFonts measures the captions and sizes set during creation.
void Form1Controls::setUpControls(QWidget *window)
{
    createControls(window);
    arrangeTabOrder();
    fitFonts(window);
}

// Labels are made before the box or row they name, and each place is converted from the layout
// units by fromTwips.
void Form1Controls::createControls(QWidget *window)
{
    m_outputFolderLabel = makeLabel(window, "Label6", QStringLiteral("Выходная папка"),
                                    fromTwips(270, 75, 1770, 225));
    m_outputFolderBox = makeBox(window, "Text7", fromTwips(165, 330, 5445, 285), QString(),
                                QStringLiteral("Выходная папка"));
    m_sourceNameLabel = makeLabel(window, "Label5", QStringLiteral("Имя файла-оригинала"),
                                  fromTwips(285, 675, 1785, 240));
    m_sourceNameBox = makeBox(window, "Text8", fromTwips(180, 915, 2625, 285), QString(),
                              QStringLiteral("Имя файла-оригинала"));
    m_sourceButton =
        makeButton(window, "Command6", QStringLiteral("Выбор файла"),
                   QStringLiteral("Выбор файла-оригинала"), fromTwips(2970, 840, 1230, 375), true);
    m_outputFolderButton =
        makeButton(window, "Command3", QStringLiteral("Выбор папки"),
                   QStringLiteral("Выбор выходной папки"), fromTwips(4380, 840, 1230, 375), false);
    m_nameRowLabel = makeLabel(window, "Label2", QStringLiteral("Базовое имя первой копии"),
                               fromTwips(270, 1305, 2475, 240));
    m_countLabel = makeLabel(window, "Label3", QStringLiteral("Количество копий"),
                             fromTwips(3525, 1305, 1485, 240));

    const QString prefixTip = QStringLiteral("Префикс имени файла-копии");
    m_prefixBox = makeBox(window, "Text5", fromTwips(165, 1545, 1275, 285), prefixTip, prefixTip);
    // Right alignment keeps the prefix's last character against the start box, so the row reads as
    // one name.
    m_prefixBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QString startTip = QStringLiteral("Начальный номер имени файла-копии");
    m_startBox = makeBox(window, "Text1", fromTwips(1440, 1545, 555, 285), startTip, startTip);
    m_startBox->setAlignment(Qt::AlignCenter);
    const QString suffixTip = QStringLiteral("Суффикс имени файла-копии");
    m_suffixBox = makeBox(window, "Text6", fromTwips(1995, 1545, 570, 285), suffixTip, suffixTip);
    m_extensionDot =
        makeLabel(window, "Label1", QStringLiteral("."), fromTwips(2595, 1605, 135, 375));
    m_extensionDot->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QString extensionTip = QStringLiteral("расширение файла-копии");
    m_extensionBox =
        makeBox(window, "Text3", fromTwips(2685, 1545, 600, 285), extensionTip, extensionTip);
    m_countBox = makeBox(window, "Text2", fromTwips(3810, 1545, 735, 285),
                         QStringLiteral("Количество файлов, которое нужно записать."),
                         QStringLiteral("Количество копий"));
    m_countBox->setAlignment(Qt::AlignCenter);
    // Only these three boxes are limited, each to kTypedBoxLength (5) characters; prefix and
    // suffix take any length.
    for (QLineEdit *box : {m_startBox, m_extensionBox, m_countBox})
        new TypingLimit(box, kTypedBoxLength);

    m_animation = new AnimatedPicture(window);
    m_animation->setObjectName(QStringLiteral("Image1"));
    m_animation->setGeometry(fromTwips(5100, 1515, 285, 360));
    // A click on the picture tells how to reach the author; a screen reader says so too.
    m_animation->setAccessibleName(QStringLiteral("Связаться с автором"));
    // Every frame covers the whole picture and only element 0 is shown at first, so exactly one
    // element is visible until the animation changes it.
    for (int element = 0; element < kAnimationElementCount; ++element) {
        auto *frame = new AnimationFrame(m_animation);
        frame->setObjectName(QStringLiteral("Image1_%1").arg(element));
        frame->setGeometry(m_animation->rect());
        frame->setPixmap(animationPicture(element));
        frame->setCursor(Qt::CrossCursor);
        frame->setVisible(element == 0);
        m_animationFrames[std::size_t(element)] = frame;
    }

    m_nameListLabel = makeLabel(window, "Label4", QStringLiteral("Список имён файлов-копий"),
                                fromTwips(270, 1920, 2490, 255));
    m_nameListBox = new QPlainTextEdit(window);
    m_nameListBox->setObjectName(QStringLiteral("Text4"));
    m_nameListBox->setGeometry(fromTwips(165, 2145, 2895, 1605));
    m_nameListBox->setToolTip(
        QStringLiteral("По умолчанию, расширение файла-копии = расширению файла-оригинала"));
    m_nameListBox->setAccessibleName(QStringLiteral("Список имён файлов-копий"));
    // The scroll bar stays visible even for a short list, so the box's text width does not change
    // as lines are added.
    m_nameListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the box instead of typing a tab character, which keeps the chain from
    // arrangeTabOrder usable through the list.
    m_nameListBox->setTabChangesFocus(true);
    // The list box is locked like the line boxes until the window decides the list may be edited.
    setBoxEditable(m_nameListBox, false);

    m_nameListCheck = makeCheckBox(window, "Check3", QStringLiteral("Ввести имена копий"),
                                   fromTwips(3255, 2160, 2190, 270));
    m_ownFolderCheck = makeCheckBox(window, "Check1", QStringLiteral("Копию в отдельную папку"),
                                    fromTwips(3255, 2430, 2355, 375));
    m_keepNameCheck = makeCheckBox(window, "Check2", QStringLiteral("Имя копии = имя файла"),
                                   fromTwips(3255, 2850, 2205, 225));

    // Writing needs a source, so the write button starts disabled; allowSourceWork enables it
    // after a choice.
    m_writeButton = makeButton(window, "Command1", QStringLiteral("Запись"), QString(),
                               fromTwips(3240, 3255, 2355, 375), false);
    m_helpButton =
        makeButton(window, "Command2", QStringLiteral("Помощь"),
                   QStringLiteral("Автора на расправу"), fromTwips(3240, 3735, 2355, 375), true);
    m_openListButton = makeButton(window, "Command7", QStringLiteral("Открыть"),
                                  QStringLiteral("Открыть файл-список имён"),
                                  fromTwips(180, 3780, 960, 345), false);
    m_saveListButton = makeButton(window, "Command8", QStringLiteral("Сохранить"),
                                  QStringLiteral("Сохранить список имён копий"),
                                  fromTwips(1140, 3780, 960, 345), false);
    m_clearListButton = makeButton(window, "Command4", QStringLiteral("Очистить"),
                                   QStringLiteral("Очистить список имён файлов-копий"),
                                   fromTwips(2100, 3780, 960, 345), false);

    // The timer is owned by the window and is given only its period here; nothing starts it in
    // this file.
    m_animationTimer = new QTimer(window);
    m_animationTimer->setObjectName(QStringLiteral("Timer1"));
    m_animationTimer->setInterval(kAnimationIntervalMs);
}

void Form1Controls::arrangeTabOrder()
{
    // The list is the order handed to chainTabOrder: the working controls first, then the
    // display-only boxes and the list-file buttons last.
    chainTabOrder({m_sourceButton, m_outputFolderButton, m_prefixBox, m_startBox, m_suffixBox,
                   m_extensionBox, m_countBox, m_nameListBox, m_writeButton, m_helpButton,
                   m_ownFolderCheck, m_keepNameCheck, m_nameListCheck, m_clearListButton,
                   m_outputFolderBox, m_sourceNameBox, m_openListButton, m_saveListButton});
}

// The controls have fixed places and sizes; the platform's UI font is often wider than the one
// they were laid out for. Take the largest size (and, where the system has one, a condensed face)
// at which every caption and box line fits its control.
void Form1Controls::fitFonts(QWidget *window)
{
    // Style metrics give the box frame width and the check-box indicator plus its gap, so fits can
    // reserve the room the style draws around text.
    const QStyle *style = window->style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth) +
        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);

    // fits checks one candidate font against every caption: labels need text width and height
    // within the label, check boxes need indicator + text + 1 pixel, buttons need text + 2 frames
    // + 6 in width and height + 2 frames + 2 in height. For a button 80 pixels wide with frame 2,
    // a caption of 70 pixels passes, since 70 + 4 + 6 = 80, and one of 71 fails.
    const auto fits = [&](const QFont &font) {
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics metrics(font);
        const QFontMetrics boldMetrics(bold);
        for (const QLabel *control : {m_nameRowLabel, m_countLabel, m_nameListLabel,
                                      m_sourceNameLabel, m_outputFolderLabel}) {
            if (metrics.horizontalAdvance(control->text()) > control->width() ||
                metrics.height() > control->height())
                return false;
        }
        for (const QCheckBox *control : {m_ownFolderCheck, m_keepNameCheck, m_nameListCheck}) {
            if (indicator + metrics.horizontalAdvance(control->text()) + 1 > control->width() ||
                metrics.height() > control->height())
                return false;
        }
        for (const QPushButton *control :
             {m_writeButton, m_helpButton, m_outputFolderButton, m_clearListButton, m_sourceButton,
              m_openListButton, m_saveListButton}) {
            // The write button ends up bold, so it is measured with bold metrics; a bold caption
            // is wider than the same text in the regular face.
            const QFontMetrics &used = control == m_writeButton ? boldMetrics : metrics;
            if (used.horizontalAdvance(control->text()) + 2 * frame + 6 > control->width() ||
                used.height() + 2 * frame + 2 > control->height())
                return false;
        }
        // A box line: the text's height inside the frame.
        return metrics.height() + 2 * frame <= m_startBox->height() - 2;
    };

    const QFont base = window->font();
    // pointSizeF() is -1 when the font is sized in pixels, so 9 points is used as the starting
    // size then.
    const qreal largest = base.pointSizeF() > 0 ? base.pointSizeF() : 9.0;
    QFont chosen = base;
    bool found = false;
    // Sizes fall in half-point steps from the largest to 6, and at each size the normal width is
    // tried before SemiCondensed; the first fit wins. Starting at 9, the order is 9 normal, 9
    // condensed, 8.5 normal, and so on, so a condensed face at a larger size beats a normal one at
    // a smaller size.
    for (qreal size = largest; size >= 6.0 && !found; size -= 0.5) {
        for (const int stretch : {int(QFont::Unstretched), int(QFont::SemiCondensed)}) {
            QFont candidate = base;
            candidate.setPointSizeF(size);
            candidate.setStretch(stretch);
            if (fits(candidate)) {
                chosen = candidate;
                found = true;
                break;
            }
        }
    }
    // When nothing fits, even at 6 points, the window's own font is used at 6 points with its
    // original stretch.
    if (!found)
        chosen.setPointSizeF(6.0);
    // Children without a font of their own inherit this one, which is why only the write button
    // and the dot are set separately below.
    window->setFont(chosen);

    // The write button and the dot between suffix and extension are bold, the dot a little
    // larger than the rest.
    QFont bold = chosen;
    bold.setBold(true);
    m_writeButton->setFont(bold);
    QFont dot = bold;
    // The dot is scaled by 9.75 / 8.25, about 1.18: with a chosen size of 9 points the dot is
    // about 10.6 points.
    dot.setPointSizeF(chosen.pointSizeF() * 9.75 / 8.25);
    m_extensionDot->setFont(dot);
}
