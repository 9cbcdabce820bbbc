#pragma once

#include <QChar>
#include <QStringView>

// The one folder separator of the host system: it joins paths in the copy run, ends a source's
// folder and leads a list name into a subfolder.
#ifdef Q_OS_WIN
inline constexpr QChar kPathSeparator = u'\\';
#else
inline constexpr QChar kPathSeparator = u'/';
#endif

// True when a component of the path is "..": such a path may lead out of the folder that it is
// meant to stay in. Both "/" and the host separator end a component.
constexpr bool hasParentComponent(QStringView path)
{
    qsizetype start = 0;
    const qsizetype size = path.size();
    for (qsizetype i = 0; i <= size; ++i) {
        if (i == size || path[i] == u'/' || path[i] == kPathSeparator) {
            if (i - start == 2 && path[start] == u'.' && path[start + 1] == u'.')
                return true;
            start = i + 1;
        }
    }
    return false;
}
