#pragma once

#include "engine/NameListFile.h"

#include <QByteArray>
#include <QString>

// What must hold for any input of the list file reader and the number rule, whatever its bytes.
// Each check gives "" when everything holds, otherwise what went wrong. The random-input test and
// the libFuzzer driver both use them.
namespace InputProperties {

// The bytes of a list file, read under these limits: the reader agrees with a reading built
// apart from it (glibc for Windows-1251, Qt for UTF-8 and UTF-16, a regular expression for the
// lines); an accepted list holds no CR, LF or NUL in a name, keeps every limit, gives the copy
// run the same names and reads the same again when written back.
QString nameListProblem(const QByteArray &bytes, const NameListLimits &limits);

// The same bytes through a real file: the reader gives what it gives for the bytes themselves.
QString nameListFileProblem(const QString &path, const QByteArray &bytes,
                            const NameListLimits &limits);

// A start or count box text: the number agrees with strtod on the leading number, rounded half
// to even and held to 32 bits; it does not change with a tail or leading blanks and turns with
// the sign.
QString numberTextProblem(const QString &text);

} // namespace InputProperties
