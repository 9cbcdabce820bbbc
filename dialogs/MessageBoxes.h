#pragma once

#include "dialogs/ApplicationTitle.h"

#include <QString>
#include <QStringList>

class QWidget;

// Modal message boxes: one OK button, no icon.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    virtual void showMessage(QWidget *parent, const QString &title, const QString &text) = 0;
    // The same, where the text names folders or files by path: a path that does not fit on its
    // line is broken only after a separator, never inside a name.
    virtual void showMessageWithPaths(QWidget *parent, const QString &title, const QString &text,
                                      const QStringList &paths)
    {
        Q_UNUSED(paths)
        showMessage(parent, title, text);
    }
};
