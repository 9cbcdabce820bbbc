#pragma once

#include <QString>

class QWidget;

inline const QString kApplicationTitle = QStringLiteral("Кловикс");

// Modal message boxes: one OK button, no icon.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    virtual void showMessage(QWidget *parent, const QString &title, const QString &text) = 0;
};
