#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The platform's open and save file dialogs. No value means the user cancelled.
class FileDialogBackend
{
public:
    struct Request
    {
        QString fileName; // the name the dialog starts with
        QStringList nameFilters; // Qt name filters, "desc (p1 p2)"
        QString initialFolder;
    };

    virtual ~FileDialogBackend() = default;
    virtual std::optional<QString> openFileName(const Request &request) = 0;
    virtual std::optional<QString> saveFileName(const Request &request) = 0;
};
