#pragma once

#include "dialogs/MessageBoxes.h"

// QMessageBox without an icon, with one OK button, modal to the given window.
class QtMessageBoxes : public MessageBoxes
{
public:
    void showMessage(QWidget *parent, const QString &title, const QString &text) override;
};
