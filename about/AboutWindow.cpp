#include "about/AboutWindow.h"

#include "about/AuthorContacts.h"
#include "about/LinkLabel.h"
#include "dialogs/LinkOpener.h"
#include "dialogs/MessageBoxes.h"
#include "resources/Pictures.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

// Places and sizes are laid out in twips, 15 to a pixel.
constexpr int px(int twips)
{
    return twips / 15;
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

constexpr int kNarrowWidth = 4935;
constexpr int kWideWidth = 9045;
constexpr int kHeight = 3915;
constexpr int kBlinkMilliseconds = 200;

// The link colour and the colour it blinks to.
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

// The whole layout is in pixels, so the text is too: the size at which the captions fit their
// labels and the three lines of Label5 meet the three link labels.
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

const QString kLabel6Caption = QStringLiteral("Другие мои программы");
const QString kLabel6Tooltip = QStringLiteral(" Показать список программ ");
const QString kLabel9Tooltip = QStringLiteral(" Написать письмо автору ");
const QString kLabel10Tooltip = QStringLiteral(" Открыть страницу автора ");
const QString kLabel4Tooltip = QStringLiteral(" Добавить автора в контакты пейджера ");
const QString kPicture1Tooltip = QStringLiteral(" Автор в хорошем настроении ");

QPlainTextEdit *makeReadOnlyBox(const QString &name, const QString &text, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setPlainText(text);
    box->setReadOnly(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A box the user cannot edit has the button-face colour.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    return box;
}

void setTextColour(QWidget *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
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

    setFixedSize(px(kNarrowWidth), px(kHeight));
    createControls();
    fitLinkLabels();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kBlinkMilliseconds);
    connect(m_timer1, &QTimer::timeout, this, &AboutWindow::blinkLabel6);
    m_timer1->start();
}

void AboutWindow::createControls()
{
    // Picture1 lies under Text2 and shows only when Text2 is hidden.
    m_picture1 = new QLabel(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setGeometry(twipsRect(240, 120, 4545, 2715));
    m_picture1->setFrameShape(QFrame::Panel);
    m_picture1->setFrameShadow(QFrame::Sunken);
    m_picture1->setLineWidth(1);
    m_picture1->setAlignment(Qt::AlignCenter);
    m_picture1->setPixmap(portrait(m_picture1->contentsRect().size(), devicePixelRatioF()));
    m_picture1->setToolTip(kPicture1Tooltip);

    m_text2 = makeReadOnlyBox(QStringLiteral("Text2"), kDescription, this);
    m_text2->setGeometry(twipsRect(165, 120, 4650, 2730));

    // Beyond the starting width: seen only once the window is widened.
    m_text1 = makeReadOnlyBox(QStringLiteral("Text1"), kOtherPrograms, this);
    m_text1->setGeometry(twipsRect(4980, 120, 3870, 3660));

    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_frame1->setGeometry(twipsRect(150, 2880, 4680, 900));

    m_label5 = new QLabel(kContactLines, m_frame1);
    m_label5->setObjectName(QStringLiteral("Label5"));
    m_label5->setGeometry(twipsRect(90, 195, 3495, 600));
    m_label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Label6 lies exactly over the same words at the start of Label5's second line. It paints
    // its own background so that the words beneath do not darken it while it shows blue.
    m_label6 = new LinkLabel(kLabel6Caption, m_frame1);
    m_label6->setObjectName(QStringLiteral("Label6"));
    m_label6->setGeometry(twipsRect(90, 390, 1890, 225));
    m_label6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label6->setAutoFillBackground(true);
    m_label6->setToolTip(kLabel6Tooltip);
    connect(m_label6, &LinkLabel::clicked, this, &AboutWindow::widen);

    m_label9 = new LinkLabel(AuthorContacts::kEmailAddress, m_frame1);
    m_label9->setObjectName(QStringLiteral("Label9"));
    m_label9->setGeometry(twipsRect(3540, 195, 1095, 225));
    m_label9->setToolTip(kLabel9Tooltip);
    connect(m_label9, &LinkLabel::clicked, this, [this] { openLink(AuthorContacts::emailUrl()); });

    m_label10 = new LinkLabel(AuthorContacts::kWebPageCaption, m_frame1);
    m_label10->setObjectName(QStringLiteral("Label10"));
    m_label10->setGeometry(twipsRect(3120, 390, 1500, 225));
    m_label10->setToolTip(kLabel10Tooltip);
    connect(m_label10, &LinkLabel::clicked, this,
            [this] { openLink(AuthorContacts::webPageUrl()); });

    m_label4 = new LinkLabel(AuthorContacts::kMessengerNumber, m_frame1);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setGeometry(twipsRect(3480, 585, 900, 210));
    m_label4->setToolTip(kLabel4Tooltip);
    connect(m_label4, &LinkLabel::clicked, this,
            [this] { openLink(AuthorContacts::messengerAddContactUrl()); });

    for (QLabel *link : {static_cast<QLabel *>(m_label6), static_cast<QLabel *>(m_label9),
                         static_cast<QLabel *>(m_label10), static_cast<QLabel *>(m_label4)}) {
        link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTextColour(link, kBlue);
    }
}

// A caption wider than its label would be cut off. Label6 grows to the right, over its line;
// the links at the ends of the lines grow to the left, keeping their right edges inside the
// frame. Label5's lines are short enough to leave them the room.
void AboutWindow::fitLinkLabels()
{
    for (QLabel *link : {static_cast<QLabel *>(m_label6), static_cast<QLabel *>(m_label9),
                         static_cast<QLabel *>(m_label10), static_cast<QLabel *>(m_label4)}) {
        const int needed = link->fontMetrics().horizontalAdvance(link->text()) + 2;
        QRect place = link->geometry();
        if (place.width() >= needed)
            continue;
        if (link == m_label6)
            place.setWidth(needed);
        else
            place.setLeft(place.right() + 1 - needed);
        link->setGeometry(place);
    }
}

void AboutWindow::widen()
{
    // There is no way back to the narrow layout while the window stays open.
    if (m_wide)
        return;
    m_wide = true;
    setFixedWidth(px(kWideWidth));
    m_text2->hide();
}

void AboutWindow::blinkLabel6()
{
    const QColor current = m_label6->palette().color(QPalette::WindowText);
    setTextColour(m_label6, current == kBlue ? kBlack : kBlue);
}

void AboutWindow::openLink(const QUrl &url)
{
    if (!m_links.openLink(url))
        m_messages.showMessage(this, kApplicationTitle,
                               QStringLiteral("Не удалось открыть адрес\n%1").arg(url.toString()));
}

void showContactMessage(MessageBoxes &messages, QWidget *parent)
{
    messages.showMessage(parent, AuthorContacts::kAuthorName,
                         QStringLiteral("Хотите поговорить с автором? Добавьте меня в контакты "
                                        "интернет-пейджера, мой номер %1.")
                             .arg(AuthorContacts::kMessengerNumber));
}
