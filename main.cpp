#include "ApplicationFolder.h"
#include "DesktopLinkOpener.h"
#include "FileDialogService.h"
#include "Form1.h"
#include "PosixFileOperations.h"
#include "QtFileDialogBackend.h"
#include "QtFolderBrowser.h"
#include "QtMessageBoxes.h"
#include "TerminationSignals.h"
#include "Translations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    installTranslations(application);
    TerminationSignals terminationSignals;

    // The file dialogs have no owner window; they are modal to the whole program.
    QtFileDialogBackend dialogBackend;
    const QString folder = applicationFolder();
    FileDialogService fileDialogs(dialogBackend, folder);
    QtFolderBrowser folderBrowser;
    QtMessageBoxes messages;
    DesktopLinkOpener links;
    PosixFileOperations files;

    Form1 window({fileDialogs, folderBrowser, messages, links, files, folder});
    window.show();
    return application.exec();
}
