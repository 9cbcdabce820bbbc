#pragma once

#include "dialogs/MessageBoxes.h"

// QMessageBox without an icon, with one OK button, modal to the given window.
class QtMessageBoxes : public MessageBoxes
{
public:
    void showMessage(QWidget *parent, const QString &title, const QString &text) override;
    void showMessageWithPaths(QWidget *parent, const QString &title, const QString &text,
                              const QStringList &paths) override;
};

// `text` with each of `paths` in it made to break only after a separator when it is wrapped:
// a word joiner (U+2060) between its characters, a zero-width space (U+200B) after each "/", and
// its spaces no-break spaces.
QString breakingOnlyAtSeparators(const QString &text, const QStringList &paths);
