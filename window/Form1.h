#pragma once

#include "engine/NameListText.h"
#include "engine/SourceParts.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

class AboutWindow;
class FileDialogService;
class FileOperations;
class FolderBrowser;
class LinkOpener;
class MessageBoxes;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The values the main window remembers while the program runs.
struct WindowState
{
    QString savedStart;
    QString savedCount;
    QString savedExtension;
    NameListText savedNameList;
    QString savedPrefix;
    QString savedSuffix;
    SourceParts source; // sourcePath, sourceFolder, sourceBaseName, sourceExtension, sourceFileName
    QString outputFolder;
    qint16 frameIndex = 0;
};

// Everything outside the window that it talks to; main() passes the real ones, tests scripted
// ones.
struct Form1Services
{
    FileDialogService &fileDialogs;
    FolderBrowser &folderBrowser;
    MessageBoxes &messages;
    LinkOpener &links;
    FileOperations &files;
    QString applicationFolder; // where the list-file dialogs start
};

// The main window. Its controls are children found by their object names: the text boxes
// "Text1" to "Text8" (Text4 is the multi-line name list), the buttons "Command1" to "Command4" and
// "Command6" to "Command8", the check boxes "Check1" to "Check3", the labels "Label1" to "Label6",
// the timer "Timer1", and the eleven animation elements of Image1 as labels "Image1_0" to
// "Image1_10", all at the same place.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(const Form1Services &services, QWidget *parent = nullptr);
    ~Form1() override;

    const WindowState &state() const { return m_state; }

    // The folder browser: the chosen folder, or "" when the user cancels.
    QString FolderDialogShow();

    // The start-number and count checks, run when their boxes lose the focus.
    void proverka1();
    void proverka2();
    // Enter in the name list: completes the last name with the source's extension.
    void proverka4();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class BoxColour { Window, ButtonFace };

    void createControls();
    void arrangeTabOrder();
    void fitFonts();
    void connectEvents();

    // Click handlers.
    void writeCopies(); // Command1
    void showAbout(); // Command2
    void chooseOutputFolder(); // Command3
    void clearNameList(); // Command4
    void chooseSourceFile(); // Command6
    void loadNameList(); // Command7
    void saveNameList(); // Command8
    void check1Clicked();
    void check2Clicked();
    void check3Clicked();
    void animationStep(); // Timer1
    void showContact(); // any element of Image1

    void onNameRowKey(QObject *box, const QKeyEvent *key);
    void onNameListKey(const QKeyEvent *key);
    void moveNameListCaretToEnd();

    // The list box shows "\n"; the name list text, the remembered list and list files use CR LF.
    NameListText nameListText() const;
    void setNameListText(const NameListText &text);

    void setBoxColour(QWidget *box, BoxColour colour);
    void applyBoxColours();

    WindowState m_state;

    FileDialogService &m_fileDialogs;
    FolderBrowser &m_folderBrowser;
    MessageBoxes &m_messages;
    LinkOpener &m_links;
    FileOperations &m_files;
    QString m_applicationFolder;

    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_label3 = nullptr;
    QLabel *m_label4 = nullptr;
    QLabel *m_label5 = nullptr;
    QLabel *m_label6 = nullptr;
    QLineEdit *m_text1 = nullptr; // start number
    QLineEdit *m_text2 = nullptr; // count
    QLineEdit *m_text3 = nullptr; // extension
    QPlainTextEdit *m_text4 = nullptr; // name list
    QLineEdit *m_text5 = nullptr; // prefix
    QLineEdit *m_text6 = nullptr; // suffix
    QLineEdit *m_text7 = nullptr; // output folder
    QLineEdit *m_text8 = nullptr; // source file name
    QPushButton *m_command1 = nullptr; // write
    QPushButton *m_command2 = nullptr; // help
    QPushButton *m_command3 = nullptr; // output folder
    QPushButton *m_command4 = nullptr; // clear the list
    QPushButton *m_command6 = nullptr; // source file
    QPushButton *m_command7 = nullptr; // open a list file
    QPushButton *m_command8 = nullptr; // save the list
    QCheckBox *m_check1 = nullptr; // a folder of its own for each copy
    QCheckBox *m_check2 = nullptr; // the copies keep the source's name
    QCheckBox *m_check3 = nullptr; // names from the list
    std::array<QLabel *, 11> m_image1 {};
    QTimer *m_timer1 = nullptr;

    QPointer<AboutWindow> m_about;
};
