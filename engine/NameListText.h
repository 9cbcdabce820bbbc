#pragma once

#include <QString>
#include <QStringList>

// The name list: CR LF first, then each finished name followed by CR LF. Whatever stands behind
// the last CR LF is the line still being typed and is not a name yet.
using NameListText = QString;

inline const QString kCrLf = QStringLiteral("\r\n");

// The names that CR LF ends, in order, empty ones included.
QStringList parseNameList(const NameListText &text);

// Adds "." and the extension when the last line holds no "." and a CR LF comes before it.
NameListText appendDefaultExtension(const NameListText &text, const QString &extension);
