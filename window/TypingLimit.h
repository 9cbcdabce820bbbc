#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// Holds what the user types or pastes into a line edit to a number of characters, while a text
// set by the program is shown whole. QLineEdit::setMaxLength cannot do this: it cuts the
// program's texts as well.
//
// An edit that would make the text longer than the limit keeps only as much of the inserted text
// as fits; when nothing fits, the edit is undone. Deleting is always allowed, also while a text
// set by the program is longer than the limit.
class TypingLimit : public QObject
{
    Q_OBJECT

public:
    TypingLimit(QLineEdit *edit, int maxLength);

    int maxLength() const { return m_maxLength; }

private:
    void onTextEdited(const QString &text);

    QLineEdit *m_edit;
    int m_maxLength;
    QString m_shown; // the text before the edit that is being looked at
};
