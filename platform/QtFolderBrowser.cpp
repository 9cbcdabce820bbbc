/*
 * Shows Qt's own directories-only dialog, starting at the desktop folder or at the home folder
 * when there is none, and returns the chosen folder with native separators, or an empty string
 * when the dialog is cancelled or nothing is chosen.
 */
#include "platform/QtFolderBrowser.h"

#include "platform/FileDialogLook.h"
#include "platform/QtSettingsOffDisk.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace {

QString desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QDir(desktop).exists())
        return desktop;
    return QDir::homePath();
}

} // namespace

QString QtFolderBrowser::browseForFolder(QWidget *parent)
{
    // Must come before the dialog is made, so that the dialog neither reads nor writes Qt's
    // settings file.
    keepQtSettingsOffDisk();
    QFileDialog dialog(parent, QStringLiteral("Select Folder"), desktopFolder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    prepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        return QString();
    // No trailing separator, except for a root, which keeps its own.
    return QDir::toNativeSeparators(QDir::cleanPath(chosen.constFirst()));
}
