#pragma once

#include "dialogs/ApplicationTitle.h"

#include <QString>

class QWidget;

// Modal message boxes: one OK button, no icon.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    virtual void showMessage(QWidget *parent, const QString &title, const QString &text) = 0;
};
