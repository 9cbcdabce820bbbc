#pragma once

#include "dialogs/FileDialogBackend.h"

#include <QString>
#include <QStringList>

// The one open/save dialog service of the program. Its state is shared by every caller: a
// cancelled dialog leaves the file name as it was, so a caller that must tell a cancel apart
// sets the name to "" first.
class FileDialogService
{
public:
    FileDialogService(FileDialogBackend &backend, QString applicationFolder);

    void setFileName(const QString &fileName);
    void setFilter(const QString &filter);
    void setInitDir(const QString &folder);
    QString getFileName() const;

    void showOpen();
    void showSave();

private:
    // What the dialog starts with; filled anew for every dialog from the remembered state.
    FileDialogBackend::Request dialogRequest() const;
    void takeChosenName(const std::optional<QString> &chosen);

    FileDialogBackend &m_backend;
    QString m_applicationFolder;
    QString m_dlgFileName;
    QString m_dlgFilter;
    QString m_dlgInitDir;
};

// "desc|p1;p2|desc2|p3" -> "desc (p1 p2)", "desc2 (p3)".
QStringList nameFiltersFromFilterText(const QString &filter);
