#include "window/TypingLimit.h"

#include <QLineEdit>

#include <algorithm>

TypingLimit::TypingLimit(QLineEdit *edit, int maxLength)
    : QObject(edit), m_edit(edit), m_maxLength(maxLength), m_shown(edit->text())
{
    // QLineEdit reports a user's edit with textEdited before textChanged, so m_shown still holds
    // the text from before the edit when onTextEdited looks at it.
    connect(edit, &QLineEdit::textEdited, this, &TypingLimit::onTextEdited);
    connect(edit, &QLineEdit::textChanged, this, [this] { m_shown = m_edit->text(); });
}

void TypingLimit::onTextEdited(const QString &text)
{
    const QString before = m_shown;
    if (text.size() <= m_maxLength || text.size() <= before.size())
        return;

    // An edit replaces one stretch of the old text with what the user typed or pasted, and leaves
    // the caret behind the inserted characters: what follows the caret is the old text's tail.
    const qsizetype caret = m_edit->cursorPosition();
    const qsizetype tailSize = text.size() - caret;
    qsizetype keepFrom = 0;
    qsizetype insertedFrom = 0;
    QString fitted = before;
    qsizetype fittedCaret = before.size() - std::max<qsizetype>(tailSize, 0);
    if (tailSize >= 0 && tailSize <= before.size() &&
        QStringView(before).right(tailSize) == QStringView(text).right(tailSize)) {
        const qsizetype headLimit = std::min(caret, before.size() - tailSize);
        while (keepFrom < headLimit && before[keepFrom] == text[keepFrom])
            ++keepFrom;
        insertedFrom = keepFrom;
        const qsizetype kept = keepFrom + tailSize;
        const qsizetype room = std::max<qsizetype>(0, m_maxLength - kept);
        if (room > 0) {
            const qsizetype insertedSize = std::min(room, caret - insertedFrom);
            fitted = before.left(keepFrom) + text.mid(insertedFrom, insertedSize) +
                before.right(tailSize);
            fittedCaret = keepFrom + insertedSize;
        }
    }
    m_edit->setText(fitted);
    m_edit->setCursorPosition(int(fittedCaret));
}
