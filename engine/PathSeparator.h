#pragma once

#include <QChar>

// The one folder separator of the host system: it joins paths in the copy run, ends a source's
// folder and leads a list name into a subfolder.
#ifdef Q_OS_WIN
inline constexpr QChar kPathSeparator = u'\\';
#else
inline constexpr QChar kPathSeparator = u'/';
#endif
