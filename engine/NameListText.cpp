#include "engine/NameListText.h"

QStringList parseNameList(const NameListText &text)
{
    // Every piece but the last is ended by a CR LF; the last is the line still being typed.
    QStringList names = text.split(kCrLf);
    names.removeLast();
    return names;
}

NameListText appendDefaultExtension(const NameListText &text, const QString &extension)
{
    const qsizetype lastBreak = text.lastIndexOf(kCrLf);
    if (lastBreak < 0 || text.indexOf(u'.', lastBreak) >= 0)
        return text;
    return text + u'.' + extension;
}
