#include "about/AboutWindow.h"

#include "about/AuthorContacts.h"
#include "about/LinkLabel.h"
#include "dialogs/LinkOpener.h"
#include "dialogs/MessageBoxes.h"
#include "resources/Pictures.h"
#include "widgets/BoxColour.h"
#include "widgets/TabOrder.h"
#include "widgets/Twips.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>

namespace {

constexpr int kNarrowWidth = 4935;
constexpr int kWideWidth = 9045;
constexpr int kHeight = 3915;
constexpr int kBlinkMilliseconds = 200;

// The link colour and the colour it blinks to.
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

// The whole layout is in pixels, so the text is too: the size at which the captions fit their
// labels and the three contact lines meet the three link labels.
constexpr int kFontPixelSize = 11;

const QString kCaption = QStringLiteral("Кловикс — слово автору");

const QString kDescription = QStringLiteral(
    "Кловикс делает много копий одного файла под разными именами: все копии в одну папку "
    "или каждую копию в отдельную папку.\n"
    "\n"
    "Имя копии складывается из префикса, номера, суффикса и расширения. Номер растёт "
    "на единицу от копии к копии, а расширение у копий то же, что у оригинала.\n"
    "\n"
    "Пример: префикс «ds», начальный номер «2», суффикс «ty», расширение «htm» и 9 копий "
    "дают файлы с именами от «ds2ty.htm» до «ds10ty.htm»: ds2ty.htm, ds3ty.htm, … "
    "ds10ty.htm.\n"
    "\n"
    "Если префикс или суффикс не нужен, оставьте его поле пустым: тогда копии будут "
    "называться просто 2.htm, 3.htm и так далее.\n"
    "\n"
    "Как это делается: нажмите «Выбор файла» и укажите файл-оригинал. Копии лягут в его "
    "папку; другую папку можно выбрать кнопкой «Выбор папки». Задайте имя первой копии "
    "и количество копий и нажмите «Запись».\n"
    "\n"
    "Имена можно задать и списком: отметьте «Ввести имена копий» и впишите их по одному "
    "в строке (Enter допишет расширение оригинала) или откройте готовый список кнопкой "
    "«Открыть». Список сохраняется в файл с расширением .lst.\n"
    "\n"
    "С отметкой «Копию в отдельную папку» каждая копия ляжет в свою папку, названную по "
    "имени копии. Если отметить ещё и «Имя копии = имя файла», копии сохранят имя "
    "оригинала, по одной в пронумерованных папках.\n"
    "\n"
    "Файлы с такими же именами заменяются без вопросов.");

const QString kOtherPrograms = QStringLiteral(
    "Другие мои программы\n"
    "\n"
    "Все они бесплатны, работают без установки и лежат на моей странице example.net.\n"
    "\n"
    "• Сверка двух папок: показывает, каких файлов не хватает в одной из них и какие "
    "отличаются.\n"
    "\n"
    "• Составитель списков имён для Кловикса: готовит файлы .lst по шаблону, например "
    "все дни месяца или все буквы алфавита.\n"
    "\n"
    "• Напоминалка о перерывах: раз в час тихо предлагает встать из-за компьютера.\n"
    "\n"
    "• Часы-секундомер в углу экрана.\n"
    "\n"
    "Пишите, чего вам не хватает: самые нужные программы я пишу по вашим письмам.");

// One line for each link label, which sits at the end of its line.
const QString kContactLines = QStringLiteral("Пишите мне письма:\n"
                                             "Другие мои программы живут на\n"
                                             "Поболтать в интернет-пейджере:");

const QString kOtherProgramsCaption = QStringLiteral("Другие мои программы");
const QString kOtherProgramsTooltip = QStringLiteral(" Показать список программ ");
const QString kEmailTooltip = QStringLiteral(" Написать письмо автору ");
const QString kWebPageTooltip = QStringLiteral(" Открыть страницу автора ");
const QString kMessengerTooltip = QStringLiteral(" Добавить автора в контакты пейджера ");
const QString kPortraitTooltip = QStringLiteral(" Автор в хорошем настроении ");

QPlainTextEdit *makeReadOnlyBox(const QString &name, const QString &text, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setPlainText(text);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true); // Tab goes on to the links
    setBoxEditable(box, false);
    return box;
}

// A link label draws its text in its palette's link colour (LinkLabel), so that is the colour set.
void setLinkColour(QWidget *link, const QColor &colour)
{
    QPalette palette = link->palette();
    palette.setColor(QPalette::Link, colour);
    link->setPalette(palette);
}

// The author's portrait: the three faces of the animation side by side, enlarged by whole
// pixels so that they stay sharp.
QPixmap portrait(QSize size, qreal devicePixelRatio)
{
    QPixmap picture(size * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(QColor(255, 248, 224));
    QPainter painter(&picture);
    const int elements[] = {0, 1, 2};
    const int scale = 4;
    const QSize face(19 * scale, 24 * scale);
    const int gap = (size.width() - 3 * face.width()) / 4;
    int x = gap;
    for (int element : elements) {
        painter.drawPixmap(QRect(QPoint(x, (size.height() - face.height()) / 2), face),
                           animationPicture(element));
        x += face.width() + gap;
    }
    return picture;
}

} // namespace

AboutWindow::AboutWindow(LinkOpener &links, MessageBoxes &messages, QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                  Qt::MSWindowsFixedSizeDialogHint),
      m_links(links),
      m_messages(messages)
{
    setObjectName(QStringLiteral("about"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the help never ends the program; only the main window does.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(kCaption);
    setWindowIcon(::windowIcon()); // the program's icon, not QWidget's own getter

    QFont textFont = font();
    textFont.setPixelSize(kFontPixelSize);
    setFont(textFont);

    setFixedSize(twipsToPixels(kNarrowWidth), twipsToPixels(kHeight));
    createControls();
    fitLinkLabels();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setObjectName(QStringLiteral("Timer1"));
    m_blinkTimer->setInterval(kBlinkMilliseconds);
    connect(m_blinkTimer, &QTimer::timeout, this, &AboutWindow::blinkOtherProgramsLink);
    m_blinkTimer->start();

    // Esc closes the help from the keyboard, as it closes a dialog.
    m_closeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(m_closeShortcut, &QShortcut::activated, this, &QWidget::close);
}

void AboutWindow::createControls()
{
    // The portrait lies under the description and shows only when the description is hidden.
    m_portrait = new QLabel(this);
    m_portrait->setObjectName(QStringLiteral("Picture1"));
    m_portrait->setGeometry(fromTwips(240, 120, 4545, 2715));
    m_portrait->setFrameShape(QFrame::Panel);
    m_portrait->setFrameShadow(QFrame::Sunken);
    m_portrait->setLineWidth(1);
    m_portrait->setAlignment(Qt::AlignCenter);
    m_portrait->setPixmap(portrait(m_portrait->contentsRect().size(), devicePixelRatioF()));
    m_portrait->setToolTip(kPortraitTooltip);
    // One picture to a screen reader, named as the tooltip names it.
    m_portrait->setAccessibleName(kPortraitTooltip.trimmed());

    m_descriptionBox = makeReadOnlyBox(QStringLiteral("Text2"), kDescription, this);
    m_descriptionBox->setGeometry(fromTwips(165, 120, 4650, 2730));
    m_descriptionBox->setAccessibleName(QStringLiteral("О программе"));

    // Beyond the starting width: seen only once the window is widened, and hidden until then so
    // that Tab does not lead into it unseen.
    m_otherProgramsBox = makeReadOnlyBox(QStringLiteral("Text1"), kOtherPrograms, this);
    m_otherProgramsBox->setGeometry(fromTwips(4980, 120, 3870, 3660));
    m_otherProgramsBox->setAccessibleName(QStringLiteral("Другие программы автора"));
    m_otherProgramsBox->hide();

    m_contactsFrame = new QFrame(this);
    m_contactsFrame->setObjectName(QStringLiteral("Frame1"));
    m_contactsFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_contactsFrame->setGeometry(fromTwips(150, 2880, 4680, 900));

    m_contactLines = new QLabel(kContactLines, m_contactsFrame);
    m_contactLines->setObjectName(QStringLiteral("Label5"));
    m_contactLines->setGeometry(fromTwips(90, 195, 3495, 600));
    m_contactLines->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The link to the other programs lies exactly over the same words at the start of the second
    // contact line. It paints its own background so that the words beneath do not darken it
    // while it shows blue.
    m_otherProgramsLink = new LinkLabel(kOtherProgramsCaption, m_contactsFrame);
    m_otherProgramsLink->setObjectName(QStringLiteral("Label6"));
    m_otherProgramsLink->setGeometry(fromTwips(90, 390, 1890, 225));
    m_otherProgramsLink->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_otherProgramsLink->setAutoFillBackground(true);
    m_otherProgramsLink->setToolTip(kOtherProgramsTooltip);
    connect(m_otherProgramsLink, &LinkLabel::clicked, this, &AboutWindow::widen);

    m_emailLink = new LinkLabel(AuthorContacts::kEmailAddress, m_contactsFrame);
    m_emailLink->setObjectName(QStringLiteral("Label9"));
    m_emailLink->setGeometry(fromTwips(3540, 195, 1095, 225));
    m_emailLink->setToolTip(kEmailTooltip);
    connect(m_emailLink, &LinkLabel::clicked, this,
            [this] { openLink(AuthorContacts::emailUrl()); });

    m_webPageLink = new LinkLabel(AuthorContacts::kWebPageCaption, m_contactsFrame);
    m_webPageLink->setObjectName(QStringLiteral("Label10"));
    m_webPageLink->setGeometry(fromTwips(3120, 390, 1500, 225));
    m_webPageLink->setToolTip(kWebPageTooltip);
    connect(m_webPageLink, &LinkLabel::clicked, this,
            [this] { openLink(AuthorContacts::webPageUrl()); });

    m_messengerLink = new LinkLabel(AuthorContacts::kMessengerNumber, m_contactsFrame);
    m_messengerLink->setObjectName(QStringLiteral("Label4"));
    m_messengerLink->setGeometry(fromTwips(3480, 585, 900, 210));
    m_messengerLink->setToolTip(kMessengerTooltip);
    connect(m_messengerLink, &LinkLabel::clicked, this,
            [this] { openLink(AuthorContacts::messengerAddContactUrl()); });

    for (QLabel *link : linkLabels()) {
        link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setLinkColour(link, kBlue);
    }

    // Tab reads the window as the eye does: the text, then the links line by line.
    chainTabOrder({m_descriptionBox, m_otherProgramsBox, m_emailLink, m_otherProgramsLink,
                   m_webPageLink, m_messengerLink});
}

// A caption wider than its label would be cut off. The link to the other programs grows to the
// right, over its line; the links at the ends of the lines grow to the left, keeping their right
// edges inside the frame. The contact lines are short enough to leave them the room.
void AboutWindow::fitLinkLabels()
{
    for (QLabel *link : linkLabels()) {
        const int needed = link->fontMetrics().horizontalAdvance(link->text()) + 2;
        QRect place = link->geometry();
        if (place.width() >= needed)
            continue;
        if (link == m_otherProgramsLink)
            place.setWidth(needed);
        else
            place.setLeft(place.right() + 1 - needed);
        link->setGeometry(place);
    }
}

std::array<QLabel *, 4> AboutWindow::linkLabels() const
{
    return {m_otherProgramsLink, m_emailLink, m_webPageLink, m_messengerLink};
}

void AboutWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        reapplyBoxColours(this);
    QWidget::changeEvent(event);
}

void AboutWindow::widen()
{
    // There is no way back to the narrow layout while the window stays open.
    if (m_wide)
        return;
    m_wide = true;
    const QRect narrowFrame = frameGeometry();
    const int addedWidth = twipsToPixels(kWideWidth) - width();
    setFixedWidth(twipsToPixels(kWideWidth));
    m_otherProgramsBox->show();
    m_descriptionBox->hide();

    if (const QScreen *shownOn = screen()) {
        const int left = leftEdgeAfterWidening(narrowFrame.adjusted(0, 0, addedWidth, 0),
                                               shownOn->availableGeometry());
        if (left != narrowFrame.left())
            move(left, narrowFrame.top());
    }
}

void AboutWindow::blinkOtherProgramsLink()
{
    const QColor current = m_otherProgramsLink->palette().color(QPalette::Link);
    setLinkColour(m_otherProgramsLink, current == kBlue ? kBlack : kBlue);
}

void AboutWindow::openLink(const QUrl &url)
{
    if (!m_links.openLink(url))
        m_messages.showMessage(this, kApplicationTitle,
                               QStringLiteral("Не удалось открыть адрес\n%1").arg(url.toString()));
}

int leftEdgeAfterWidening(const QRect &widenedFrame, const QRect &available)
{
    if (widenedFrame.right() <= available.right())
        return widenedFrame.left();
    // Just far enough for the right edge to meet the screen's, but not past the screen's left
    // edge, and never to the right of where the window was.
    const int fitted = std::max(available.right() + 1 - widenedFrame.width(), available.left());
    return std::min(fitted, widenedFrame.left());
}

void showContactMessage(MessageBoxes &messages, QWidget *parent)
{
    messages.showMessage(parent, AuthorContacts::kAuthorName,
                         QStringLiteral("Хотите поговорить с автором? Добавьте меня в контакты "
                                        "интернет-пейджера, мой номер %1.")
                             .arg(AuthorContacts::kMessengerNumber));
}
