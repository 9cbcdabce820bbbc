#pragma once

#include <QString>

// Qt hands file names to the program as text decoded from UTF-8, with U+FFFD in place of every
// byte that is not UTF-8 (a name in Windows-1251 from an archive made on Windows), and encodes
// the text back to UTF-8 for the system calls. Such a name thus reaches the system as another
// name, which may belong to another file whose name really holds U+FFFD; from the text alone the
// two cannot be told apart.
//
// True when the path reaches the system calls as exactly the name it shows: it holds no U+FFFD
// and no NUL (which would end it early), and it comes back unchanged when it is encoded for the
// system and decoded again (an unpaired surrogate does not). An empty path passes: it names
// nothing.
bool pathReachesSystemIntact(const QString &path);
