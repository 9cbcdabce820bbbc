#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The name list: CR LF first, then each finished name followed by CR LF. Whatever stands behind
// the last CR LF is the line still being typed and is not a name yet.
using NameListText = QString;

inline const QString kCrLf = QStringLiteral("\r\n");

// Visits the names that CR LF ends, in order, empty ones included, from `position` on; `position`
// is then past the last name visited. The visit returns false to stop. Walks the text in place,
// so even a long list is never split into a copy.
template<typename Visit>
void forEachName(QStringView text, qsizetype &position, Visit visit)
{
    while (true) {
        const qsizetype end = text.indexOf(kCrLf, position);
        if (end < 0)
            return;
        const QStringView name = text.mid(position, end - position);
        position = end + kCrLf.size();
        if (!visit(name))
            return;
    }
}

// The names that CR LF ends, in order, empty ones included.
QStringList parseNameList(const NameListText &text);

// Adds "." and the extension when the last line holds no "." and a CR LF comes before it.
NameListText appendDefaultExtension(const NameListText &text, const QString &extension);
