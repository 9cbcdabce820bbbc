#pragma once

#include "engine/NameListText.h"
#include "engine/SourceParts.h"
#include "window/Form1Controls.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class AboutWindow;
class DesktopShell;
class FileDialogService;
class FileOperations;
class FolderBrowser;
class LinkOpener;
class MessageBoxes;
class NameListFiles;
class QKeyEvent;
struct CopyRequest;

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
    NameListFiles &nameLists;
    QString applicationFolder; // where the list-file dialogs start
    // The taskbar entry's progress and the notification at the end of a long run nobody saw
    // end; none without it.
    DesktopShell *desktop = nullptr;
};

// The main window. Its controls are children found by their object names; the code calls them
// by role:
//
//   object name           role                   object name  role
//   Text7                 m_outputFolderBox      Label6       m_outputFolderLabel
//   Text8                 m_sourceNameBox        Label5       m_sourceNameLabel
//   Text5                 m_prefixBox            Label2       m_nameRowLabel
//   Text1                 m_startBox             Label3       m_countLabel
//   Text6                 m_suffixBox            Label1       m_extensionDot
//   Text3                 m_extensionBox         Label4       m_nameListLabel
//   Text2                 m_countBox             Check3       m_nameListCheck
//   Text4 (multi-line)    m_nameListBox          Check1       m_ownFolderCheck
//   Command6              m_sourceButton         Check2       m_keepNameCheck
//   Command3              m_outputFolderButton   Command7     m_openListButton
//   Command1              m_writeButton          Command8     m_saveListButton
//   Command2              m_helpButton           Command4     m_clearListButton
//   Image1_0 … Image1_10  m_animationFrames      Timer1       m_animationTimer
//   Image1 (holds them)   m_animation
class Form1 : public QWidget, private Form1Controls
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
    enum class ListFileDialog { Open, Save };

    void connectEvents();

    // Button clicks.
    void writeClicked(); // checks the run's paths, then writeCopies()
    void writeCopies(const CopyRequest &request);
    void showAbout();
    void clearNameList();
    // The mode switches; toggled, so they run only on a change, nested in a setChecked().
    void ownFolderToggled();
    void keepNameToggled();
    void nameListToggled();
    void leaveKeepNameMode();
    void animationStep();
    void showContact(); // a click on any element of the animated picture

    void onNameRowKey(QObject *box, const QKeyEvent *key);
    void onNameListKey(const QKeyEvent *key);
    void moveNameListCaretToEnd();

    // The file flows, in Form1Files.cpp: button clicks that ask for a file or a folder.
    void chooseSourceFile();
    // Unlocks what needs a source, or locks it again when there is none.
    void allowSourceWork(bool sourceChosen);
    void chooseOutputFolder();
    void loadNameList();
    void saveNameList();
    // The list-file dialogs start in the program's folder with no name, so "" means cancelled.
    QString askForListFile(ListFileDialog dialog);

    enum class PathRole { Source, OutputFolder };
    enum class PathCheck { Choice, Write };
    // A path whose exact name cannot reach the system is refused, with a message that says
    // what is wrong and what to do; false then.
    bool acceptPathName(const QString &path, PathRole role, PathCheck when);

    // The run the write button starts, from the mode boxes, the name boxes and the state.
    CopyRequest copyRequest() const;

    // The list box shows "\n"; the name list text, the remembered list and list files use CR LF.
    NameListText nameListText() const;
    void setNameListText(const NameListText &text);

    WindowState m_state;

    FileDialogService &m_fileDialogs;
    FolderBrowser &m_folderBrowser;
    MessageBoxes &m_messages;
    LinkOpener &m_links;
    FileOperations &m_files;
    NameListFiles &m_nameLists;
    DesktopShell *m_desktop;
    QString m_applicationFolder;

    QPointer<AboutWindow> m_about;
};
