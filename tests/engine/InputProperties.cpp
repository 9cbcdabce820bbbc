/*
 * Property checks for reading name-list files and number text; each returns an empty string when
 * the property holds, and otherwise a readable account of the first failure. nameListProblem reads
 * the bytes twice with nameListFromBytes and compares the result with an independent reading built
 * from Qt decoders and glibc's iconv. It then checks the shape of the accepted text and how
 * parseNameList splits it, and checks that the list reads the same when written back as UTF-8 with
 * a BOM and in the UTF-16 forms that utf16Bytes produces. nameListFileProblem requires reading the
 * file to match reading its bytes, and numberTextProblem compares numberFromBoxText with a regular
 * expression read through strtod and with the text after small changes.
 */
#include "tests/engine/InputProperties.h"

#include "engine/CopyRequest.h"
#include "engine/NameListText.h"
#include "linux/PosixNameListFiles.h"
#include "tests/support/Utf16Bytes.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <iconv.h>

namespace InputProperties {

namespace {

// A readable form of any text, for the report of a failed check.
QString shown(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'\\')
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    }
    return out.size() > 400 ? out.left(400) + "..." : out;
}

// The upper half of Windows-1251 as glibc reads it; a byte glibc leaves unassigned reads as the
// replacement character.
const std::array<QChar, 128> &windows1251ByGlibc()
{
    // Built once, on first use; each byte from 0x80 to 0xFF is converted on its own, and if
    // iconv_open fails, every entry becomes U+FFFD.
    static const std::array<QChar, 128> table = [] {
        std::array<QChar, 128> chars {};
        iconv_t convert = ::iconv_open("UTF-16LE", "CP1251");
        for (int code = 0x80; code <= 0xFF; ++code) {
            char in[1] = {char(code)};
            char out[4] = {};
            char *inPointer = in;
            char *outPointer = out;
            size_t inLeft = 1;
            size_t outLeft = sizeof(out);
            const bool known = convert != iconv_t(-1) &&
                ::iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft) != size_t(-1);
            // The output is UTF-16LE, so the low byte comes first; output bytes 0x34 and 0x12 give
            // U+1234.
            chars[code - 0x80] =
                known ? QChar(char16_t(uchar(out[0]) | uchar(out[1]) << 8)) : QChar(0xFFFD);
        }
        if (convert != iconv_t(-1))
            ::iconv_close(convert);
        return chars;
    }();
    return table;
}

struct Expected
{
    bool ok = false;
    QString text;
};

// The list as it should be read, worked out without the reader's own code.
Expected expectedReading(const QByteArray &bytes, const NameListLimits &limits)
{
    // The size limit applies to the raw bytes, before any decoding.
    if (bytes.size() > limits.fileBytes)
        return {};
    QString content;
    const bool little = bytes.startsWith("\xFF\xFE");
    if (little || bytes.startsWith("\xFE\xFF")) {
        // A UTF-16 byte order mark with an odd number of bytes is refused outright.
        if (bytes.size() % 2 != 0)
            return {};
        // The first BOM is removed by mid(2); ConvertInitialBom makes a second BOM stay in the
        // text as a character instead of being dropped.
        QStringDecoder utf16(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless |
                                 QStringDecoder::Flag::ConvertInitialBom);
        content = utf16.decode(bytes.mid(2));
        // isValidUtf16 catches unpaired surrogates that decoded without an error.
        if (utf16.hasError() || !content.isValidUtf16())
            return {};
    } else {
        const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless |
                                QStringDecoder::Flag::ConvertInitialBom);
        content = utf8.decode(body);
        // Invalid UTF-8 is re-read byte by byte as Windows-1251, with ASCII unchanged.
        if (utf8.hasError()) {
            content.clear();
            for (const char byte : body) {
                const auto code = uchar(byte);
                content += code < 0x80 ? QChar(code) : windows1251ByGlibc()[code - 0x80];
            }
        }
    }
    // "\r\n" is tried first, so CR LF counts as one break: "a\r\nb\n" splits to "a", "b" and "".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = content.split(lineBreak);
    if (lines.last().isEmpty())
        lines.removeLast(); // a final break opens no further line; an empty file has none
    // Lines are counted after the final empty piece is removed, and line length is measured in
    // UTF-8 bytes of the decoded text.
    if (lines.size() > limits.lines)
        return {};
    for (const QString &line : lines) {
        if (line.contains(QChar(0)) || line.toUtf8().size() > limits.lineBytes)
            return {};
    }
    // Each line follows a CR LF: lines "a" and "b" give "\r\na\r\nb"; no lines gives an empty
    // text.
    return {true, lines.isEmpty() ? QString() : "\r\n" + lines.join("\r\n")};
}

} // namespace

QString nameListProblem(const QByteArray &bytes, const NameListLimits &limits)
{
    const NameListFileResult result = nameListFromBytes(bytes, limits);
    if (!result.ok() && !result.text.isEmpty())
        return "a refused list gives text";
    // Reading the same bytes must give the same result every time, error text included.
    const NameListFileResult again = nameListFromBytes(bytes, limits);
    if (again.ok() != result.ok() || again.text != result.text || again.error != result.error)
        return "two readings of the same bytes differ";

    const Expected expected = expectedReading(bytes, limits);
    if (expected.ok != result.ok())
        return QStringLiteral("accepted: %1, expected: %2 (%3)")
            .arg(result.ok())
            .arg(expected.ok)
            .arg(shown(result.error));
    // Both sides refused the bytes, so nothing more is checked.
    if (!result.ok())
        return {};
    if (result.text != expected.text)
        return "text " + shown(result.text) + " expected " + shown(expected.text);

    const NameListText &text = result.text;
    if (text.isEmpty())
        return {};
    if (!text.startsWith(kCrLf))
        return "the text does not begin with CR LF";
    // Skips the leading CR LF; parseNameList sees that leading break as an empty first name, which
    // is why the expected list below starts with an empty string.
    const QStringList lines = text.mid(2).split(kCrLf);
    if (lines.size() > limits.lines)
        return "more lines than the limit";
    for (const QString &line : lines) {
        if (line.contains(u'\r') || line.contains(u'\n') || line.contains(QChar(0)))
            return "a name holds CR, LF or NUL: " + shown(line);
        if (!line.isValidUtf16() || line.toUtf8().size() > limits.lineBytes)
            return "a name is not valid or too long: " + shown(line);
    }
    // The copy run takes every line as one name.
    if (parseNameList(text + kCrLf) != QStringList {QString()} + lines)
        return "the copy run parses other names";

    // Written back in any encoding the reader knows, the list reads the same.
    NameListLimits roomy = limits;
    // Only the byte limit is raised, because a BOM or UTF-16 can make the same lines bigger than
    // the original limit; the line and line-byte limits stay.
    roomy.fileBytes = std::numeric_limits<qint64>::max();
    QByteArray lineBytes;
    for (const QString &line : lines)
        lineBytes += line.toUtf8() + "\r\n";
    const QByteArray writtenBack[] = {"\xEF\xBB\xBF" + lineBytes,
                                      utf16Bytes(text.mid(2) + kCrLf, true),
                                      utf16Bytes(text.mid(2) + kCrLf, false)};
    for (const QByteArray &form : writtenBack) {
        const NameListFileResult reread = nameListFromBytes(form, roomy);
        if (!reread.ok() || reread.text != text)
            return "written back, the list reads " + shown(reread.text) + shown(reread.error);
    }
    // Saved as the program saves it, the list reads back with one more empty line on top.
    roomy.lines = limits.lines + 1;
    // The saved bytes start with the text's own CR LF, so they begin with an empty line; that line
    // makes one more line to allow for and adds a CR LF to the front of the expected text.
    const NameListFileResult saved = nameListFromBytes(QString(text + kCrLf).toUtf8(), roomy);
    if (!saved.ok() || saved.text != kCrLf + text)
        return "saved and loaded, the list reads " + shown(saved.text) + shown(saved.error);
    return {};
}

QString nameListFileProblem(const QString &path, const QByteArray &bytes,
                            const NameListLimits &limits)
{
    QFile file(path);
    // Truncate removes the bytes of any file already at the path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return "cannot write " + path;
    file.close();
    const NameListFileResult fromFile = PosixNameListFiles().readNameListFile(path, limits);
    const NameListFileResult fromBytes = nameListFromBytes(bytes, limits);
    // The error texts must match as well, not just acceptance and text.
    if (fromFile.ok() != fromBytes.ok() || fromFile.text != fromBytes.text ||
        fromFile.error != fromBytes.error)
        return "the file reads " + shown(fromFile.text) + shown(fromFile.error) + ", its bytes " +
            shown(fromBytes.text) + shown(fromBytes.error);
    return {};
}

namespace {

// The leading number found by a regular expression and converted by the C library.
qint32 expectedNumber(const QString &text)
{
    QString ascii = text;
    // Non-ASCII characters and NUL become '?', which the expression doesn't accept, so the match
    // and strtod both stop there.
    for (QChar &c : ascii) {
        if (c.unicode() >= 0x80 || c.unicode() == 0)
            c = u'?';
    }
    // Accepts optional spaces or tabs, a sign, digits with an optional point or a point and
    // digits, and an exponent; in "  -12.5e1x" it matches "  -12.5e1".
    static const QRegularExpression leading(
        QStringLiteral("^[ \t]*[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?"));
    const QRegularExpressionMatch match = leading.match(ascii);
    if (!match.hasMatch())
        return 0;
    const std::string number = match.captured().toStdString();
    // In the default rounding mode, halves round to even, so 2.5 gives 2; results beyond qint32
    // clamp, so "1e10" gives the maximum.
    const double rounded = std::nearbyint(std::strtod(number.c_str(), nullptr));
    if (rounded <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (rounded >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(rounded);
}

} // namespace

QString numberTextProblem(const QString &text)
{
    const qint32 value = numberFromBoxText(text);
    const auto differ = [&](const QString &what, qint64 got, qint64 expected) {
        return QStringLiteral("%1: %2, expected %3 for %4")
            .arg(what)
            .arg(got)
            .arg(expected)
            .arg(shown(text));
    };
    if (numberFromBoxText(text) != value)
        return differ("second reading", numberFromBoxText(text), value);
    if (const qint32 expected = expectedNumber(text); value != expected)
        return differ("number", value, expected);
    // Reading stops where the number ends, so a trailing letter must not change the value.
    if (const qint32 tail = numberFromBoxText(text + "x"); tail != value)
        return differ("with a tail", tail, value);
    if (const qint32 blanks = numberFromBoxText(" \t" + text); blanks != value)
        return differ("after blanks", blanks, value);
    // A text that already starts with a sign or a blank is skipped, since a second leading minus
    // wouldn't read as a negation.
    const bool signOrBlank = !text.isEmpty() &&
        (text[0] == u'+' || text[0] == u'-' || text[0] == u' ' || text[0] == u'\t');
    if (!signOrBlank) {
        const qint32 negated = numberFromBoxText("-" + text);
        // A clamped maximum such as "1e10" negates to the clamped minimum, not to -value, so
        // either result is accepted.
        const bool fits = value == std::numeric_limits<qint32>::max()
            ? negated == std::numeric_limits<qint32>::min() || negated == -value
            : negated == -value;
        if (!fits)
            return differ("with a minus", negated, -qint64(value));
    }
    return {};
}

} // namespace InputProperties
