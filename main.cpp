#include "dialogs/FileDialogService.h"
#include "linux/LinuxFileOperations.h"
#include "linux/PosixNameListFiles.h"
#include "platform/ApplicationFolder.h"
#include "platform/DBusDesktopShell.h"
#include "platform/DesktopLinkOpener.h"
#include "platform/DisplayCheck.h"
#include "platform/QtFileDialogBackend.h"
#include "platform/QtFolderBrowser.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TerminationSignals.h"
#include "platform/Translations.h"
#include "window/CopyRunner.h"
#include "window/Form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (reportMissingDisplay(argc, argv))
        return 1;
    QApplication application(argc, argv);
    // Docks and taskbars match the window to its menu entry: on Wayland by the desktop file's
    // name, on X by the window's class, which the entry names as StartupWMClass. The class is
    // the application's name, else the executable's, which a portable copy may rename.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.example.klovix"));
    QCoreApplication::setApplicationName(QStringLiteral("klovix"));
    installTranslations(application);
    TerminationSignals terminationSignals;
    // A run in hand is stopped first; the program then ends with no closing message.
    QObject::connect(&terminationSignals, &TerminationSignals::requested, &endProgram);

    // The file dialogs have no owner window; they are modal to the whole program.
    QtFileDialogBackend dialogBackend;
    const QString folder = applicationFolder();
    FileDialogService fileDialogs(dialogBackend, folder);
    QtFolderBrowser folderBrowser;
    QtMessageBoxes messages;
    DesktopLinkOpener links;
    LinuxFileOperations files;
    PosixNameListFiles nameLists;
    // The notification's action shows the output folder in the file manager.
    DBusDesktopShell desktop(QDBusConnection::sessionBus(), &links);

    Form1 window({fileDialogs, folderBrowser, messages, links, files, nameLists, folder, &desktop});
    window.show();
    return application.exec();
}
