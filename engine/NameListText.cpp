/*
 * Splits a list text into its finished names, and gives the line still being typed a default
 * extension.
 */
#include "engine/NameListText.h"

QStringList parseNameList(const NameListText &text)
{
    QStringList names;
    qsizetype position = 0;
    forEachName(text, position, [&names](QStringView name) {
        names.append(name.toString());
        return true;
    });
    return names;
}

NameListText appendDefaultExtension(const NameListText &text, const QString &extension)
{
    const qsizetype lastBreak = text.lastIndexOf(kCrLf);
    // Without a CR LF nothing is being typed yet; a dot anywhere after the last break leaves the
    // line as it stands.
    if (lastBreak < 0 || text.indexOf(u'.', lastBreak) >= 0)
        return text;
    return text + u'.' + extension;
}
