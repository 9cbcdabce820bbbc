#include "platform/QtFileDialogBackend.h"

#include "platform/FileDialogLook.h"
#include "platform/QtSettingsOffDisk.h"

#include <QDir>

QtFileDialogBackend::QtFileDialogBackend(QWidget *parent) : m_parent(parent) { }

std::optional<QString> QtFileDialogBackend::openFileName(const Request &request)
{
    return run(request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtFileDialogBackend::saveFileName(const Request &request)
{
    return run(request, QFileDialog::AcceptSave);
}

std::optional<QString> QtFileDialogBackend::run(const Request &request,
                                                QFileDialog::AcceptMode mode)
{
    keepQtSettingsOffDisk();
    QFileDialog dialog(m_parent);
    // Desktop dialogs (GTK and the like) insist on an existing file in the open dialog; Qt's own
    // takes a typed name of a missing file, as the program expects.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    prepareFileDialog(dialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (mode == QFileDialog::AcceptSave)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The descriptions already name their patterns; Qt would show them a second time.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!request.nameFilters.isEmpty())
        dialog.setNameFilters(request.nameFilters);
    dialog.setDirectory(request.initialFolder);
    // A full path as the start name opens its own folder, as a remembered choice should.
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(chosen.constFirst());
}
