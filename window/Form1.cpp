#include "window/Form1.h"

#include "about/AboutWindow.h"
#include "engine/CopyRequest.h"
#include "engine/CopyRun.h"
#include "window/CopyRunner.h"
#include "dialogs/FileDialogService.h"
#include "dialogs/FolderBrowser.h"
#include "dialogs/MessageBoxes.h"
#include "engine/NameListFile.h"
#include "resources/Pictures.h"
#include "window/TypingLimit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <utility>

namespace {

const QString kWindowCaption = QStringLiteral(" QIR Кловикс   v.6.1");

// Offered by the source button; the first pair, every file, is the one the dialog starts with.
const QString kSourceFileFilter = QStringLiteral(
    "Все файлы ( *.* )|*.*"
    "|Графические файлы|*.bmp;*.gif;*.jpg;*.pcx;*.pix;*.psd;*.pdd;*.eps;*.flm;*.jpeg;*.jpe;*.pdf;"
    "*.pdp;*.ai*;*.pcd;*.pxr;*.png;*.sct;*.tga;*.vda;*.icb;*.vst;*.tif;*.tiff;*.wbmp;*.wbm;*.raw;"
    "*.pct;*.pict"
    "|Интернет-страницы|*.htm;*.html;*.asp;*.php"
    "|Архивные файлы|*.r*;*.arj;*.zip;*.cab;*.lzh;*.ace;*.tar;*.gzip;*.uue;*.bz2;*.jar"
    "|Документы|*.doc"
    "|Тексты|*.txt"
    "|Аудиофайлы|*.mid;*.kar;*.mp*;*.voc;*.wav;*.cda;*.it;*.xm;*.s3m;*.stm;*.mod;*.dsm;*.far;"
    "*.ult;*.mtm;*.669;*.as;*.wma;*.mjf;*.m3u;*.pls");

const QString kNameListFileFilter = QStringLiteral("Список имён файлов-копий ( *.lst )|*.lst");
const QString kNameListFileExtension = QStringLiteral(".lst");

const QString kDefaultStart = QStringLiteral("1");
const QString kDefaultCount = QStringLiteral("5");

// The user types at most this many characters into the start, extension and count boxes.
constexpr int kTypedBoxLength = 5;

const char kBoxColourProperty[] = "klovixBoxColour";

// Places are designed in twips; 15 twips make one device-independent pixel.
QRect fromTwips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

bool isEnterKey(const QKeyEvent *key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const auto chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return enter && !(key->modifiers() & chords);
}

bool onlyDecimalDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool canTakeFocus(const QWidget *widget)
{
    return widget->isEnabled() && widget->isVisible() && widget->focusPolicy() != Qt::NoFocus;
}

// Focus that moves because another window was activated, or a popup opened, is not the user
// leaving a box for another control of this window.
bool isWindowSwitch(const QFocusEvent *event)
{
    return event->reason() == Qt::ActiveWindowFocusReason ||
        event->reason() == Qt::PopupFocusReason;
}

} // namespace

Form1::Form1(const Form1Services &services, QWidget *parent)
    : QWidget(parent),
      m_fileDialogs(services.fileDialogs),
      m_folderBrowser(services.folderBrowser),
      m_messages(services.messages),
      m_links(services.links),
      m_files(services.files),
      m_applicationFolder(services.applicationFolder)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kWindowCaption);
    setWindowIcon(::windowIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(384, 285);

    createControls();
    arrangeTabOrder();
    fitFonts();
    connectEvents();

    m_state.savedStart = kDefaultStart;
    m_state.savedCount = kDefaultCount;
    m_state.savedNameList = kCrLf;
    setNameListText(m_state.savedNameList);

    if (const QScreen *shown = screen())
        move(shown->availableGeometry().center() - rect().center());
    m_command6->setFocus();
    m_timer1->start();
}

Form1::~Form1()
{
    // ~QWidget would hide the window after this class's members are gone, and hiding sends the
    // focused box its FocusOut; hide while the handlers can still run safely.
    m_timer1->stop();
    hide();
    delete m_about.data();
}

void Form1::createControls()
{
    const auto label = [this](const char *name, const QString &text, QRect place) {
        auto *control = new QLabel(text, this);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(place);
        return control;
    };
    const auto lineEdit = [this](const char *name, QRect place, const QString &toolTip,
                                 const QString &accessibleName) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(place);
        box->setToolTip(toolTip);
        box->setAccessibleName(accessibleName);
        box->setReadOnly(true);
        setBoxColour(box, BoxColour::ButtonFace);
        return box;
    };
    const auto button = [this](const char *name, const QString &text, const QString &toolTip,
                               QRect place, bool enabled) {
        auto *control = new QPushButton(text, this);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(place);
        control->setToolTip(toolTip);
        control->setAccessibleName(text);
        control->setEnabled(enabled);
        // Enter presses the focused button, as on the platform this program comes from; there
        // is no default button besides.
        control->setAutoDefault(true);
        return control;
    };
    const auto checkBox = [this](const char *name, const QString &text, QRect place) {
        auto *control = new QCheckBox(text, this);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(place);
        control->setAccessibleName(text);
        control->setEnabled(false);
        return control;
    };

    m_label6 = label("Label6", QStringLiteral("Выходная папка"), fromTwips(270, 75, 1770, 225));
    m_text7 = lineEdit("Text7", fromTwips(165, 330, 5445, 285), QString(),
                       QStringLiteral("Выходная папка"));
    m_label5 =
        label("Label5", QStringLiteral("Имя файла-оригинала"), fromTwips(285, 675, 1785, 240));
    m_text8 = lineEdit("Text8", fromTwips(180, 915, 2625, 285), QString(),
                       QStringLiteral("Имя файла-оригинала"));
    m_command6 =
        button("Command6", QStringLiteral("Выбор файла"), QStringLiteral("Выбор файла-оригинала"),
               fromTwips(2970, 840, 1230, 375), true);
    m_command3 =
        button("Command3", QStringLiteral("Выбор папки"), QStringLiteral("Выбор выходной папки"),
               fromTwips(4380, 840, 1230, 375), false);
    m_label2 = label("Label2", QStringLiteral("Базовое имя первой копии"),
                     fromTwips(270, 1305, 2475, 240));
    m_label3 =
        label("Label3", QStringLiteral("Количество копий"), fromTwips(3525, 1305, 1485, 240));

    const QString prefixTip = QStringLiteral("Префикс имени файла-копии");
    m_text5 = lineEdit("Text5", fromTwips(165, 1545, 1275, 285), prefixTip, prefixTip);
    m_text5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QString startTip = QStringLiteral("Начальный номер имени файла-копии");
    m_text1 = lineEdit("Text1", fromTwips(1440, 1545, 555, 285), startTip, startTip);
    m_text1->setAlignment(Qt::AlignCenter);
    const QString suffixTip = QStringLiteral("Суффикс имени файла-копии");
    m_text6 = lineEdit("Text6", fromTwips(1995, 1545, 570, 285), suffixTip, suffixTip);
    m_label1 = label("Label1", QStringLiteral("."), fromTwips(2595, 1605, 135, 375));
    m_label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QString extensionTip = QStringLiteral("расширение файла-копии");
    m_text3 = lineEdit("Text3", fromTwips(2685, 1545, 600, 285), extensionTip, extensionTip);
    m_text2 = lineEdit("Text2", fromTwips(3810, 1545, 735, 285),
                       QStringLiteral("Количество файлов, которое нужно записать."),
                       QStringLiteral("Количество копий"));
    m_text2->setAlignment(Qt::AlignCenter);
    for (QLineEdit *box : {m_text1, m_text3, m_text2})
        new TypingLimit(box, kTypedBoxLength);

    for (int element = 0; element < kAnimationElementCount; ++element) {
        auto *picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("Image1_%1").arg(element));
        picture->setGeometry(fromTwips(5100, 1515, 285, 360));
        picture->setPixmap(animationPicture(element));
        picture->setCursor(Qt::CrossCursor);
        picture->setVisible(element == 0);
        picture->installEventFilter(this);
        m_image1[std::size_t(element)] = picture;
    }

    m_label4 = label("Label4", QStringLiteral("Список имён файлов-копий"),
                     fromTwips(270, 1920, 2490, 255));
    m_text4 = new QPlainTextEdit(this);
    m_text4->setObjectName(QStringLiteral("Text4"));
    m_text4->setGeometry(fromTwips(165, 2145, 2895, 1605));
    m_text4->setToolTip(
        QStringLiteral("По умолчанию, расширение файла-копии = расширению файла-оригинала"));
    m_text4->setAccessibleName(QStringLiteral("Список имён файлов-копий"));
    m_text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text4->setTabChangesFocus(true);
    m_text4->setReadOnly(true);
    setBoxColour(m_text4, BoxColour::ButtonFace);

    m_check3 =
        checkBox("Check3", QStringLiteral("Ввести имена копий"), fromTwips(3255, 2160, 2190, 270));
    m_check1 = checkBox("Check1", QStringLiteral("Копию в отдельную папку"),
                        fromTwips(3255, 2430, 2355, 375));
    m_check2 = checkBox("Check2", QStringLiteral("Имя копии = имя файла"),
                        fromTwips(3255, 2850, 2205, 225));

    m_command1 = button("Command1", QStringLiteral("Запись"), QString(),
                        fromTwips(3240, 3255, 2355, 375), false);
    m_command2 = button("Command2", QStringLiteral("Помощь"), QStringLiteral("Автора на расправу"),
                        fromTwips(3240, 3735, 2355, 375), true);
    m_command7 =
        button("Command7", QStringLiteral("Открыть"), QStringLiteral("Открыть файл-список имён"),
               fromTwips(180, 3780, 960, 345), false);
    m_command8 = button("Command8", QStringLiteral("Сохранить"),
                        QStringLiteral("Сохранить список имён копий"),
                        fromTwips(1140, 3780, 960, 345), false);
    m_command4 = button("Command4", QStringLiteral("Очистить"),
                        QStringLiteral("Очистить список имён файлов-копий"),
                        fromTwips(2100, 3780, 960, 345), false);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(250);
}

void Form1::arrangeTabOrder()
{
    QWidget *const order[] = {m_command6, m_command3, m_text5,   m_text1,    m_text6,
                              m_text3,    m_text2,    m_text4,   m_command1, m_command2,
                              m_check1,   m_check2,   m_check3,  m_command4, m_text7,
                              m_text8,    m_command7, m_command8};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// The controls have fixed places and sizes; the platform's UI font is often wider than the one
// they were laid out for. Take the largest size (and, where the system has one, a condensed face)
// at which every caption and box line fits its control.
void Form1::fitFonts()
{
    const QStyle *style = this->style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth) +
        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);

    const auto fits = [&](const QFont &font) {
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics metrics(font);
        const QFontMetrics boldMetrics(bold);
        for (const QLabel *control : {m_label2, m_label3, m_label4, m_label5, m_label6}) {
            if (metrics.horizontalAdvance(control->text()) > control->width() ||
                metrics.height() > control->height())
                return false;
        }
        for (const QCheckBox *control : {m_check1, m_check2, m_check3}) {
            if (indicator + metrics.horizontalAdvance(control->text()) + 1 > control->width() ||
                metrics.height() > control->height())
                return false;
        }
        for (const QPushButton *control :
             {m_command1, m_command2, m_command3, m_command4, m_command6, m_command7, m_command8}) {
            const QFontMetrics &used = control == m_command1 ? boldMetrics : metrics;
            if (used.horizontalAdvance(control->text()) + 2 * frame + 6 > control->width() ||
                used.height() + 2 * frame + 2 > control->height())
                return false;
        }
        // A box line: the text's height inside the frame.
        return metrics.height() + 2 * frame <= m_text1->height() - 2;
    };

    const QFont base = font();
    const qreal largest = base.pointSizeF() > 0 ? base.pointSizeF() : 9.0;
    QFont chosen = base;
    bool found = false;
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
    if (!found)
        chosen.setPointSizeF(6.0);
    setFont(chosen);

    // The write button and the dot between suffix and extension are bold, the dot a little
    // larger than the rest.
    QFont bold = chosen;
    bold.setBold(true);
    m_command1->setFont(bold);
    QFont dot = bold;
    dot.setPointSizeF(chosen.pointSizeF() * 9.75 / 8.25);
    m_label1->setFont(dot);
}

void Form1::connectEvents()
{
    connect(m_command1, &QPushButton::clicked, this, &Form1::writeCopies);
    connect(m_command2, &QPushButton::clicked, this, &Form1::showAbout);
    connect(m_command3, &QPushButton::clicked, this, &Form1::chooseOutputFolder);
    connect(m_command4, &QPushButton::clicked, this, &Form1::clearNameList);
    connect(m_command6, &QPushButton::clicked, this, &Form1::chooseSourceFile);
    connect(m_command7, &QPushButton::clicked, this, &Form1::loadNameList);
    connect(m_command8, &QPushButton::clicked, this, &Form1::saveNameList);
    // toggled runs only when the value changes, and at once, also inside a setChecked() of
    // another handler: the mode switches rely on both.
    connect(m_check1, &QCheckBox::toggled, this, &Form1::check1Clicked);
    connect(m_check2, &QCheckBox::toggled, this, &Form1::check2Clicked);
    connect(m_check3, &QCheckBox::toggled, this, &Form1::check3Clicked);
    connect(m_timer1, &QTimer::timeout, this, &Form1::animationStep);

    for (QWidget *box :
         std::initializer_list<QWidget *> {m_text5, m_text1, m_text6, m_text3, m_text2, m_text4})
        box->installEventFilter(this);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_text4)
            onNameListKey(key);
        else
            onNameRowKey(watched, key);
        break; // the key goes on to the box either way
    }
    case QEvent::FocusOut: {
        if (isWindowSwitch(static_cast<QFocusEvent *>(event)))
            break;
        if (watched == m_text1)
            proverka1();
        else if (watched == m_text2)
            proverka2();
        break;
    }
    case QEvent::FocusIn:
        if (watched == m_text4 && !isWindowSwitch(static_cast<QFocusEvent *>(event)))
            moveNameListCaretToEnd();
        break;
    case QEvent::MouseButtonRelease: {
        // The elements take turns at the same place, so the press may have gone to another
        // element than the one that sees the release; a release over any of them is the click.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *picture = qobject_cast<QLabel *>(watched);
        if (mouse->button() == Qt::LeftButton && picture &&
            std::find(m_image1.begin(), m_image1.end(), picture) != m_image1.end() &&
            picture->rect().contains(mouse->position().toPoint()))
            showContact();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::onNameRowKey(QObject *box, const QKeyEvent *key)
{
    if (!isEnterKey(key))
        return;
    QWidget *next = nullptr;
    if (box == m_text5)
        next = m_text1;
    else if (box == m_text1)
        next = m_text6;
    else if (box == m_text6)
        next = m_text3;
    else if (box == m_text3)
        next = m_text2;
    else if (box == m_text2)
        next = m_command1;
    // A control that cannot take the focus (the write button before a source is chosen, the start
    // box in keep-name mode) leaves the focus where it is.
    if (next && canTakeFocus(next))
        next->setFocus(Qt::OtherFocusReason);
}

void Form1::onNameListKey(const QKeyEvent *key)
{
    // The name is completed and the caret put at the end first; the box then inserts the key's
    // line break there (a read-only box takes none).
    if (isEnterKey(key))
        proverka4();
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (m_about)
        m_about->close();
    event->accept();
}

void Form1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyBoxColours();
    QWidget::changeEvent(event);
}

void Form1::setBoxColour(QWidget *box, BoxColour colour)
{
    box->setProperty(kBoxColourProperty, int(colour));
    QPalette boxPalette = box->palette();
    boxPalette.setColor(
        QPalette::Base,
        palette().color(colour == BoxColour::Window ? QPalette::Base : QPalette::Button));
    box->setPalette(boxPalette);
}

void Form1::applyBoxColours()
{
    QWidget *const boxes[] = {m_text1, m_text2, m_text3, m_text4,
                              m_text5, m_text6, m_text7, m_text8};
    for (QWidget *box : boxes) {
        if (box) // a palette change can come while the controls are still being made
            setBoxColour(box, BoxColour(box->property(kBoxColourProperty).toInt()));
    }
}

NameListText Form1::nameListText() const
{
    // The raw text keeps every character as typed (the plain-text view would turn no-break
    // spaces into blanks); only its line and paragraph separators become line breaks.
    QString text = m_text4->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(u'\n', kCrLf);
    return text;
}

void Form1::setNameListText(const NameListText &text)
{
    // The box turns CR LF (and a lone CR) into line breaks of its own.
    m_text4->setPlainText(text);
}

void Form1::moveNameListCaretToEnd()
{
    m_text4->moveCursor(QTextCursor::End);
}

void Form1::proverka1()
{
    if (m_text1->isReadOnly())
        return;
    if (!onlyDecimalDigits(m_text1->text()))
        m_text1->setText(kDefaultStart);
}

void Form1::proverka2()
{
    if (m_text2->isReadOnly())
        return;
    const QString text = m_text2->text();
    if (text.isEmpty() || text == QLatin1String("0") || !onlyDecimalDigits(text))
        m_text2->setText(kDefaultCount);
}

void Form1::proverka4()
{
    const NameListText before = nameListText();
    const NameListText after = appendDefaultExtension(before, m_state.source.sourceExtension);
    if (after != before) {
        if (after.startsWith(before)) {
            // Appending keeps the box's undo history.
            QTextCursor end(m_text4->document());
            end.movePosition(QTextCursor::End);
            end.insertText(after.mid(before.size()));
        } else {
            setNameListText(after);
        }
    }
    moveNameListCaretToEnd();
}

void Form1::check1Clicked()
{
    if (m_check3->isChecked()) {
        m_text4->setFocus(Qt::OtherFocusReason);
        m_check2->setChecked(false);
        m_check2->setEnabled(false);
        return;
    }
    if (m_check1->isChecked()) {
        m_check2->setEnabled(true);
        return;
    }
    m_check2->setChecked(false);
    m_check2->setEnabled(false);
}

void Form1::check2Clicked()
{
    if (m_check2->isChecked()) {
        m_text5->setReadOnly(true);
        m_text3->setReadOnly(true);
        m_state.savedStart = m_text1->text();
        m_text1->clear();
        setBoxColour(m_text1, BoxColour::ButtonFace);
        m_text1->setEnabled(false);
        m_state.savedSuffix = m_text6->text();
        m_text6->clear();
        setBoxColour(m_text6, BoxColour::ButtonFace);
        m_text6->setEnabled(false);
        return;
    }
    m_text5->setReadOnly(false);
    m_text3->setReadOnly(false);
    m_text1->setEnabled(true);
    m_text1->setText(m_state.savedStart);
    setBoxColour(m_text1, BoxColour::Window);
    m_text6->setEnabled(true);
    m_text6->setText(m_state.savedSuffix);
    setBoxColour(m_text6, BoxColour::Window);
}

void Form1::check3Clicked()
{
    const std::pair<QLineEdit *, QString *> nameBoxes[] = {
        {m_text5, &m_state.savedPrefix}, {m_text3, &m_state.savedExtension},
        {m_text1, &m_state.savedStart},  {m_text6, &m_state.savedSuffix},
        {m_text2, &m_state.savedCount},
    };
    if (m_check3->isChecked()) {
        m_check2->setChecked(false);
        m_check2->setEnabled(false);
        for (QPushButton *listButton : {m_command4, m_command7, m_command8})
            listButton->setEnabled(true);
        setNameListText(m_state.savedNameList);
        m_text4->setReadOnly(false);
        setBoxColour(m_text4, BoxColour::Window);
        m_text4->setFocus(Qt::OtherFocusReason);
        for (const auto &[box, saved] : nameBoxes) {
            *saved = box->text();
            box->clear();
            box->setReadOnly(true);
            setBoxColour(box, BoxColour::ButtonFace);
        }
        return;
    }
    m_check2->setEnabled(m_check1->isChecked());
    for (QPushButton *listButton : {m_command4, m_command7, m_command8})
        listButton->setEnabled(false);
    m_state.savedNameList = nameListText();
    m_text4->clear();
    m_text4->setReadOnly(true);
    setBoxColour(m_text4, BoxColour::ButtonFace);
    for (const auto &[box, saved] : nameBoxes) {
        box->setReadOnly(false);
        box->setText(*saved);
        setBoxColour(box, BoxColour::Window);
    }
}

void Form1::chooseSourceFile()
{
    SourceParts &source = m_state.source;
    source.sourceExtension.clear();
    source.sourceBaseName.clear();
    try {
        m_fileDialogs.setFilter(kSourceFileFilter);
        m_fileDialogs.showOpen();
        source = splitSourcePath(m_fileDialogs.getFileName());
        if (!source.sourceFolder.isEmpty())
            m_state.outputFolder = source.sourceFolder;
        m_state.savedPrefix = source.sourceBaseName;
        m_state.savedExtension = source.sourceExtension;
        if (!m_check3->isChecked()) {
            m_text5->setText(m_state.savedPrefix);
            m_text3->setText(m_state.savedExtension);
        }
        m_text7->setText(m_state.outputFolder);
        m_text8->setText(source.sourceFileName);

        QLineEdit *const nameBoxes[] = {m_text1, m_text2, m_text3, m_text5, m_text6};
        if (!source.sourcePath.isEmpty()) {
            m_command1->setEnabled(true);
            m_command3->setEnabled(true);
            m_command3->setFocus(Qt::OtherFocusReason);
            m_check1->setEnabled(true);
            m_check3->setEnabled(true);
            for (QLineEdit *box : nameBoxes) {
                box->setReadOnly(false);
                setBoxColour(box, BoxColour::Window);
            }
            m_text1->setText(m_state.savedStart);
            m_text2->setText(m_state.savedCount);
        } else {
            for (QWidget *control :
                 std::initializer_list<QWidget *> {m_command1, m_command3, m_check1, m_check3})
                control->setEnabled(false);
            for (QLineEdit *box : nameBoxes) {
                box->setReadOnly(true);
                setBoxColour(box, BoxColour::ButtonFace);
            }
        }
    } catch (const std::exception &) {
        m_messages.showMessage(this, kApplicationTitle,
                               QStringLiteral("Неизвестная ошибка при открытии файла ") +
                                   m_fileDialogs.getFileName());
        source.sourcePath.clear();
    }
}

QString Form1::FolderDialogShow()
{
    return m_folderBrowser.browseForFolder(this);
}

void Form1::chooseOutputFolder()
{
    const QString previous = m_text7->text();
    const QString chosen = FolderDialogShow();
    m_state.outputFolder = chosen.isEmpty() ? previous : chosen;
    m_text7->setText(m_state.outputFolder);
    m_text5->setFocus(Qt::OtherFocusReason);
}

void Form1::clearNameList()
{
    if (!m_check3->isChecked())
        return;
    m_state.savedNameList = kCrLf;
    setNameListText(m_state.savedNameList);
    m_text4->setFocus(Qt::OtherFocusReason);
    moveNameListCaretToEnd();
}

void Form1::loadNameList()
{
    m_fileDialogs.setInitDir(m_applicationFolder);
    m_fileDialogs.setFileName(QString());
    m_fileDialogs.setFilter(kNameListFileFilter);
    m_fileDialogs.showOpen();
    const QString path = m_fileDialogs.getFileName();
    if (path.isEmpty())
        return;
    const NameListFileResult loaded = readNameListFile(path);
    if (!loaded.ok) {
        m_messages.showMessage(this, kApplicationTitle,
                               QStringLiteral("Не удалось прочитать файл-список %1\n%2")
                                   .arg(QDir::toNativeSeparators(path), loaded.error));
        return;
    }
    m_state.savedNameList = loaded.text;
    setNameListText(loaded.text);
}

void Form1::saveNameList()
{
    const NameListText text = nameListText();
    m_fileDialogs.setInitDir(m_applicationFolder);
    m_fileDialogs.setFileName(QString());
    m_fileDialogs.setFilter(kNameListFileFilter);
    m_fileDialogs.showSave();
    const QString chosen = m_fileDialogs.getFileName();
    if (chosen.isEmpty())
        return;
    // The extension is added whatever the chosen name ends with: "names.lst" is written as
    // "names.lst.lst", as lists of this program always have been.
    const QString path = chosen + kNameListFileExtension;
    const NameListFileResult written = writeNameListFile(path, text);
    if (!written.ok) {
        m_messages.showMessage(this, kApplicationTitle,
                               QStringLiteral("Не удалось записать файл-список %1\n%2")
                                   .arg(QDir::toNativeSeparators(path), written.error));
    }
}

void Form1::writeCopies()
{
    CopyRequest request;
    request.mode = copyModeFor(m_check3->isChecked(), m_check1->isChecked(), m_check2->isChecked());
    request.sourcePath = m_state.source.sourcePath;
    request.sourceExtension = m_state.source.sourceExtension;
    request.sourceFileName = m_state.source.sourceFileName;
    request.outputFolder = m_state.outputFolder;
    switch (request.mode) {
    case CopyMode::NumberedFlat:
    case CopyMode::NumberedFolders:
    case CopyMode::NumberedFoldersKeepName:
        request.prefix = m_text5->text();
        request.suffix = m_text6->text();
        request.startNumber = request.mode == CopyMode::NumberedFoldersKeepName
            ? 1
            : numberFromBoxText(m_text1->text());
        request.copyCount = numberFromBoxText(m_text2->text());
        break;
    case CopyMode::ListFlat:
    case CopyMode::ListFolders:
        request.nameList = nameListText();
        break;
    }
    const LastCopyResult result = runWithProgress(this, request, m_files);
    m_messages.showMessage(this, kApplicationTitle, closingMessage(request, result));
}

void Form1::showAbout()
{
    if (!m_about) {
        // No owner window: the help stays open beside the main window, which closes it.
        m_about = new AboutWindow(m_links, m_messages);
        m_about->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void Form1::showContact()
{
    showContactMessage(m_messages, this);
}

void Form1::animationStep()
{
    m_image1[std::size_t(m_state.frameIndex)]->hide();
    m_state.frameIndex = qint16((m_state.frameIndex + 1) % kAnimationElementCount);
    m_image1[std::size_t(m_state.frameIndex)]->show();
}
