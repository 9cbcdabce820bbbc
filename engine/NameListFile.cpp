#include "engine/NameListFile.h"

#include "engine/GroupedNumber.h"

#include <QStringDecoder>

#include <array>

namespace {

// The upper half of Windows-1251, the code page of lists saved by the Windows program.
// 0x98 is unassigned there and reads as the replacement character.
constexpr std::array<char16_t, 128> kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

QChar *fromWindows1251(QByteArrayView bytes, QChar *out)
{
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        *out++ = code < 0x80 ? QChar(code) : QChar(kWindows1251[code - 0x80]);
    }
    return out;
}

// The code units as they stand; unpaired surrogates are left for the line scan to find, so that
// it can say on which line they are.
QString fromUtf16(QByteArrayView bytes, bool littleEndian)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        *out++ = littleEndian ? QChar(char16_t(first | second << 8))
                              : QChar(char16_t(first << 8 | second));
    }
    return text;
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    return bytes % mebibyte == 0 ? groupedNumber(bytes / mebibyte) + QStringLiteral(" МиБ")
                                 : groupedNumber(bytes) + QStringLiteral(" байт");
}

NameListFileResult failure(const QString &error)
{
    NameListFileResult result;
    result.error = error;
    return result;
}

struct DecodedList
{
    QString content;
    QString error;
};

DecodedList decodeListFile(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        if (bytes.size() % 2 != 0)
            return {{},
                    QStringLiteral("Файл помечен как текст UTF-16, но в нём нечётное число байтов: "
                                   "последний символ обрезан.")};
        return {fromUtf16(bytes.sliced(2), bytes[0] == '\xFF'), {}};
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // The mark is gone already: a second one is a character of the first name.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Both readings fit one buffer, which is filled only once for valid UTF-8: the pages of a
    // large list cost more than the decoding itself.
    QString content(qMax(utf8.requiredSpace(bytes.size()), bytes.size()), Qt::Uninitialized);
    QChar *end = utf8.appendToBuffer(content.data(), bytes);
    if (utf8.hasError())
        end = fromWindows1251(bytes, content.data());
    content.truncate(end - content.constData());
    return {content, {}};
}

// The length in UTF-8 of a character up to U+FFFF.
int utf8Length(char16_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

// Lines end at CR LF, a lone CR or a lone LF; a final break opens no further line. Lines are
// counted from 1, as an editor shows them.
NameListFileResult listTextOf(const QString &content, const NameListLimits &limits)
{
    // Room for the lines, the first CR LF and a CR LF for every lone CR or LF, at most.
    NameListText text = kCrLf;
    text.reserve(2 + content.size() + content.count(u'\r') + content.count(u'\n'));
    const QChar *const chars = content.constData();
    const qsizetype size = content.size();
    qsizetype line = 1;
    qsizetype lineStart = 0;
    qsizetype lineBytes = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        const char16_t c = i < size ? chars[i].unicode() : u'\n';
        if (i < size && c != u'\r' && c != u'\n') {
            if (c == 0)
                return failure(
                    QStringLiteral(
                        "В строке %1 есть символ NUL, а в имени файла его быть не может.")
                        .arg(groupedNumber(line)));
            if (QChar::isSurrogate(c)) {
                const bool paired =
                    QChar::isHighSurrogate(c) && i + 1 < size && chars[i + 1].isLowSurrogate();
                if (!paired)
                    return failure(QStringLiteral("В строке %1 испорченный символ UTF-16 "
                                                  "(половина суррогатной пары).")
                                       .arg(groupedNumber(line)));
                lineBytes += 4; // a pair is one character beyond U+FFFF
                ++i;
                continue;
            }
            lineBytes += utf8Length(c);
            continue;
        }
        if (i == size && lineStart == size)
            break;
        if (line > limits.lines)
            return failure(QStringLiteral("В файле больше %1 строк: список может содержать не "
                                          "больше %1 имён.")
                               .arg(groupedNumber(limits.lines)));
        if (lineBytes > limits.lineBytes)
            return failure(QStringLiteral("Строка %1 слишком длинная: путь к файлу может занимать "
                                          "не больше %2 байт.")
                               .arg(groupedNumber(line), groupedNumber(limits.lineBytes)));
        text += QStringView(content).sliced(lineStart, i - lineStart);
        text += kCrLf;
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
        lineBytes = 0;
        ++line;
    }
    text.chop(2);
    NameListFileResult result;
    result.text = text;
    return result;
}

} // namespace

NameListFileResult nameListFromBytes(const QByteArray &bytes, const NameListLimits &limits)
{
    if (bytes.size() > limits.fileBytes)
        return failure(
            QStringLiteral("Файл слишком велик: список имён может занимать не больше %1.")
                .arg(sizeText(limits.fileBytes)));
    const DecodedList decoded = decodeListFile(bytes);
    if (!decoded.error.isEmpty())
        return failure(decoded.error);
    return listTextOf(decoded.content, limits);
}

QString notAFileReason(NotAFile kind)
{
    const char *what = nullptr;
    switch (kind) {
    case NotAFile::Folder:
        what = "папка";
        break;
    case NotAFile::Fifo:
        what = "именованный канал (FIFO)";
        break;
    case NotAFile::Device:
        what = "устройство";
        break;
    case NotAFile::Socket:
        what = "сокет";
        break;
    case NotAFile::Other:
        what = "не обычный файл";
        break;
    }
    return QStringLiteral("Это %1, а список имён читается только из обычного файла.")
        .arg(QString::fromUtf8(what));
}

QByteArray nameListFileBytes(const NameListText &text)
{
    return QString(text + kCrLf).toUtf8();
}
