#include "window/Form1.h"

#include "about/AboutWindow.h"
#include "dialogs/ApplicationTitle.h"
#include "dialogs/DesktopShell.h"
#include "dialogs/MessageBoxes.h"
#include "engine/CopyRequest.h"
#include "engine/CopyRun.h"
#include "resources/Pictures.h"
#include "widgets/BoxColour.h"
#include "widgets/Twips.h"
#include "window/CopyRunner.h"
#include "window/KlovixVersion.h"
#include "window/RunNotification.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

const QString kWindowCaption = QStringLiteral(" QIR Кловикс   v.") + QLatin1String(kVersion);

const QString kDefaultStart = QStringLiteral("1");
const QString kDefaultCount = QStringLiteral("5");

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
      m_nameLists(services.nameLists),
      m_desktop(services.desktop),
      m_applicationFolder(services.applicationFolder)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kWindowCaption);
    setWindowIcon(::windowIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixels(5760), twipsToPixels(4275));

    setUpControls(this);
    connectEvents();

    m_state.savedStart = kDefaultStart;
    m_state.savedCount = kDefaultCount;
    m_state.savedNameList = kCrLf;
    setNameListText(m_state.savedNameList);

    if (const QScreen *shown = screen())
        move(shown->availableGeometry().center() - rect().center());
    m_sourceButton->setFocus();
    m_animationTimer->start();
}

Form1::~Form1()
{
    // ~QWidget would hide the window after this class's members are gone, and hiding sends the
    // focused box its FocusOut; hide while the handlers can still run safely.
    m_animationTimer->stop();
    hide();
    delete m_about.data();
}

void Form1::connectEvents()
{
    connect(m_writeButton, &QPushButton::clicked, this, &Form1::writeClicked);
    connect(m_helpButton, &QPushButton::clicked, this, &Form1::showAbout);
    connect(m_outputFolderButton, &QPushButton::clicked, this, &Form1::chooseOutputFolder);
    connect(m_clearListButton, &QPushButton::clicked, this, &Form1::clearNameList);
    connect(m_sourceButton, &QPushButton::clicked, this, &Form1::chooseSourceFile);
    connect(m_openListButton, &QPushButton::clicked, this, &Form1::loadNameList);
    connect(m_saveListButton, &QPushButton::clicked, this, &Form1::saveNameList);
    // toggled runs only when the value changes, and at once, also inside a setChecked() of
    // another handler: the mode switches rely on both.
    connect(m_ownFolderCheck, &QCheckBox::toggled, this, &Form1::ownFolderToggled);
    connect(m_keepNameCheck, &QCheckBox::toggled, this, &Form1::keepNameToggled);
    connect(m_nameListCheck, &QCheckBox::toggled, this, &Form1::nameListToggled);
    connect(m_animationTimer, &QTimer::timeout, this, &Form1::animationStep);

    for (QWidget *box : std::initializer_list<QWidget *> {
             m_prefixBox, m_startBox, m_suffixBox, m_extensionBox, m_countBox, m_nameListBox})
        box->installEventFilter(this);
    for (QLabel *frame : m_animationFrames)
        frame->installEventFilter(this);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_nameListBox)
            onNameListKey(key);
        else
            onNameRowKey(watched, key);
        break; // the key goes on to the box either way
    }
    case QEvent::FocusOut: {
        if (isWindowSwitch(static_cast<QFocusEvent *>(event)))
            break;
        if (watched == m_startBox)
            proverka1();
        else if (watched == m_countBox)
            proverka2();
        break;
    }
    case QEvent::FocusIn:
        if (watched == m_nameListBox && !isWindowSwitch(static_cast<QFocusEvent *>(event)))
            moveNameListCaretToEnd();
        break;
    case QEvent::MouseButtonRelease: {
        // The elements take turns at the same place, so the press may have gone to another
        // element than the one that sees the release; a release over any of them is the click.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *frame = qobject_cast<QLabel *>(watched);
        if (mouse->button() == Qt::LeftButton && frame &&
            std::find(m_animationFrames.begin(), m_animationFrames.end(), frame) !=
                m_animationFrames.end() &&
            frame->rect().contains(mouse->position().toPoint()))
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
    // Enter walks the name row as a name reads, then goes on to the write button.
    const std::pair<QObject *, QWidget *> nextAfter[] = {
        {m_prefixBox, m_startBox},    {m_startBox, m_suffixBox},   {m_suffixBox, m_extensionBox},
        {m_extensionBox, m_countBox}, {m_countBox, m_writeButton},
    };
    for (const auto &[from, next] : nextAfter) {
        // A control that cannot take the focus (the write button before a source is chosen, the
        // start box in keep-name mode) leaves the focus where it is.
        if (box == from && canTakeFocus(next))
            next->setFocus(Qt::OtherFocusReason);
    }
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
        reapplyBoxColours(this);
    QWidget::changeEvent(event);
}

NameListText Form1::nameListText() const
{
    // The raw text keeps every character as typed (the plain-text view would turn no-break
    // spaces into blanks); only its line and paragraph separators become line breaks.
    QString text = m_nameListBox->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(u'\n', kCrLf);
    return text;
}

void Form1::setNameListText(const NameListText &text)
{
    // The box turns CR LF (and a lone CR) into line breaks of its own.
    m_nameListBox->setPlainText(text);
    // The box looks for its widest line over every block whenever the widest one narrows, and on
    // the first such pass gives each block the layout object it lacks: in a long list that pass
    // held up the key that set it off (a fifth of a second at 150,000 lines). Made here, as the
    // list is set, those objects leave every later pass a quick walk over the blocks.
    for (QTextBlock block = m_nameListBox->document()->firstBlock(); block.isValid();
         block = block.next())
        block.layout();
}

void Form1::moveNameListCaretToEnd()
{
    m_nameListBox->moveCursor(QTextCursor::End);
}

void Form1::proverka1()
{
    if (m_startBox->isReadOnly())
        return;
    if (!onlyDecimalDigits(m_startBox->text()))
        m_startBox->setText(kDefaultStart);
}

void Form1::proverka2()
{
    if (m_countBox->isReadOnly())
        return;
    const QString text = m_countBox->text();
    if (text.isEmpty() || text == QLatin1String("0") || !onlyDecimalDigits(text))
        m_countBox->setText(kDefaultCount);
}

void Form1::proverka4()
{
    // Only the last line can be completed, so only the last block is read: Enter costs as little
    // in a long list as in a short one.
    const QTextBlock last = m_nameListBox->document()->lastBlock();
    const QString block = last.text();
    const qsizetype lineStart = block.lastIndexOf(QChar::LineSeparator) + 1;
    // The end of the name list text: the last line, behind the CR LF that comes before it.
    const bool breakBefore = lineStart > 0 || last.previous().isValid();
    const NameListText tail = (breakBefore ? kCrLf : QString()) + block.sliced(lineStart);
    const NameListText completed = appendDefaultExtension(tail, m_state.source.sourceExtension);
    if (completed.size() > tail.size()) {
        // Appending keeps the box's undo history.
        QTextCursor end(m_nameListBox->document());
        end.movePosition(QTextCursor::End);
        end.insertText(completed.sliced(tail.size()));
    }
    moveNameListCaretToEnd();
}

void Form1::ownFolderToggled()
{
    if (m_nameListCheck->isChecked()) {
        m_nameListBox->setFocus(Qt::OtherFocusReason);
        leaveKeepNameMode();
        return;
    }
    if (m_ownFolderCheck->isChecked()) {
        m_keepNameCheck->setEnabled(true);
        return;
    }
    leaveKeepNameMode();
}

void Form1::leaveKeepNameMode()
{
    // Unticking runs the keep-name switch at once, giving the start and suffix boxes back, before
    // the box is disabled.
    m_keepNameCheck->setChecked(false);
    m_keepNameCheck->setEnabled(false);
}

void Form1::keepNameToggled()
{
    // The copies keep the source's name: no number and no suffix. The prefix and extension boxes
    // stay as they look, only locked against typing.
    const bool keepName = m_keepNameCheck->isChecked();
    m_prefixBox->setReadOnly(keepName);
    m_extensionBox->setReadOnly(keepName);
    const std::pair<QLineEdit *, QString *> unusedBoxes[] = {
        {m_startBox, &m_state.savedStart},
        {m_suffixBox, &m_state.savedSuffix},
    };
    for (const auto &[box, saved] : unusedBoxes) {
        if (keepName) {
            *saved = box->text();
            box->clear();
            setBoxColour(box, BoxColour::ButtonFace);
            box->setEnabled(false);
        } else {
            box->setEnabled(true);
            box->setText(*saved);
            setBoxColour(box, BoxColour::Window);
        }
    }
}

void Form1::nameListToggled()
{
    // The boxes of a numbered name, each with the field that keeps its text while the list is in
    // use.
    const std::pair<QLineEdit *, QString *> nameBoxes[] = {
        {m_prefixBox, &m_state.savedPrefix}, {m_extensionBox, &m_state.savedExtension},
        {m_startBox, &m_state.savedStart},   {m_suffixBox, &m_state.savedSuffix},
        {m_countBox, &m_state.savedCount},
    };
    const bool listOn = m_nameListCheck->isChecked();
    if (listOn)
        leaveKeepNameMode();
    else
        m_keepNameCheck->setEnabled(m_ownFolderCheck->isChecked());
    for (QPushButton *listButton : {m_clearListButton, m_openListButton, m_saveListButton})
        listButton->setEnabled(listOn);

    if (listOn) {
        setNameListText(m_state.savedNameList);
        setBoxEditable(m_nameListBox, true);
        m_nameListBox->setFocus(Qt::OtherFocusReason);
        for (const auto &[box, saved] : nameBoxes) {
            *saved = box->text();
            box->clear();
            setBoxEditable(box, false);
        }
        return;
    }
    m_state.savedNameList = nameListText();
    m_nameListBox->clear();
    setBoxEditable(m_nameListBox, false);
    for (const auto &[box, saved] : nameBoxes) {
        setBoxEditable(box, true);
        box->setText(*saved);
    }
}

void Form1::clearNameList()
{
    if (!m_nameListCheck->isChecked())
        return;
    m_state.savedNameList = kCrLf;
    setNameListText(m_state.savedNameList);
    m_nameListBox->setFocus(Qt::OtherFocusReason);
    moveNameListCaretToEnd();
}

CopyRequest Form1::copyRequest() const
{
    CopyRequest request;
    request.mode = copyModeFor(m_nameListCheck->isChecked(), m_ownFolderCheck->isChecked(),
                               m_keepNameCheck->isChecked());
    request.sourcePath = m_state.source.sourcePath;
    request.sourceExtension = m_state.source.sourceExtension;
    request.sourceFileName = m_state.source.sourceFileName;
    request.outputFolder = m_state.outputFolder;
    switch (request.mode) {
    case CopyMode::NumberedFlat:
    case CopyMode::NumberedFolders:
    case CopyMode::NumberedFoldersKeepName:
        request.prefix = m_prefixBox->text();
        request.suffix = m_suffixBox->text();
        request.startNumber = request.mode == CopyMode::NumberedFoldersKeepName
            ? 1
            : numberFromBoxText(m_startBox->text());
        request.copyCount = numberFromBoxText(m_countBox->text());
        break;
    case CopyMode::ListFlat:
    case CopyMode::ListFolders:
        request.nameList = nameListText();
        break;
    }
    return request;
}

void Form1::writeClicked()
{
    // The paths were checked when they were chosen; they are checked again as they are handed to
    // the run, so that no later way into the window's state can give it a name that the system
    // would take for another.
    const CopyRequest request = copyRequest();
    if (!acceptPathName(request.sourcePath, PathRole::Source, PathCheck::Write) ||
        !acceptPathName(request.outputFolder, PathRole::OutputFolder, PathCheck::Write))
        return;
    writeCopies(request);
}

void Form1::writeCopies(const CopyRequest &request)
{
    const RunEnd end = runWithProgress(this, request, m_files, m_desktop);
    // No outcome when the program is ending: the run was stopped and wants no message.
    if (end.outcome) {
        const QString message = closingMessage(request, *end.outcome);
        // The message box stays the run's one message; the notification tells the outcome and
        // calls the user back to it, or to the output folder.
        if (end.endedUnseen && m_desktop)
            m_desktop->notify(kApplicationTitle, runNotificationBody(request, *end.outcome),
                              request.outputFolder);
        m_messages.showMessageWithPaths(this, kApplicationTitle, message, {request.outputFolder});
    }
    // The user closed the window during the run: it was stopped, and the message says what it
    // wrote; now the window goes, and the program with it.
    if (end.closeRequested)
        close();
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
    m_animationFrames[std::size_t(m_state.frameIndex)]->hide();
    m_state.frameIndex = qint16((m_state.frameIndex + 1) % kAnimationElementCount);
    m_animationFrames[std::size_t(m_state.frameIndex)]->show();
}
