/*
 * Drives the main copy window, Form1, through its widgets as a user would, and checks what it
 * shows, remembers and writes. Each test gets a fresh Harness. The Harness holds scripted file
 * dialogs and a scripted folder browser, message boxes and a link opener that only record, and
 * real POSIX file operations inside a temporary folder. init finds every control by object name,
 * shows the window and waits until it is active. A test queues its dialog answers before the click
 * that opens the dialog. It then sends clicks and keys through QTest and compares the widgets, the
 * window's state(), the files below the temporary folder and the recorded messages.
 */
#include "about/AboutWindow.h"
#include "dialogs/FileDialogService.h"
#include "platform/PosixFileOperations.h"
#include "tests/support/ScriptedServices.h"
#include "window/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The start of the message after a successful write. Tests add the output folder to it, and a
// list-mode run also adds the note about a skipped last line.
const QString kSuccess = QStringLiteral("Файлы записаны в ");

// What one test needs: the window with scripted dialogs and message boxes, the real file
// system in a temporary folder.
struct Harness
{
    // Declared first, so the temporary folder exists before appFolder is built from its path.
    QTemporaryDir root;
    // Only a path at this point. The folder itself is created in init, before any dialog is opened
    // with it as the starting folder.
    QString appFolder = root.filePath(QStringLiteral("app"));
    // The tests push chosen paths onto its answers queue, and it records every call in calls. As
    // the tests use it, a click with nothing queued behaves as a cancel, and failNext turns the
    // next call into a failure.
    ScriptedDialogBackend backend;
    // Gets appFolder, which every source and list dialog then receives as its initial folder. It
    // also keeps the last chosen name, which a later cancelled dialog falls back to.
    FileDialogService fileDialogs {backend, appFolder};
    ScriptedFolderBrowser folderBrowser;
    // Keeps each message as title, text and parent in shown, so tests can count the messages and
    // compare them.
    RecordingMessageBoxes messages;
    RecordingLinkOpener links;
    PosixFileOperations files;
    // Declared last because it holds references to every service above. Members are destroyed in
    // reverse order, so the window goes before the services it uses.
    Form1 window {{fileDialogs, folderBrowser, messages, links, files, appFolder}};
};

// Returns a marker instead of empty bytes when the file cannot be opened, so a missing copy fails
// the comparison visibly instead of passing as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Builds the parent folders first, so a path such as lists/names.lst works on a fresh temporary
// folder. The result is true only if every byte was written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    // The mkpath result is not checked; a failure shows up when open fails below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file below the folder, as sorted relative paths.
// Types the text as key presses; characters beyond ASCII come as the key's text alone, as an
// input method delivers them.
void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        // Code points under 0x80 go through keyClick, which picks a key for the character.
        // Anything above, such as each letter of a Cyrillic name, is sent with Key_unknown and its
        // text only.
        if (c.unicode() < 0x80)
            QTest::keyClick(target, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// QDir::Files leaves the folders out, so a copy placed in its own folder appears as
// song7/song7.txt. Sorting makes the result independent of the order the directory walk returns.
QStringList filesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

} // namespace

// Each private slot is a test case, and init and cleanup run around every one, so no test sees the
// window, folders or recorded calls of another. A slot ending in _data supplies rows for the slot
// of the same name without the suffix.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void controls_data();
    void controls();
    void tabOrder();
    void coloursFollowThePalette();
    void animation();

    void numberedRunFromTheKeyboard();
    void runsByMode_data();
    void runsByMode();
    void fileWithoutExtension();

    void listModeRoundTrip();
    void listModeWhileKeepName();
    void check1OffEndsKeepName();
    void check1InListMode();

    void numberChecks_data();
    void numberChecks();
    void numberChecksRunBeforeModeClick();
    void numberChecksSkipWindowSwitch();
    void countCheckSkipsReadOnlyBox_data();
    void countCheckSkipsReadOnlyBox();

    void enterNavigation_data();
    void enterNavigation();
    void typingLimit_data();
    void typingLimit();
    void programTextShownWhole();

    void sourceCancelAtStart();
    void sourceChosenAgain();
    void sourceInListMode();
    void sourceInKeepNameMode();
    void sourceAfterCancelledListDialog_data();
    void sourceAfterCancelledListDialog();
    void sourceAfterLoadedListFile();
    void sourceFailure();
    void folderBrowser();

    void nameListEnter_data();
    void nameListEnter();
    void nameListEnterReadOnly();
    void clearNameList();

    void saveNameList_data();
    void saveNameList();
    void loadNameList_data();
    void loadNameList();
    void listFileCancel();
    void listFileErrors();

    void helpWindow();
    void contactMessage();

private:
    // Searches all descendants of the window by object name and returns null when none matches;
    // init checks every result for null.
    template<typename T>
    T *control(const char *name) const
    {
        return m_h->window.findChild<T *>(QLatin1String(name));
    }
    // The same lookup with a runtime name, for data rows that name the box as a string.
    QLineEdit *box(const QString &name) const { return m_h->window.findChild<QLineEdit *>(name); }
    // Compares the widget's Base colour, the one its field is painted with, against the window
    // palette's colour for role. A locked box is painted with the Button colour and an open one
    // with Base.
    bool hasColour(const QWidget *widget, QPalette::ColorRole role) const
    {
        return widget->palette().color(QPalette::Base) == m_h->window.palette().color(role);
    }
    // Open to typing: enabled, not read-only, and painted in the normal field colour.
    bool editable(const QLineEdit *widget) const
    {
        return widget->isEnabled() && !widget->isReadOnly() && hasColour(widget, QPalette::Base);
    }
    // Does not look at isEnabled: a locked box can still take focus, as countCheckSkipsReadOnlyBox
    // relies on.
    bool locked(const QLineEdit *widget) const
    {
        return widget->isReadOnly() && hasColour(widget, QPalette::Button);
    }

    // Creates a file at a path relative to the temporary root, with the given bytes, and returns
    // the full path.
    QString makeSource(const QString &relativePath, const QByteArray &bytes = "payload");
    void chooseSource(const QString &path);
    void clickCheck(QCheckBox *check);
    void typeInto(QLineEdit *target, const QString &text);
    void pressEnter(QWidget *target, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void typeList(const QStringList &steps);
    // The folder where sources are made by default. A numbered run with no folder chosen writes
    // its copies here, beside the source.
    QString sourceFolder() const { return m_h->root.filePath(QStringLiteral("src")); }

    // Rebuilt in init and destroyed in cleanup, so the window and all services last for exactly
    // one test.
    std::unique_ptr<Harness> m_h;
    // Owned by the window and looked up in init. They are valid only until cleanup destroys the
    // Harness.
    QLineEdit *m_text1, *m_text2, *m_text3, *m_text5, *m_text6, *m_text7, *m_text8;
    QPlainTextEdit *m_text4;
    QPushButton *m_command1, *m_command2, *m_command3, *m_command4, *m_command6, *m_command7,
        *m_command8;
    QCheckBox *m_check1, *m_check2, *m_check3;
};

// Builds the Harness, creates the folders the dialogs and sources need, finds every control, then
// shows and activates the window. Focus checks and key events need the active window.
void TestForm1::init()
{
    m_h = std::make_unique<Harness>();
    QVERIFY(m_h->root.isValid());
    // Needed before any dialog opens, since dialogs start in this folder and listFileCancel lists
    // it.
    QVERIFY(QDir().mkpath(m_h->appFolder));
    QVERIFY(QDir().mkpath(sourceFolder()));

    m_text1 = control<QLineEdit>("Text1");
    m_text2 = control<QLineEdit>("Text2");
    m_text3 = control<QLineEdit>("Text3");
    m_text4 = control<QPlainTextEdit>("Text4");
    m_text5 = control<QLineEdit>("Text5");
    m_text6 = control<QLineEdit>("Text6");
    m_text7 = control<QLineEdit>("Text7");
    m_text8 = control<QLineEdit>("Text8");
    m_command1 = control<QPushButton>("Command1");
    m_command2 = control<QPushButton>("Command2");
    m_command3 = control<QPushButton>("Command3");
    m_command4 = control<QPushButton>("Command4");
    m_command6 = control<QPushButton>("Command6");
    m_command7 = control<QPushButton>("Command7");
    m_command8 = control<QPushButton>("Command8");
    m_check1 = control<QCheckBox>("Check1");
    m_check2 = control<QCheckBox>("Check2");
    m_check3 = control<QCheckBox>("Check3");
    // QVERIFY returns from init on the first null, so a renamed control stops the test before any
    // pointer is used.
    for (const QObject *found : std::initializer_list<const QObject *> {
             m_text1, m_text2, m_text3, m_text4, m_text5, m_text6, m_text7, m_text8, m_command1,
             m_command2, m_command3, m_command4, m_command6, m_command7, m_command8, m_check1,
             m_check2, m_check3})
        QVERIFY(found);

    m_h->window.show();
    m_h->window.activateWindow();
    // Without an active window, keystrokes would not reach the focused box and focusWidget could
    // be null.
    QVERIFY(QTest::qWaitForWindowActive(&m_h->window));
}

// Runs even when a test fails partway, so the next test starts from nothing.
void TestForm1::cleanup()
{
    // Destroyed with whatever box the test left focused, as when the program ends.
    m_h.reset();
}

// Only warns on failure. QVERIFY expands to a plain return and cannot be used in a function that
// returns a value, so the failure shows later as a missing or wrong file.
QString TestForm1::makeSource(const QString &relativePath, const QByteArray &bytes)
{
    const QString path = m_h->root.filePath(relativePath);
    // The write creates any missing parent folders, e.g. work/ in sourceInListMode.
    if (!writeAll(path, bytes))
        qWarning("could not write %s", qPrintable(path));
    return path;
}

// The answer is queued first because the dialog takes it during the click that opens it.
void TestForm1::chooseSource(const QString &path)
{
    m_h->backend.answers.enqueue(path);
    QTest::mouseClick(m_command6, Qt::LeftButton);
}

// A real click emits clicked as well as toggled, unlike setChecked, so the window's click handlers
// run as they do for a user.
void TestForm1::clickCheck(QCheckBox *check)
{
    // On the indicator: the empty stretch of the box's rectangle does not toggle it.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(7, check->height() / 2));
}

// Replaces the box's text by keystrokes only. Ctrl+A then Delete empties it, so the typed text
// passes through the same length limit and input handling a user's would. For example, typing 7
// into a start box holding 1 leaves 7.
void TestForm1::typeInto(QLineEdit *target, const QString &text)
{
    QTest::mouseClick(target, Qt::LeftButton);
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    typeText(target, text);
}

// Sends Return, the main keyboard's Enter key, optionally with modifiers such as Shift.
void TestForm1::pressEnter(QWidget *target, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(target, Qt::Key_Return, modifiers);
}

// Steps into the focused name list: text, or one of "<Enter>", "<Shift+Enter>", "<Up>",
// "<SelectAll>", "<Clear>".
void TestForm1::typeList(const QStringList &steps)
{
    // Each step is applied to the list box in order. Text is typed character by character through
    // typeText, so Cyrillic names arrive as input-method text.
    for (const QString &step : steps) {
        if (step == QLatin1String("<Enter>"))
            pressEnter(m_text4);
        else if (step == QLatin1String("<Shift+Enter>"))
            pressEnter(m_text4, Qt::ShiftModifier);
        else if (step == QLatin1String("<Up>"))
            QTest::keyClick(m_text4, Qt::Key_Up);
        else if (step == QLatin1String("<SelectAll>"))
            m_text4->selectAll();
        else if (step == QLatin1String("<Clear>")) {
            // Select and Delete leave the box wholly empty, without even the leading line break it
            // usually starts with. The no line break before and empty box rows rely on this.
            m_text4->selectAll();
            QTest::keyClick(m_text4, Qt::Key_Delete);
        } else
            typeText(m_text4, step);
    }
}

// The state straight after construction, before any source is chosen: nearly every control is
// locked or disabled. Only the source button and the help button can be pressed.
void TestForm1::startState()
{
    Form1 &w = m_h->window;
    QCOMPARE(w.windowTitle(), QStringLiteral(" QIR Кловикс   v.6.1"));
    QCOMPARE(w.size(), QSize(384, 285));
    // Equal minimum and maximum sizes make the window fixed at 384 by 285.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!w.windowIcon().isNull());

    QCOMPARE(QApplication::focusWidget(), m_command6);
    // The remembered start and count are the defaults the boxes get once a source is chosen.
    QCOMPARE(w.state().savedStart, QStringLiteral("1"));
    QCOMPARE(w.state().savedCount, QStringLiteral("5"));
    // The remembered list uses CRLF breaks while the box shows LF, here a single break each. Later
    // tests compare the two forms by swapping the breaks.
    QCOMPARE(w.state().savedNameList, QStringLiteral("\r\n"));
    QCOMPARE(m_text4->toPlainText(), QStringLiteral("\n"));
    // The animation starts at element 0, matching the only picture visible at start in controls.
    QCOMPARE(w.state().frameIndex, qint16(0));
    QVERIFY(w.state().outputFolder.isEmpty());
    QVERIFY(w.state().source.sourcePath.isEmpty());

    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6, m_text7, m_text8}) {
        QVERIFY2(locked(text), qPrintable(text->objectName()));
        QVERIFY(text->text().isEmpty());
    }
    QVERIFY(m_text4->isReadOnly());
    QVERIFY(hasColour(m_text4, QPalette::Button));
    for (QCheckBox *check : {m_check1, m_check2, m_check3}) {
        QVERIFY(!check->isEnabled());
        QVERIFY(!check->isChecked());
    }
    for (QPushButton *button : {m_command1, m_command3, m_command4, m_command7, m_command8})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(m_command6->isEnabled());
    QVERIFY(m_command2->isEnabled());
    // No default button: away from the buttons, Enter presses none of them.
    m_text4->setFocus();
    for (QPushButton *button : w.findChildren<QPushButton *>())
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));

    // Drives the animation: each timeout shows the next of the eleven pictures, as animation
    // checks.
    auto *timer = w.findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 250);
}

// One row per control: its object name, its rectangle in twips, its text, tool tip and accessible
// name. Empty strings stand for none.
void TestForm1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips"); // left, top, width, height
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("accessibleName");

    const auto row = [](const char *name, QRect twips, const QString &text,
                        const QString &toolTip = QString(), const QString &accessible = QString()) {
        QTest::newRow(name) << QString::fromLatin1(name) << twips << text << toolTip << accessible;
    };
    // Twips divide by 15 to pixels: this rectangle becomes left 18, top 5, width 118 and height
    // 15.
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
    // Eleven pictures, Image1_0 to Image1_10, share one rectangle. They sit stacked and only one
    // is visible at a time.
    for (int element = 0; element <= 10; ++element) {
        const QByteArray name = "Image1_" + QByteArray::number(element);
        QTest::newRow(name.constData())
            << QString::fromLatin1(name) << QRect(5100, 1515, 285, 360) << ""
            << ""
            << "";
    }
    row("Label4", {270, 1920, 2490, 255}, "Список имён файлов-копий");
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

// Checks each control's parent, pixel rectangle, text, tool tip and accessible name, plus a few
// per-control details.
void TestForm1::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QString, accessibleName);

    auto *widget = m_h->window.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), &m_h->window);
    // Integer division drops the remainder: Text7's width 5445 gives 363 pixels, and Label1's left
    // 2595 gives 173.
    QCOMPARE(widget->geometry(),
             QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    // Check boxes are QAbstractButtons, so their text comes from the button branch. A control of
    // another type would leave shown empty.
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

    if (name.startsWith(QLatin1String("Image1_"))) {
        auto *picture = qobject_cast<QLabel *>(widget);
        QVERIFY(picture);
        QVERIFY(!picture->pixmap().isNull());
        QCOMPARE(picture->cursor().shape(), Qt::CrossCursor);
        // At start only element 0 of the animation shows.
        QCOMPARE(picture->isVisible(), name == QLatin1String("Image1_0"));
    }
    if (name == QLatin1String("Text5"))
        QCOMPARE(m_text5->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    if (name == QLatin1String("Text1") || name == QLatin1String("Text2"))
        QCOMPARE(box(name)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    if (name == QLatin1String("Command1") || name == QLatin1String("Label1"))
        QVERIFY(widget->font().bold());
    if (name == QLatin1String("Text4"))
        QCOMPARE(m_text4->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// Choosing a source and ticking Check1 enables most controls. The three list buttons are enabled
// by hand, since the window enables them only in list mode.
void TestForm1::tabOrder()
{
    // With every control enabled, Tab walks them in this order and comes back round.
    chooseSource(makeSource(QStringLiteral("src/a.txt")));
    clickCheck(m_check1);
    for (QWidget *widget : {static_cast<QWidget *>(m_command4), static_cast<QWidget *>(m_command7),
                            static_cast<QWidget *>(m_command8)})
        widget->setEnabled(true);
    // Nineteen names with Command6 at both ends: eighteen Tab presses must walk every control and
    // come back round to the first.
    const QStringList expected = {"Command6", "Command3", "Text5",    "Text1",    "Text6",
                                  "Text3",    "Text2",    "Text4",    "Command1", "Command2",
                                  "Check1",   "Check2",   "Check3",   "Command4", "Text7",
                                  "Text8",    "Command7", "Command8", "Command6"};
    // TabFocusReason gives the starting control focus as a Tab press would.
    m_command6->setFocus(Qt::TabFocusReason);
    QStringList walked = {QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        // Each press goes to whatever holds focus now, so the walk follows the window's own focus
        // chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(walked, expected);
}

// A change of the application palette must reach the boxes, each keeping its role: an open box
// takes the new Base colour and a locked or read-only one the new Button colour.
void TestForm1::coloursFollowThePalette()
{
    chooseSource(makeSource(QStringLiteral("src/a.txt")));
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Base, QColor(20, 20, 30));
    dark.setColor(QPalette::Button, QColor(60, 60, 70));
    QApplication::setPalette(dark);
    // True only while every box shows the dark palette in its role's colour. After the original
    // palette returns it must turn false.
    const auto followed = [this] {
        return m_text1->palette().color(QPalette::Base) == QColor(20, 20, 30) &&
            m_text7->palette().color(QPalette::Base) == QColor(60, 60, 70) &&
            m_text4->palette().color(QPalette::Base) == QColor(60, 60, 70);
    };
    // QTRY_VERIFY waits, because the palette reaches the widgets through change events.
    QTRY_VERIFY(followed());
    QApplication::setPalette(original);
    QTRY_VERIFY(!followed());
    // Restoring the palette must not change which boxes are open or locked.
    QVERIFY(editable(m_text1));
    QVERIFY(locked(m_text7));
}

// The timer is stopped and each tick is triggered by hand, so frames advance exactly once per step
// with no wall-clock timing.
void TestForm1::animation()
{
    auto *timer = m_h->window.findChild<QTimer *>(QStringLiteral("Timer1"));
    timer->stop(); // the ticks below are driven one at a time
    // Returns the index of the one visible picture, -1 when none shows and -2 when two or more do,
    // so any of these states fails the comparison below.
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
    // Twenty-two ticks cover two full cycles. Tick 11 must wrap back to element 0, and the
    // window's frameIndex must follow the picture shown.
    for (int tick = 1; tick <= 22; ++tick) {
        // Invoking a signal by name emits it, so the window's timeout handler runs as if the timer
        // had fired.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(shownElement(), tick % 11);
        QCOMPARE(m_h->window.state().frameIndex, qint16(tick % 11));
    }
}

// A whole numbered run done with the keyboard: choosing the source fills the boxes from its name,
// Enter moves along the name row to the write button, and Enter there writes the copies beside the
// source.
void TestForm1::numberedRunFromTheKeyboard()
{
    const QString source = makeSource(QStringLiteral("src/ds.htm"), "<html>page</html>");
    chooseSource(source);
    // After a source is chosen, focus goes to the output folder button.
    QCOMPARE(QApplication::focusWidget(), m_command3);
    QCOMPARE(m_text5->text(), QStringLiteral("ds"));
    QCOMPARE(m_text3->text(), QStringLiteral("htm"));
    // The default output folder is the source's own folder with a trailing slash.
    QCOMPARE(m_text7->text(), sourceFolder() + u'/');
    QCOMPARE(m_text8->text(), QStringLiteral("ds.htm"));
    QCOMPARE(m_text1->text(), QStringLiteral("1"));
    QCOMPARE(m_text2->text(), QStringLiteral("5"));
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
    QVERIFY(m_command1->isEnabled() && m_command3->isEnabled());
    QVERIFY(m_check1->isEnabled() && m_check3->isEnabled() && !m_check2->isEnabled());
    QVERIFY(locked(m_text7) && locked(m_text8));

    // Tab to the prefix, then Enter through the name row to the write button.
    QTest::keyClick(m_command3, Qt::Key_Tab);
    QVERIFY(m_text5->hasFocus());
    // Tab into a line edit selects its text, so typing replaces the prefix ds with ds.
    QTest::keyClicks(m_text5, QStringLiteral("ds"));
    pressEnter(m_text5);
    QVERIFY(m_text1->hasFocus());
    // Backspace removes the start box's 1 before 2 is typed, giving a start of 2.
    QTest::keyClick(m_text1, Qt::Key_Backspace);
    QTest::keyClicks(m_text1, QStringLiteral("2"));
    pressEnter(m_text1);
    QVERIFY(m_text6->hasFocus());
    QTest::keyClicks(m_text6, QStringLiteral("ty"));
    pressEnter(m_text6);
    QVERIFY(m_text3->hasFocus());
    pressEnter(m_text3);
    QVERIFY(m_text2->hasFocus());
    QTest::keyClick(m_text2, Qt::Key_Backspace);
    QTest::keyClicks(m_text2, QStringLiteral("9"));
    pressEnter(m_text2);
    QVERIFY(m_command1->hasFocus());
    // Nothing has been written or shown yet: Enter on the count box only moved focus.
    QVERIFY(m_h->messages.shown.isEmpty());
    // Enter on the focused write button presses it, since the window has no default button.
    pressEnter(m_command1);

    QCOMPARE(m_h->messages.shown.size(), 1);
    QCOMPARE(m_h->messages.shown[0].title, QStringLiteral("Кловикс"));
    QCOMPARE(m_h->messages.shown[0].text, kSuccess + sourceFolder() + u'/');
    QCOMPARE(m_h->messages.shown[0].parent, &m_h->window);
    QStringList expected = {QStringLiteral("ds.htm")};
    // Start 2 and count 9 give numbers 2 to 10, each as prefix, number, suffix and extension, e.g.
    // ds10ty.htm. The original ds.htm sits in the same folder.
    for (int n = 2; n <= 10; ++n)
        expected.append(QStringLiteral("ds%1ty.htm").arg(n));
    // Sorted as strings, ds10ty.htm comes before ds2ty.htm, matching filesBelow's order.
    expected.sort();
    QCOMPARE(filesBelow(sourceFolder()), expected);
    QCOMPARE(readAll(sourceFolder() + QStringLiteral("/ds10ty.htm")),
             QByteArray("<html>page</html>"));
}

// Every run uses source song.txt, start 7 and count 2, written to a chosen output folder. The rows
// choose list mode, a folder per copy, and keep-name mode.
void TestForm1::runsByMode_data()
{
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<bool>("keepName");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("numbered") << false << false << false << QStringList {"song7.txt", "song8.txt"};
    QTest::newRow("numbered folders")
        << false << true << false << QStringList {"song7/song7.txt", "song8/song8.txt"};
    // Keep-name ignores the start box and numbers from 1.
    QTest::newRow("keep name") << false << true << true
                               << QStringList {"song1/song.txt", "song2/song.txt"};
    // The unfinished last line is no name yet.
    QTest::newRow("list") << true << false << false << QStringList {"a.txt", "b.txt"};
    // In list mode the names come from the list box and each completed line gets the source's
    // extension, so b becomes b.txt. With folders, each copy goes into a folder named after it
    // without the extension.
    QTest::newRow("list folders") << true << true << false << QStringList {"a/a.txt", "b/b.txt"};
}

// Sets up the source, the output folder, start and count, then ticks the row's modes and presses
// Write. It checks the files, their contents, the single message and that the source is untouched.
void TestForm1::runsByMode()
{
    QFETCH(bool, list);
    QFETCH(bool, folders);
    QFETCH(bool, keepName);
    QFETCH(QStringList, expected);

    const QString output = m_h->root.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    chooseSource(makeSource(QStringLiteral("src/song.txt"), "la la"));
    // Queued before the click that opens the browser, like the file dialog answers.
    m_h->folderBrowser.answers.enqueue(output);
    QTest::mouseClick(m_command3, Qt::LeftButton);
    typeInto(m_text1, QStringLiteral("7"));
    typeInto(m_text2, QStringLiteral("2"));

    if (folders)
        clickCheck(m_check1);
    if (keepName)
        clickCheck(m_check2);
    // Ticking Check3 moves focus to the list box, so typeList types straight into it.
    if (list) {
        clickCheck(m_check3);
        QVERIFY(m_text4->hasFocus());
        // Two Enters complete a.txt and b.txt. The trailing c has no Enter and stays unfinished.
        typeList({"a.txt", "<Enter>", "b", "<Enter>", "c"});
    }
    QTest::mouseClick(m_command1, Qt::LeftButton);

    QCOMPARE(filesBelow(output), expected);
    for (const QString &copy : expected)
        QCOMPARE(readAll(output + u'/' + copy), QByteArray("la la"));
    QCOMPARE(m_h->messages.shown.size(), 1);
    // The unended last line of the list is named as skipped.
    const QString skipped = list
        ? QStringLiteral("\nПоследняя строка «c» пропущена: она не завершена нажатием Enter")
        : QString();
    QCOMPARE(m_h->messages.shown[0].text, kSuccess + output + skipped);
    // The copies are read back and the source's bytes are unchanged.
    QCOMPARE(readAll(sourceFolder() + QStringLiteral("/song.txt")), QByteArray("la la"));
}

// With no dot in the name the extension box is empty, and copies get no dot either: start 1 and
// count 2 give README1 and README2.
void TestForm1::fileWithoutExtension()
{
    chooseSource(makeSource(QStringLiteral("src/README")));
    QCOMPARE(m_text5->text(), QStringLiteral("README"));
    QCOMPARE(m_text3->text(), QString());
    QCOMPARE(m_text8->text(), QStringLiteral("README"));
    typeInto(m_text2, QStringLiteral("2"));
    QTest::mouseClick(m_command1, Qt::LeftButton);
    QCOMPARE(filesBelow(sourceFolder()), (QStringList {"README", "README1", "README2"}));
}

// Entering list mode blanks and locks the name boxes and opens the list box. Leaving it restores
// the boxes' text and saves the list, and entering again shows the saved list.
void TestForm1::listModeRoundTrip()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_text5, QStringLiteral("p"));
    typeInto(m_text1, QStringLiteral("7"));
    typeInto(m_text6, QStringLiteral("s"));
    typeInto(m_text3, QStringLiteral("e"));
    typeInto(m_text2, QStringLiteral("3"));

    clickCheck(m_check3);
    QVERIFY(m_check3->isChecked());
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6}) {
        QVERIFY2(locked(text), qPrintable(text->objectName()));
        QVERIFY(text->text().isEmpty());
    }
    QVERIFY(!m_text4->isReadOnly());
    QVERIFY(hasColour(m_text4, QPalette::Base));
    QVERIFY(m_text4->hasFocus());
    // The list box starts as one line break with the caret after it, at position 1, ready for the
    // first name.
    QCOMPARE(m_text4->toPlainText(), QStringLiteral("\n"));
    QCOMPARE(m_text4->textCursor().position(), 1);
    QVERIFY(m_command4->isEnabled() && m_command7->isEnabled() && m_command8->isEnabled());
    QVERIFY(!m_check2->isEnabled());
    typeList({"n1", "<Enter>"});

    clickCheck(m_check3);
    QCOMPARE(m_text5->text(), QStringLiteral("p"));
    QCOMPARE(m_text1->text(), QStringLiteral("7"));
    QCOMPARE(m_text6->text(), QStringLiteral("s"));
    QCOMPARE(m_text3->text(), QStringLiteral("e"));
    QCOMPARE(m_text2->text(), QStringLiteral("3"));
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
    QVERIFY(m_text4->isReadOnly());
    QVERIFY(hasColour(m_text4, QPalette::Button));
    // Leaving list mode empties the list box; its content is kept only in savedNameList.
    QCOMPARE(m_text4->toPlainText(), QString());
    // Enter completed the name with the source's extension, not the extension box's text.
    QCOMPARE(m_h->window.state().savedNameList, QStringLiteral("\r\nn1.htm\r\n"));
    QVERIFY(!m_command4->isEnabled() && !m_command7->isEnabled() && !m_command8->isEnabled());
    QVERIFY(!m_check2->isEnabled()); // Check1 is off

    clickCheck(m_check3);
    // Entering list mode again turns the saved CRLF breaks back into LF.
    QCOMPARE(m_text4->toPlainText(), QStringLiteral("\nn1.htm\n"));
}

// Keep-name mode needs Check1. It empties and disables the start and suffix boxes and makes the
// prefix and extension boxes read-only but keeps their field colour. List mode turns it off and
// later gives the start and suffix back.
void TestForm1::listModeWhileKeepName()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_text1, QStringLiteral("3"));
    typeInto(m_text6, QStringLiteral("x"));
    // Check2 is enabled only while Check1 is ticked.
    clickCheck(m_check1);
    QVERIFY(m_check2->isEnabled());
    QVERIFY(!m_check2->isChecked());
    clickCheck(m_check2);
    QVERIFY(m_check2->isChecked());
    QVERIFY(!m_text1->isEnabled() && !m_text6->isEnabled());
    QVERIFY(m_text1->text().isEmpty() && m_text6->text().isEmpty());
    QVERIFY(hasColour(m_text1, QPalette::Button) && hasColour(m_text6, QPalette::Button));
    QVERIFY(m_text5->isReadOnly() && m_text3->isReadOnly());
    QVERIFY(hasColour(m_text5, QPalette::Base)); // read-only, colour kept
    QVERIFY(editable(m_text2));

    clickCheck(m_check3);
    QVERIFY(!m_check2->isChecked());
    QVERIFY(!m_check2->isEnabled());
    QVERIFY(m_text1->isEnabled() && m_text6->isEnabled());
    QVERIFY(locked(m_text1) && locked(m_text6));
    // The start and suffix typed before keep-name mode are still remembered although their boxes
    // are empty.
    QCOMPARE(m_h->window.state().savedStart, QStringLiteral("3"));
    QCOMPARE(m_h->window.state().savedSuffix, QStringLiteral("x"));

    clickCheck(m_check3);
    QVERIFY(m_check2->isEnabled());
    QVERIFY(!m_check2->isChecked());
    QCOMPARE(m_text1->text(), QStringLiteral("3"));
    QCOMPARE(m_text6->text(), QStringLiteral("x"));
    QCOMPARE(m_text5->text(), QStringLiteral("ds"));
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
}

// Unticking Check1 also ends keep-name mode and disables Check2, and the name boxes open again
// with their text.
void TestForm1::check1OffEndsKeepName()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_text1, QStringLiteral("4"));
    clickCheck(m_check1);
    clickCheck(m_check2);
    QVERIFY(m_check2->isChecked());

    clickCheck(m_check1);
    QVERIFY(!m_check1->isChecked());
    QVERIFY(!m_check2->isChecked());
    QVERIFY(!m_check2->isEnabled());
    QCOMPARE(m_text1->text(), QStringLiteral("4"));
    for (QLineEdit *text : {m_text1, m_text3, m_text5, m_text6})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
}

// In list mode Check1 can still be toggled but keep-name stays unavailable, and focus stays in the
// list box after each click.
void TestForm1::check1InListMode()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    clickCheck(m_check3);
    clickCheck(m_check1);
    QVERIFY(m_check1->isChecked());
    QVERIFY(m_text4->hasFocus());
    QVERIFY(!m_check2->isEnabled());
    QVERIFY(!m_check2->isChecked());
    clickCheck(m_check1);
    QVERIFY(!m_check1->isChecked());
    QVERIFY(m_text4->hasFocus());
}

// The start box falls back to 1 when its text has anything but ASCII digits, yet keeps empty, 0
// and 007. The count box falls back to 5 for empty text, 0 or anything but digits, yet keeps 00.
// So the check looks at the text, not only the number.
void TestForm1::numberChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("start 12a") << "Text1"
                               << "12a"
                               << "1";
    QTest::newRow("start a") << "Text1"
                             << "a"
                             << "1";
    QTest::newRow("start -3") << "Text1"
                              << "-3"
                              << "1";
    QTest::newRow("start blank") << "Text1"
                                 << " 4"
                                 << "1";
    // A digit outside ASCII also counts as a bad character.
    QTest::newRow("start arabic-indic digit") << "Text1"
                                              << "\u0661"
                                              << "1";
    QTest::newRow("start empty") << "Text1"
                                 << ""
                                 << "";
    QTest::newRow("start 0") << "Text1"
                             << "0"
                             << "0";
    QTest::newRow("start 007") << "Text1"
                               << "007"
                               << "007";
    QTest::newRow("count 0") << "Text2"
                             << "0"
                             << "5";
    QTest::newRow("count empty") << "Text2"
                                 << ""
                                 << "5";
    QTest::newRow("count 1x") << "Text2"
                              << "1x"
                              << "5";
    QTest::newRow("count blank 4") << "Text2"
                                   << " 4"
                                   << "5";
    QTest::newRow("count 00") << "Text2"
                              << "00"
                              << "00";
    QTest::newRow("count 12") << "Text2"
                              << "12"
                              << "12";
    QTest::newRow("count 99999") << "Text2"
                                 << "99999"
                                 << "99999";
}

// The check runs only when focus leaves the box by Tab. Until then the box holds exactly what was
// typed.
void TestForm1::numberChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    QLineEdit *target = box(name);
    typeInto(target, typed);
    QCOMPARE(target->text(), typed);
    QTest::keyClick(target, Qt::Key_Tab);
    QVERIFY(!target->hasFocus());
    QCOMPARE(target->text(), expected);

    // In keep-name mode the count is still checked.
    if (name == QLatin1String("Text2")) {
        clickCheck(m_check1);
        clickCheck(m_check2);
        typeInto(target, typed);
        QTest::keyClick(target, Qt::Key_Tab);
        QCOMPARE(target->text(), expected);
    }
}

// Clicking into another box, or on a mode check box, runs the check on the box being left before
// anything else happens.
void TestForm1::numberChecksRunBeforeModeClick()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_text2, QStringLiteral("0"));
    typeInto(m_text1, QStringLiteral("12a"));
    // Clicking into Text1 took focus from Text2, so the 0 there was replaced by 5 at that moment.
    QCOMPARE(m_text2->text(), QStringLiteral("5")); // left for Text1
    QTest::keyClick(m_text1, Qt::Key_Backspace); // "12": no bad character yet
    QTest::keyClicks(m_text1, QStringLiteral("b"));
    // Focus leaves 12b as list mode starts, so the bad start is corrected before it is remembered,
    // and 1 is saved instead of 12b.
    clickCheck(m_check3);
    QCOMPARE(m_h->window.state().savedStart, QStringLiteral("1"));
    QCOMPARE(m_h->window.state().savedCount, QStringLiteral("5"));
    clickCheck(m_check3);
    QCOMPARE(m_text1->text(), QStringLiteral("1"));
}

// Losing focus because another window became active must not run the check. The bad text survives
// the switch and is corrected only by the Tab afterwards.
void TestForm1::numberChecksSkipWindowSwitch()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_text1, QStringLiteral("12a"));

    // Another window takes the activation, as a message box does, and gives it back.
    QWidget other;
    other.resize(100, 50);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(m_text1->text(), QStringLiteral("12a"));
    other.hide();
    m_h->window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_h->window));
    QVERIFY(m_text1->hasFocus());
    QCOMPARE(m_text1->text(), QStringLiteral("12a"));

    QTest::keyClick(m_text1, Qt::Key_Tab);
    QCOMPARE(m_text1->text(), QStringLiteral("1"));
}

// Two ways the count box is read-only and empty: before any source is chosen, and in list mode.
void TestForm1::countCheckSkipsReadOnlyBox_data()
{
    QTest::addColumn<bool>("listMode"); // otherwise before any source is chosen

    QTest::newRow("before a source") << false;
    QTest::newRow("list mode") << true;
}

// A read-only box is not checked when focus leaves it, so its empty text stays empty instead of
// becoming the count default.
void TestForm1::countCheckSkipsReadOnlyBox()
{
    QFETCH(bool, listMode);

    if (listMode) {
        chooseSource(makeSource(QStringLiteral("src/ds.htm")));
        clickCheck(m_check3);
    }
    QVERIFY(m_text2->isReadOnly());
    QVERIFY(m_text2->text().isEmpty());
    // A read-only line edit can still take focus, so the Tab below really leaves it.
    m_text2->setFocus(Qt::TabFocusReason);
    QVERIFY(m_text2->hasFocus());
    QTest::keyClick(m_text2, Qt::Key_Tab);
    QVERIFY(!m_text2->hasFocus());
    // Checked, the empty box would have become "5".
    QCOMPARE(m_text2->text(), QString());
}

// Enter moves focus along the name row to the write button, passing locked and read-only boxes. A
// row whose target is its own source means focus must stay: a disabled write button, a prefix in
// keep-name mode whose next box is disabled, and the list box, read-only or not.
void TestForm1::enterNavigation_data()
{
    QTest::addColumn<QString>("setup"); // "start", "source", "keep-name", "list"
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    QTest::newRow("prefix") << "source"
                            << "Text5"
                            << "Text1";
    QTest::newRow("start") << "source"
                           << "Text1"
                           << "Text6";
    QTest::newRow("suffix") << "source"
                            << "Text6"
                            << "Text3";
    QTest::newRow("extension") << "source"
                               << "Text3"
                               << "Text2";
    QTest::newRow("count") << "source"
                           << "Text2"
                           << "Command1";
    QTest::newRow("read-only extension") << "start"
                                         << "Text3"
                                         << "Text2";
    QTest::newRow("read-only prefix") << "start"
                                      << "Text5"
                                      << "Text1";
    QTest::newRow("write button disabled") << "start"
                                           << "Text2"
                                           << "Text2";
    QTest::newRow("start box disabled") << "keep-name"
                                        << "Text5"
                                        << "Text5";
    QTest::newRow("read-only in list mode") << "list"
                                            << "Text6"
                                            << "Text3";
    QTest::newRow("list box") << "list"
                              << "Text4"
                              << "Text4";
    QTest::newRow("read-only list box") << "source"
                                        << "Text4"
                                        << "Text4";
}

// Sets up the row's state, focuses the starting control, presses Enter and compares the name of
// whatever holds focus then.
void TestForm1::enterNavigation()
{
    QFETCH(QString, setup);
    QFETCH(QString, from);
    QFETCH(QString, to);

    // The start setup chooses no source, so every name box stays read-only.
    if (setup != QLatin1String("start"))
        chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    if (setup == QLatin1String("keep-name")) {
        clickCheck(m_check1);
        clickCheck(m_check2);
    }
    if (setup == QLatin1String("list"))
        clickCheck(m_check3);

    auto *start = m_h->window.findChild<QWidget *>(from);
    start->setFocus();
    QVERIFY(start->hasFocus());
    pressEnter(start);
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
}

// The start, count and extension boxes take at most five characters whether typed or pasted; the
// prefix box has no limit. A paste is cut to what fits: 12 with 34567 pasted gives 12345, and a
// full box ignores the paste.
void TestForm1::typingLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted"); // pasted after the typing, at the caret
    QTest::addColumn<QString>("expected");

    QTest::newRow("typed start") << "Text1"
                                 << "1234567"
                                 << ""
                                 << "12345";
    QTest::newRow("typed count") << "Text2"
                                 << "9876543"
                                 << ""
                                 << "98765";
    QTest::newRow("typed extension") << "Text3"
                                     << "abcdefg"
                                     << ""
                                     << "abcde";
    QTest::newRow("pasted") << "Text1"
                            << ""
                            << "123456789"
                            << "12345";
    QTest::newRow("pasted after typing") << "Text2"
                                         << "12"
                                         << "34567"
                                         << "12345";
    QTest::newRow("pasted into a full box") << "Text3"
                                            << "abcde"
                                            << "xyz"
                                            << "abcde";
    QTest::newRow("prefix has no limit") << "Text5"
                                         << "abcdefgh"
                                         << "ij"
                                         << "abcdefghij";
}

// Types the row's text, then pastes at the caret through the system clipboard with Ctrl+V, so the
// box's own input handling applies to both.
void TestForm1::typingLimit()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);

    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    QLineEdit *target = box(name);
    typeInto(target, typed);
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(target->text(), expected);
}

// A source extension of seven characters is set by the program whole and kept through list mode,
// and only the user's typing is held to five characters.
void TestForm1::programTextShownWhole()
{
    // The extension box shows a long extension whole, also when the program puts it back after
    // list mode; the user can shorten it but not type it longer than five characters.
    chooseSource(makeSource(QStringLiteral("src/clip.torrent")));
    QCOMPARE(m_text3->text(), QStringLiteral("torrent"));
    clickCheck(m_check3);
    clickCheck(m_check3);
    QCOMPARE(m_text3->text(), QStringLiteral("torrent"));

    m_text3->setFocus();
    m_text3->end(false);
    // Typing x after torrent is refused, because the text is already over five characters.
    QTest::keyClicks(m_text3, QStringLiteral("x"));
    QCOMPARE(m_text3->text(), QStringLiteral("torrent"));
    QTest::keyClick(m_text3, Qt::Key_Backspace);
    QTest::keyClicks(m_text3, QStringLiteral("x"));
    // At six characters x is still refused, so the user cannot lengthen it.
    QCOMPARE(m_text3->text(), QStringLiteral("torren"));
    QTest::keyClick(m_text3, Qt::Key_Backspace);
    QTest::keyClick(m_text3, Qt::Key_Backspace);
    QTest::keyClicks(m_text3, QStringLiteral("xy"));
    // Two Backspaces leave torr. x brings it to five and y is refused, leaving torrx with the
    // caret at 5.
    QCOMPARE(m_text3->text(), QStringLiteral("torrx"));
    QCOMPARE(m_text3->cursorPosition(), 5);
}

// Opening the source dialog with no answer queued cancels it. The test checks the request the
// window sent and that nothing changed.
void TestForm1::sourceCancelAtStart()
{
    QTest::mouseClick(m_command6, Qt::LeftButton);
    QCOMPARE(m_h->backend.calls.size(), 1);
    const ScriptedDialogBackend::Call &call = m_h->backend.calls[0];
    QVERIFY(!call.save);
    QCOMPARE(call.request.fileName, QString());
    QCOMPARE(call.request.initialFolder, m_h->appFolder);
    // The filter text is pipe-separated, each pair a label followed by its patterns, and
    // nameFiltersFromFilterText turns it into Qt name filters.
    const QString offered = QStringLiteral(
        "Все файлы ( *.* )|*.*"
        "|Графические файлы|*.bmp;*.gif;*.jpg;*.pcx;*.pix;*.psd;*.pdd;*.eps;*.flm;*.jpeg;*.jpe;"
        "*.pdf;*.pdp;*.ai*;*.pcd;*.pxr;*.png;*.sct;*.tga;*.vda;*.icb;*.vst;*.tif;*.tiff;*.wbmp;"
        "*.wbm;*.raw;*.pct;*.pict"
        "|Интернет-страницы|*.htm;*.html;*.asp;*.php"
        "|Архивные файлы|*.r*;*.arj;*.zip;*.cab;*.lzh;*.ace;*.tar;*.gzip;*.uue;*.bz2;*.jar"
        "|Документы|*.doc"
        "|Тексты|*.txt"
        "|Аудиофайлы|*.mid;*.kar;*.mp*;*.voc;*.wav;*.cda;*.it;*.xm;*.s3m;*.stm;*.mod;*.dsm;*.far;"
        "*.ult;*.mtm;*.669;*.as;*.wma;*.mjf;*.m3u;*.pls");
    // Pins the literal's length, so any edit to the text shows here before the filter comparison.
    QCOMPARE(offered.size(), 504);
    QCOMPARE(call.request.nameFilters, nameFiltersFromFilterText(offered));
    // The first label keeps its *.* text, while its pattern list becomes *, so files without a dot
    // are offered too.
    QCOMPARE(call.request.nameFilters[0], QStringLiteral("Все файлы ( *.* ) (*)"));

    QVERIFY(m_text7->text().isEmpty() && m_text8->text().isEmpty());
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6})
        QVERIFY(locked(text));
    QVERIFY(!m_command1->isEnabled() && !m_command3->isEnabled());
    QVERIFY(!m_check1->isEnabled() && !m_check3->isEnabled());
    QVERIFY(m_h->messages.shown.isEmpty());
}

// A second source dialog that is cancelled falls back to the name the service still holds. The
// same source is chosen again and every box is reset: the output folder, prefix, count and focus.
void TestForm1::sourceChosenAgain()
{
    const QString source = makeSource(QStringLiteral("src/ds.htm"));
    chooseSource(source);
    const QString output = m_h->root.filePath(QStringLiteral("out"));
    m_h->folderBrowser.answers.enqueue(output);
    QTest::mouseClick(m_command3, Qt::LeftButton);
    QCOMPARE(m_text7->text(), output);
    typeInto(m_text5, QStringLiteral("zz"));
    typeInto(m_text2, QStringLiteral("12"));

    // Cancelled: the service still holds the source's name, and the choice is made again.
    QTest::mouseClick(m_command6, Qt::LeftButton);
    QCOMPARE(m_h->backend.calls.last().request.fileName, source);
    QCOMPARE(m_text7->text(), sourceFolder() + u'/');
    QCOMPARE(m_h->window.state().outputFolder, sourceFolder() + u'/');
    QCOMPARE(m_text5->text(), QStringLiteral("ds"));
    QCOMPARE(m_text2->text(), QStringLiteral("5"));
    QCOMPARE(QApplication::focusWidget(), m_command3);
}

// A new source chosen while list mode is on unlocks the name boxes but leaves them empty. They are
// filled from the new name only when list mode ends.
void TestForm1::sourceInListMode()
{
    chooseSource(makeSource(QStringLiteral("src/first.txt")));
    clickCheck(m_check3);
    chooseSource(makeSource(QStringLiteral("work/minutes.march.doc")));
    QCOMPARE(m_text8->text(), QStringLiteral("minutes.march.doc"));
    QCOMPARE(m_text7->text(), m_h->root.filePath(QStringLiteral("work")) + u'/');
    // The name boxes are unlocked but keep what list mode left in them.
    QVERIFY(m_text5->text().isEmpty() && m_text3->text().isEmpty());
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
    QVERIFY(m_check3->isChecked());

    clickCheck(m_check3);
    // The name is split at its last dot: minutes.march is the prefix and doc the extension.
    QCOMPARE(m_text5->text(), QStringLiteral("minutes.march"));
    QCOMPARE(m_text3->text(), QStringLiteral("doc"));
}

// A new source in keep-name mode refills and opens the prefix, count and extension boxes. The
// start and suffix boxes regain the field colour but stay disabled until keep-name is unticked.
void TestForm1::sourceInKeepNameMode()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    typeInto(m_text1, QStringLiteral("3"));
    typeInto(m_text6, QStringLiteral("x"));
    clickCheck(m_check1);
    clickCheck(m_check2);
    QVERIFY(m_check2->isChecked());

    chooseSource(makeSource(QStringLiteral("src/other.txt")));
    // The prefix and extension boxes are unlocked and refilled; the start and suffix boxes get
    // the window colour (and the start box its remembered text) but stay disabled.
    QCOMPARE(m_text5->text(), QStringLiteral("other"));
    QCOMPARE(m_text3->text(), QStringLiteral("txt"));
    for (QLineEdit *text : {m_text2, m_text3, m_text5})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
    for (QLineEdit *text : {m_text1, m_text6}) {
        QVERIFY2(!text->isEnabled() && !text->isReadOnly(), qPrintable(text->objectName()));
        QVERIFY2(hasColour(text, QPalette::Base), qPrintable(text->objectName()));
    }
    QCOMPARE(m_text1->text(), QStringLiteral("3"));
    // The suffix box stays empty in keep-name mode. Its x comes back only when Check2 is unticked
    // below.
    QVERIFY(m_text6->text().isEmpty());
    QVERIFY(m_check2->isChecked() && m_check2->isEnabled());

    clickCheck(m_check2);
    QCOMPARE(m_text1->text(), QStringLiteral("3"));
    QCOMPARE(m_text6->text(), QStringLiteral("x"));
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6})
        QVERIFY2(editable(text), qPrintable(text->objectName()));
}

// Whether list mode is still on when the source dialog is cancelled.
void TestForm1::sourceAfterCancelledListDialog_data()
{
    QTest::addColumn<bool>("listMode"); // still on when the source dialog is cancelled

    QTest::newRow("list mode on") << true;
    QTest::newRow("list mode off") << false;
}

// Cancelling the list-open dialog leaves the service with an empty name. A cancelled source dialog
// then falls back to that empty name and the source is dropped, while the output folder stays.
void TestForm1::sourceAfterCancelledListDialog()
{
    QFETCH(bool, listMode);

    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    clickCheck(m_check3);
    QTest::mouseClick(m_command7, Qt::LeftButton); // cancelled: the service's name is now ""
    if (!listMode)
        clickCheck(m_check3);
    QTest::mouseClick(m_command6, Qt::LeftButton); // cancelled too

    QVERIFY(m_h->window.state().source.sourcePath.isEmpty());
    QVERIFY(m_text8->text().isEmpty());
    QCOMPARE(m_text7->text(), sourceFolder() + u'/');
    QVERIFY(!m_command1->isEnabled() && !m_command3->isEnabled());
    QVERIFY(!m_check1->isEnabled() && !m_check3->isEnabled());
    for (QLineEdit *text : {m_text1, m_text2, m_text3, m_text5, m_text6})
        QVERIFY2(locked(text), qPrintable(text->objectName()));
    // The focus and the start and count texts stay; the list and its buttons are not touched.
    QCOMPARE(QApplication::focusWidget(), m_command6);
    QCOMPARE(m_check3->isChecked(), listMode);
    // In list mode the start and count boxes were already blank, and dropping the source does not
    // refill them.
    QCOMPARE(m_text1->text(), listMode ? QString() : QStringLiteral("1"));
    QCOMPARE(m_text2->text(), listMode ? QString() : QStringLiteral("5"));
    QCOMPARE(m_text4->isReadOnly(), !listMode);
    for (QPushButton *button : {m_command4, m_command7, m_command8})
        QCOMPARE(button->isEnabled(), listMode);
}

// The list file chosen in the open dialog stays as the service's last name. Cancelling the source
// dialog then falls back to it, so the list file itself becomes the source, with its folder and
// extension.
void TestForm1::sourceAfterLoadedListFile()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    clickCheck(m_check3);
    const QString listFile = makeSource(QStringLiteral("lists/names.lst"), "a.txt\r\n");
    m_h->backend.answers.enqueue(listFile);
    QTest::mouseClick(m_command7, Qt::LeftButton);
    QTest::mouseClick(m_command6, Qt::LeftButton); // cancelled

    // The service kept the list file's name, so the list file became the source.
    QCOMPARE(m_h->window.state().source.sourcePath, listFile);
    QCOMPARE(m_text8->text(), QStringLiteral("names.lst"));
    QCOMPARE(m_text7->text(), m_h->root.filePath(QStringLiteral("lists")) + u'/');
    QCOMPARE(m_h->window.state().savedExtension, QStringLiteral("lst"));
}

// With failNext set, the source dialog reports a failure. The window shows one message naming the
// file and clears the source path and extension.
void TestForm1::sourceFailure()
{
    const QString source = makeSource(QStringLiteral("src/ds.htm"));
    chooseSource(source);
    m_h->backend.failNext = true;
    QTest::mouseClick(m_command6, Qt::LeftButton);

    QCOMPARE(m_h->messages.shown.size(), 1);
    QCOMPARE(m_h->messages.shown[0].title, QStringLiteral("Кловикс"));
    QCOMPARE(m_h->messages.shown[0].text,
             QStringLiteral("Неизвестная ошибка при открытии файла ") + source);
    QVERIFY(m_h->window.state().source.sourcePath.isEmpty());
    QVERIFY(m_h->window.state().source.sourceExtension.isEmpty());
}

// The folder browser gets the window as parent. A cancel keeps the current output folder, the
// default being the source folder with its slash, and focus moves to the prefix box either way.
void TestForm1::folderBrowser()
{
    chooseSource(makeSource(QStringLiteral("src/ds.htm")));
    QTest::mouseClick(m_command3, Qt::LeftButton); // cancelled
    QCOMPARE(m_h->folderBrowser.parents, QList<QWidget *> {&m_h->window});
    QCOMPARE(m_h->window.state().outputFolder, sourceFolder() + u'/');
    QCOMPARE(m_text7->text(), sourceFolder() + u'/');
    QVERIFY(m_text5->hasFocus());

    const QString chosen = m_h->root.filePath(QStringLiteral("elsewhere"));
    m_h->folderBrowser.answers.enqueue(chosen);
    QTest::mouseClick(m_command3, Qt::LeftButton);
    QCOMPARE(m_h->window.state().outputFolder, chosen);
    QCOMPARE(m_text7->text(), chosen);
    QVERIFY(m_text5->hasFocus());

    // The same folder as the default comes back without its trailing separator.
    m_h->folderBrowser.answers.enqueue(sourceFolder());
    QTest::mouseClick(m_command3, Qt::LeftButton);
    QCOMPARE(m_text7->text(), sourceFolder());

    QTest::mouseClick(m_command3, Qt::LeftButton); // cancelled after a choice
    QCOMPARE(m_h->window.state().outputFolder, sourceFolder());
}

// The source is pic.jpg, so Enter completes a line without a dot with .jpg and leaves a line with
// a dot as it is. Enter always completes the last line and puts the caret at the end, wherever the
// caret stood before. An empty last line becomes .jpg.
void TestForm1::nameListEnter_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("completed") << QStringList {"photo", "<Enter>"}
                               << QStringLiteral("\nphoto.jpg\n");
    QTest::newRow("has an extension")
        << QStringList {"photo.png", "<Enter>"} << QStringLiteral("\nphoto.png\n");
    QTest::newRow("empty last line") << QStringList {"<Enter>"} << QStringLiteral("\n.jpg\n");
    // Up moves the caret into the a.jpg line, yet Enter still completes b and adds the break at
    // the end.
    QTest::newRow("caret in the middle") << QStringList {"a", "<Enter>", "b", "<Up>", "<Enter>"}
                                         << QStringLiteral("\na.jpg\nb.jpg\n");
    // The line break goes to the end; the selection is not replaced.
    QTest::newRow("all selected") << QStringList {"a", "<Enter>", "b", "<SelectAll>", "<Enter>"}
                                  << QStringLiteral("\na.jpg\nb.jpg\n");
    QTest::newRow("no line break before")
        << QStringList {"<Clear>", "photo", "<Enter>"} << QStringLiteral("photo\n");
    // Shift+Enter works the same as Enter, instead of making a soft break.
    QTest::newRow("shift enter") << QStringList {"x", "<Shift+Enter>", "y", "<Enter>"}
                                 << QStringLiteral("\nx.jpg\ny.jpg\n");
    QTest::newRow("cyrillic") << QStringList {"фото", "<Enter>"} << QStringLiteral("\nфото.jpg\n");
}

// Checks the box's text and that the caret ends at its very end, then that leaving list mode saves
// the text with each LF as CRLF.
void TestForm1::nameListEnter()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);

    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_check3);
    QVERIFY(m_text4->hasFocus());
    typeList(steps);
    QCOMPARE(m_text4->toPlainText(), expected);
    QCOMPARE(m_text4->textCursor().position(), expected.size());
    QVERIFY(m_text4->hasFocus());

    clickCheck(m_check3);
    QCOMPARE(m_h->window.state().savedNameList, QString(expected).replace(u'\n', "\r\n"));
}

// Enter in the read-only list box, outside list mode, still adds .jpg to its text but no line
// break. Nothing is saved, and the next entry into list mode shows the saved list again.
void TestForm1::nameListEnterReadOnly()
{
    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    m_text4->setFocus();
    pressEnter(m_text4);
    QCOMPARE(m_text4->toPlainText(), QStringLiteral("\n.jpg"));
    QVERIFY(m_text4->hasFocus());
    QCOMPARE(m_h->window.state().savedNameList, QStringLiteral("\r\n"));

    clickCheck(m_check3);
    QCOMPARE(m_text4->toPlainText(), QStringLiteral("\n"));
}

// Clear resets the box to one line break, saves that at once, and leaves focus in the box with the
// caret after the break.
void TestForm1::clearNameList()
{
    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_check3);
    typeList({"a", "<Enter>", "b"});
    QTest::mouseClick(m_command4, Qt::LeftButton);
    QCOMPARE(m_text4->toPlainText(), QStringLiteral("\n"));
    QCOMPARE(m_h->window.state().savedNameList, QStringLiteral("\r\n"));
    QVERIFY(m_text4->hasFocus());
    QCOMPARE(m_text4->textCursor().position(), 1);

    clickCheck(m_check3);
    QVERIFY(!m_command4->isEnabled());
}

// The saved file is the box's text with CRLF breaks and one more CRLF at the end. An empty box
// gives a single CRLF. .lst is added to whatever name was chosen, so x.lst becomes x.lst.lst.
void TestForm1::saveNameList_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("one name") << QStringList {"a.txt", "<Enter>"} << "names"
                              << "names.lst" << QByteArray("\r\na.txt\r\n\r\n");
    QTest::newRow("unfinished line") << QStringList {"a.txt", "<Enter>", "b"} << "names"
                                     << "names.lst" << QByteArray("\r\na.txt\r\nb\r\n");
    QTest::newRow("empty box") << QStringList {"<Clear>"} << "empty"
                               << "empty.lst" << QByteArray("\r\n");
    QTest::newRow(".lst chosen") << QStringList {"a.txt", "<Enter>"} << "x.lst"
                                 << "x.lst.lst" << QByteArray("\r\na.txt\r\n\r\n");
    // The written bytes for the name the row types, as the test expects them.
    QTest::newRow("cyrillic") << QStringList {"я.txt", "<Enter>"} << "список"
                              << "список.lst" << QByteArray("\r\n\xd1\x8f.txt\r\n\r\n");
}

// A pre-existing x.lst is written first so the test can show that saving never overwrites a file
// with the chosen name when .lst is added.
void TestForm1::saveNameList()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, bytes);

    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_check3);
    typeList(steps);
    const QString lists = m_h->root.filePath(QStringLiteral("lists"));
    QVERIFY(writeAll(lists + QStringLiteral("/x.lst"), "old"));
    const QString shownBefore = m_text4->toPlainText();

    m_h->backend.answers.enqueue(lists + u'/' + chosen);
    QTest::mouseClick(m_command8, Qt::LeftButton);

    const ScriptedDialogBackend::Call &call = m_h->backend.calls.last();
    QVERIFY(call.save);
    QCOMPARE(call.request.fileName, QString());
    QCOMPARE(call.request.initialFolder, m_h->appFolder);
    QCOMPARE(call.request.nameFilters,
             QStringList {QStringLiteral("Список имён файлов-копий ( *.lst ) (*.lst)")});
    QCOMPARE(readAll(lists + u'/' + written), bytes);
    QCOMPARE(readAll(lists + QStringLiteral("/x.lst")), QByteArray("old"));
    // Saving does not change what the box shows.
    QCOMPARE(m_text4->toPlainText(), shownBefore);
    QVERIFY(m_h->messages.shown.isEmpty());
}

// Loading puts one line break before the file's text, turns CRLF and lone CR into LF, and drops
// one final break. A file saved by saveNameList therefore loads with an extra break at the front:
// CRLF a.txt CRLF CRLF shows as two breaks, a.txt and one break.
void TestForm1::loadNameList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("one line") << QByteArray("a.txt") << QStringLiteral("\na.txt");
    QTest::newRow("one line with break") << QByteArray("a.txt\r\n") << QStringLiteral("\na.txt");
    QTest::newRow("empty line after") << QByteArray("a.txt\r\n\r\n") << QStringLiteral("\na.txt\n");
    QTest::newRow("lone CRs") << QByteArray("a\rb\r") << QStringLiteral("\na\nb");
    QTest::newRow("a saved list") << QByteArray("\r\na.txt\r\n\r\n")
                                  << QStringLiteral("\n\na.txt\n");
    // The file's bytes are read in the encoding the row is named after.
    QTest::newRow("windows-1251") << QByteArray("\xe8\xec\xff.txt\r\n")
                                  << QStringLiteral("\nимя.txt");
}

// The old list is replaced by the file's content, and savedNameList takes the shown text with CRLF
// breaks right away.
void TestForm1::loadNameList()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);

    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_check3);
    typeList({"old", "<Enter>"});
    const QString listFile = m_h->root.filePath(QStringLiteral("lists/names.lst"));
    QVERIFY(writeAll(listFile, bytes));
    m_h->backend.answers.enqueue(listFile);
    QTest::mouseClick(m_command7, Qt::LeftButton);

    const ScriptedDialogBackend::Call &call = m_h->backend.calls.last();
    QVERIFY(!call.save);
    QCOMPARE(call.request.fileName, QString());
    QCOMPARE(call.request.initialFolder, m_h->appFolder);
    QCOMPARE(call.request.nameFilters,
             QStringList {QStringLiteral("Список имён файлов-копий ( *.lst ) (*.lst)")});
    QCOMPARE(m_text4->toPlainText(), shown);
    QCOMPARE(m_h->window.state().savedNameList, QString(shown).replace(u'\n', "\r\n"));
    QVERIFY(m_h->messages.shown.isEmpty());
}

// Three dialog calls are recorded: the source, then the open and save dialogs, both cancelled. The
// box, the saved list and the app folder where both dialogs start stay as they were.
void TestForm1::listFileCancel()
{
    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_check3);
    typeList({"a", "<Enter>"});
    QTest::mouseClick(m_command7, Qt::LeftButton);
    QTest::mouseClick(m_command8, Qt::LeftButton);
    QCOMPARE(m_h->backend.calls.size(), 3);
    QCOMPARE(m_text4->toPlainText(), QStringLiteral("\na.jpg\n"));
    QCOMPARE(m_h->window.state().savedNameList, QStringLiteral("\r\n"));
    QVERIFY(filesBelow(m_h->appFolder).isEmpty());
    QVERIFY(m_h->messages.shown.isEmpty());
}

// Opening a list from a folder that does not exist, and saving into one, each show one message
// naming the path. The list box and the saved list stay unchanged.
void TestForm1::listFileErrors()
{
    chooseSource(makeSource(QStringLiteral("src/pic.jpg")));
    clickCheck(m_check3);
    typeList({"a", "<Enter>"});

    const QString missing = m_h->root.filePath(QStringLiteral("nowhere/names.lst"));
    m_h->backend.answers.enqueue(missing);
    QTest::mouseClick(m_command7, Qt::LeftButton);
    QCOMPARE(m_h->messages.shown.size(), 1);
    QCOMPARE(m_h->messages.shown[0].title, QStringLiteral("Кловикс"));
    QVERIFY2(m_h->messages.shown[0].text.contains(missing),
             qPrintable(m_h->messages.shown[0].text));
    QCOMPARE(m_text4->toPlainText(), QStringLiteral("\na.jpg\n"));
    QCOMPARE(m_h->window.state().savedNameList, QStringLiteral("\r\n"));

    const QString unwritable = m_h->root.filePath(QStringLiteral("nowhere/names"));
    m_h->backend.answers.enqueue(unwritable);
    QTest::mouseClick(m_command8, Qt::LeftButton);
    QCOMPARE(m_h->messages.shown.size(), 2);
    // The message names the path with .lst added, the file the save would have written.
    QVERIFY2(m_h->messages.shown[1].text.contains(unwritable + QStringLiteral(".lst")),
             qPrintable(m_h->messages.shown[1].text));
    // Saving must not create the missing folder.
    QVERIFY(!QFileInfo::exists(m_h->root.filePath(QStringLiteral("nowhere"))));
    QCOMPARE(m_text4->toPlainText(), QStringLiteral("\na.jpg\n"));
}

// The help button opens one top-level about window and reuses it while it is open. A closed one is
// deleted and the next press makes a new one. Closing the main window takes it away too.
void TestForm1::helpWindow()
{
    const auto aboutWindows = [] {
        QList<AboutWindow *> found;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *about = qobject_cast<AboutWindow *>(widget); about && about->isVisible())
                found.append(about);
        }
        return found;
    };
    QVERIFY(aboutWindows().isEmpty());
    QTest::mouseClick(m_command2, Qt::LeftButton);
    QCOMPARE(aboutWindows().size(), 1);
    // QPointer turns null when the window is deleted, which the checks after close rely on.
    QPointer<AboutWindow> first = aboutWindows().first();
    QTest::mouseClick(m_command2, Qt::LeftButton);
    QCOMPARE(aboutWindows(), QList<AboutWindow *> {first.data()});
    QVERIFY(!first->parentWidget());

    // Closed by its own close box, the next press makes a fresh one.
    first->close();
    // Closing deletes it later through the event loop, hence the wait.
    QTRY_VERIFY(first.isNull());
    QTest::mouseClick(m_command2, Qt::LeftButton);
    QCOMPARE(aboutWindows().size(), 1);

    // Closing the main window closes it too.
    QPointer<AboutWindow> second = aboutWindows().first();
    m_h->window.close();
    QTRY_VERIFY(second.isNull() || !second->isVisible());
    QVERIFY(aboutWindows().isEmpty());
}

// Before any source is chosen, a click on each of the eleven pictures shows one message parented
// to the window. Every click shows the same text.
void TestForm1::contactMessage()
{
    // Whichever element shows, before any source is chosen.
    auto *timer = m_h->window.findChild<QTimer *>(QStringLiteral("Timer1"));
    timer->stop();
    for (int element = 0; element < 11; ++element) {
        auto *picture = m_h->window.findChild<QLabel *>(QStringLiteral("Image1_%1").arg(element));
        QVERIFY(picture->isVisible());
        QTest::mouseClick(picture, Qt::LeftButton);
        QCOMPARE(m_h->messages.shown.size(), element + 1);
        QCOMPARE(m_h->messages.shown.last().parent, &m_h->window);
        QVERIFY(!m_h->messages.shown.last().text.isEmpty());
        // Stepping the animation makes the next element the visible one for the next click.
        QMetaObject::invokeMethod(timer, "timeout");
    }
    for (const auto &shown : m_h->messages.shown)
        QCOMPARE(shown.text, m_h->messages.shown.first().text);
}

// QTEST_MAIN makes a full QApplication, which the windows, focus, palette and clipboard need.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
