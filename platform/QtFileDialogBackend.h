#pragma once

#include "dialogs/FileDialogBackend.h"

#include <QFileDialog>

class QWidget;

// Open and save dialogs drawn by Qt itself, modal to the given window.
class QtFileDialogBackend : public FileDialogBackend
{
public:
    explicit QtFileDialogBackend(QWidget *parent = nullptr);

    std::optional<QString> openFileName(const Request &request) override;
    std::optional<QString> saveFileName(const Request &request) override;

private:
    std::optional<QString> run(const Request &request, QFileDialog::AcceptMode mode);

    QWidget *m_parent;
};
