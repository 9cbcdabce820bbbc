#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a list file saved as UTF-16 with its byte-order mark. Written out by hand rather
// than through Qt's encoder, so that a test can also write half surrogate pairs, which a real
// encoder would refuse or replace.
inline QByteArray utf16Bytes(const QString &text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xff);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}
