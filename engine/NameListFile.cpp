#include "engine/NameListFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>

namespace {

// A list box never holds more than this; a bigger file is surely not a list of names.
constexpr qint64 kMaxListFileSize = 64 * 1024 * 1024;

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

QString fromWindows1251(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        text += code < 0x80 ? QChar(code) : QChar(kWindows1251[code - 0x80]);
    }
    return text;
}

QString decodeListFile(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? fromWindows1251(bytes) : text;
}

} // namespace

NameListFileResult readNameListFile(const QString &path)
{
    NameListFileResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    if (file.size() > kMaxListFileSize) {
        result.error = QStringLiteral("Файл слишком велик для списка имён");
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    const QString content = decodeListFile(bytes);

    // A line ends at CR LF, a lone CR or a lone LF; a final break opens no further line.
    NameListText text = kCrLf;
    qsizetype lineStart = 0;
    const qsizetype size = content.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = content[i];
        if (c != u'\r' && c != u'\n')
            continue;
        text += QStringView(content).mid(lineStart, i - lineStart);
        text += kCrLf;
        if (c == u'\r' && i + 1 < size && content[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < size) {
        text += QStringView(content).mid(lineStart);
        text += kCrLf;
    }
    text.chop(2);
    result.text = text;
    result.ok = true;
    return result;
}

NameListFileResult writeNameListFile(const QString &path, const NameListText &text)
{
    NameListFileResult result;
    // Written to a temporary file and renamed into place, so a failed write never leaves a
    // half-written list or destroys the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    file.write(QString(text + kCrLf).toUtf8());
    if (!file.commit()) { // also reports a failed write
        result.error = file.errorString();
        return result;
    }
    result.ok = true;
    return result;
}
