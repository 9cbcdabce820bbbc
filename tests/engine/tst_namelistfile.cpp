/*
 * Checks the reader that turns the bytes of a name-list file into box text, the writer that turns
 * box text back into bytes, and the message for a path that is not a regular file. The reader's
 * text starts with CR LF and joins its lines with CR LF. The rows expect UTF-8 with or without its
 * mark, UTF-16 in either byte order behind its mark, and bytes that are not UTF-8 read as
 * Windows-1251. A refusal leaves the text empty and names the first rule broken, with a line
 * number where one line breaks it. The bounds on size, line count and line length are tested at
 * their edges.
 */
#include "engine/NameListFile.h"
#include "tests/support/Utf16Bytes.h"

#include <QTest>

#include <iconv.h>

namespace {

// Default limits: the rows take the file size bound from here, and the reader's messages give 4
// MiB, 150,000 lines and 4095 bytes a line.
const NameListLimits kLimits;

// The list text of these lines as the reader gives it: CR LF, then the lines joined by CR LF.
QString listOf(const QStringList &lines)
{
    // An empty list gives the empty text, not a lone CR LF; {"a", "b"} gives "\r\na\r\nb".
    return lines.isEmpty() ? QString() : "\r\n" + lines.join("\r\n");
}

// The list text of an ASCII file whose lines end in LF.
QString asciiList(const QByteArray &bytes)
{
    // Splitting "a\nb\n" gives "a", "b" and an empty piece after the last LF; dropping that piece
    // gives "\r\na\r\nb", since the reader adds no empty line for a final break. Latin-1 leaves
    // ASCII bytes as they are.
    QStringList lines = QString::fromLatin1(bytes).split(u'\n');
    if (bytes.endsWith('\n'))
        lines.removeLast();
    return listOf(lines);
}

// `count` lines that each end in LF and fill exactly `size` bytes together.
QByteArray linesFilling(qsizetype size, qsizetype count)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (qsizetype i = 0; i < count; ++i) {
        // Shares the bytes still free among the lines still to come, one byte of each going to its
        // LF, so the last pass takes all that is left. For size 10 and count 3 this gives lines of
        // 2, 2 and 3 letters, and 3 + 3 + 4 = 10 bytes.
        const qsizetype length = (size - bytes.size()) / (count - i) - 1;
        // Each line takes the next letter, wrapping after z, so neighbouring lines differ.
        bytes += QByteArray(length, char('a' + i % 26)) + '\n';
    }
    bytes += QByteArray(size - bytes.size(), 'z'); // rounding leaves at most a few bytes
    return bytes;
}

// Builds the refusal message for one line; the number goes in without grouping, so a row whose
// number needs a thousands separator writes its message out in full.
QString line(qsizetype number, const QString &rest)
{
    return QStringLiteral("Строка %1 %2").arg(number).arg(rest);
}

// The reader's message for a line whose UTF-8 form is longer than the line bound; rows pair it
// with line().
const QString kTooLong = "слишком длинная: путь к файлу может занимать не больше 4095 байт.";

} // namespace

// Each slot runs once for every row its _data slot adds, and QFETCH reads that row's columns by
// name.
class TestNameListFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void refused_data();
    void refused();
    void limitEdges_data();
    void limitEdges();
    void notAFile_data();
    void notAFile();
    void windows1251AsGlibcReadsIt();
    void fileBytes_data();
    void fileBytes();
};

void TestNameListFile::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // An empty file is a valid, empty list rather than one empty line.
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("one line, no break") << QByteArray("a.txt") << "\r\na.txt";
    QTest::newRow("one line, final break") << QByteArray("a.txt\r\n") << "\r\na.txt";
    // The first break ends the name and the second ends an empty line, which stays as the last
    // line of the text.
    QTest::newRow("name then empty line") << QByteArray("a.txt\r\n\r\n") << "\r\na.txt\r\n";
    // A lone CR ends a line just as CR LF does.
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << "\r\na\r\nb";
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << "\r\na\r\nb";
    // LF followed by CR is not one break: it ends "a" and then an empty line.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << "\r\na\r\n\r\nb";
    QTest::newRow("only a break") << QByteArray("\r\n") << "\r\n";
    QTest::newRow("blanks kept") << QByteArray(" a \r\n") << "\r\n a ";
    QTest::newRow("utf-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt\r\n")
        << QString::fromUtf8("\r\nфайл.txt");
    // A mark with nothing after it reads like an empty file.
    QTest::newRow("only the utf-8 byte-order mark") << QByteArray("\xEF\xBB\xBF") << "";
    // Only one leading mark is taken off, so the next one stays as U+FEFF at the start of the
    // name.
    QTest::newRow("a second utf-8 mark belongs to the name")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "a\r\n")
        << QString::fromUtf16(u"\r\n\uFEFFa");
    QTest::newRow("windows-1251") << QByteArray(
                                         "\xEE\xF2\xF7\xB8\xF2.doc\r\n\xCF\xF0\xE8\xEC\xE5\xF0 \xB9"
                                         "1.txt\r\n")
                                  << QString::fromUtf8("\r\nотчёт.doc\r\nПример №1.txt");

    // Mixed breaks and a trailing CR LF CR LF: the decoded text turns each lone CR or LF into CR
    // LF and keeps one empty last line, in both byte orders.
    const QString names = QString::fromUtf8("отчёт.doc\r\nb\rc\nсмайл 😀.txt\r\n\r\n");
    const QString namesText = QString::fromUtf8("\r\nотчёт.doc\r\nb\r\nc\r\nсмайл 😀.txt\r\n");
    QTest::newRow("utf-16 le") << utf16Bytes(names, true) << namesText;
    QTest::newRow("utf-16 be") << utf16Bytes(names, false) << namesText;
    QTest::newRow("utf-16 le, only the mark") << QByteArray("\xFF\xFE") << "";
    QTest::newRow("utf-16 be, a mark inside stays")
        << utf16Bytes(QChar(0xFEFF) + QString("a"), false) << QString::fromUtf16(u"\r\n\uFEFFa");
    // Bytes that form valid UTF-8 are read as UTF-8 even without a mark.
    QTest::newRow("utf-8 without a mark")
        << QByteArray("a\r\n\xD1\x84") << QString::fromUtf8("\r\na\r\nф");
}

void TestNameListFile::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const NameListFileResult result = nameListFromBytes(bytes);
    // On failure the reader's own message is printed.
    QVERIFY2(result.ok(), qPrintable(result.error));
    // An accepted list leaves error empty too.
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.text, text);
}

void TestNameListFile::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QString nul = "есть символ NUL, а в имени файла его быть не может.";
    QTest::newRow("NUL in the third line")
        << QByteArray("a\r\nb\r\nc\0d\r\n", 11) << "В строке 3 " + nul;
    QTest::newRow("NUL in the last line, no break")
        << QByteArray("a\n\0", 3) << "В строке 2 " + nul;
    QTest::newRow("utf-16 without a mark") << QByteArray("a\0\r\0\n\0", 6) << "В строке 1 " + nul;
    QTest::newRow("NUL in utf-16")
        << utf16Bytes(QString::fromUtf16(u"a\rb\0c", 5), true) << "В строке 2 " + nul;
    QTest::newRow("NUL in windows-1251")
        << QByteArray("\xEE\r\n\r\n\xEE\0", 7) << "В строке 3 " + nul;

    const QString halfPair = "испорченный символ UTF-16 (половина суррогатной пары).";
    QTest::newRow("utf-16 le, low surrogate alone")
        << utf16Bytes(QString("a\r\nb") + QChar(0xDC00) + "c", true) << "В строке 2 " + halfPair;
    QTest::newRow("utf-16 be, high surrogate before a letter")
        << utf16Bytes(QString(QChar(0xD83D)) + "x", false) << "В строке 1 " + halfPair;
    // A high surrogate with no unit after it is refused like one followed by a letter or a break.
    QTest::newRow("utf-16 be, high surrogate at the end")
        << utf16Bytes(QString("a\n") + QChar(0xD83D), false) << "В строке 2 " + halfPair;
    QTest::newRow("utf-16 le, high surrogate before a break")
        << utf16Bytes(QString(QChar(0xD83D)) + "\r\n", true) << "В строке 1 " + halfPair;
    // The mark and three bytes make five. An odd count refuses the whole file, with no line
    // number.
    QTest::newRow("utf-16, odd number of bytes")
        << QByteArray("\xFF\xFE"
                      "a\0b",
                      5)
        << "Файл помечен как текст UTF-16, но в нём нечётное число байтов: последний символ "
           "обрезан.";

    // 4096 bytes is one over the line bound; the lines around it are short.
    QTest::newRow("line 4096 bytes") << "a\n" + QByteArray(4096, 'x') + "\nb" << line(2, kTooLong);
    // A file exactly at the size bound passes the size check, so its one long line is what refuses
    // it.
    QTest::newRow("one line as large as the file may be")
        << QByteArray(kLimits.fileBytes, 'x') << line(1, kTooLong);
    // Line length is counted in UTF-8 bytes, not characters: 2048 two-byte letters make 4096
    // bytes.
    QTest::newRow("utf-8: 2048 two-byte letters")
        << QString(2048, QChar(u'ф')).toUtf8() << line(1, kTooLong);
    // Each of these bytes becomes two UTF-8 bytes, so 2048 bytes in the file measure 4096 after
    // decoding.
    QTest::newRow("windows-1251: 2048 letters are 4096 bytes in utf-8")
        << QByteArray(2048, '\xF4') << line(1, kTooLong);
    QTest::newRow("utf-16: 1024 characters beyond U+FFFF")
        << utf16Bytes("\n" + QString::fromUtf8("😀").repeated(1024), true) << line(2, kTooLong);
    // 12,344 LF make 12,344 empty lines, so the long line is number 12,345, shown with a no-break
    // space between the thousands.
    QTest::newRow("line number with thousands") << QByteArray(12344, '\n') +
            QByteArray(4096, 'x') << QString::fromUtf16(u"Строка 12\u00A0345 ") + kTooLong;
}

void TestNameListFile::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const NameListFileResult result = nameListFromBytes(bytes);
    QVERIFY(!result.ok());
    QCOMPARE(result.error, error);
    // A refused file yields no partial text.
    QVERIFY(result.text.isEmpty());
}

void TestNameListFile::limitEdges_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // empty: accepted
    const QString tooLarge = "Файл слишком велик: список имён может занимать не больше 4 МиБ.";
    const QString tooManyLines =
        QString::fromUtf16(u"В файле больше 150\u00A0000 строк: список может содержать не больше "
                           u"150\u00A0000 имён.");
    const qint64 size = kLimits.fileBytes;
    // Gives the rows "size limit -1" and "size limit +0" through %+lld. Both are accepted, and
    // their text is rebuilt from the ASCII lines.
    for (const qint64 bytes : {size - 1, size}) {
        const QByteArray lines = linesFilling(bytes, 2000);
        QTest::addRow("size limit %+lld", bytes - size) << lines << asciiList(lines) << QString();
    }
    // One byte past the bound is refused with the size message.
    QTest::newRow("size limit +1") << linesFilling(size + 1, 2000) << QString() << tooLarge;
    QTest::newRow("far beyond the size limit")
        << QByteArray(3 * size, '\n') << QString() << tooLarge;

    // The line bound, not the size, refuses a list of short lines: 4 MiB hold far more of them.
    QTest::newRow("150,000 lines")
        << QByteArray("a\n").repeated(150'000) << listOf(QStringList(150'000, "a")) << QString();
    // A last line without a break still counts, which gives 150,000.
    QTest::newRow("150,000 lines, the last without a break")
        << QByteArray("a\n").repeated(149'999) + "a" << listOf(QStringList(150'000, "a"))
        << QString();
    // Empty lines count toward the bound as well.
    QTest::newRow("150,000 empty lines")
        << QByteArray("\r\n").repeated(150'000) << listOf(QStringList(150'000, "")) << QString();
    // Both bounds at once: 4,194,304 bytes over 150,000 lines is about 28 bytes a line, each far
    // under the line bound.
    const QByteArray longLines = linesFilling(size, 150'000);
    QTest::newRow("150,000 lines filling 4 MiB") << longLines << asciiList(longLines) << QString();
    QTest::newRow("150,001 lines")
        << QByteArray("a\n").repeated(150'001) << QString() << tooManyLines;
    // 150,000 finished lines plus a trailing "a" make 150,001.
    QTest::newRow("150,001 lines, the last without a break")
        << QByteArray("a\n").repeated(150'000) + "a" << QString() << tooManyLines;
    // Each lone CR ends an empty line, so 150,001 CR give 150,001 lines.
    QTest::newRow("150,001 lines, lone CR")
        << QByteArray("\r").repeated(150'001) << QString() << tooManyLines;
    // size / 3 = 1,398,101 copies of "a\r\n" fill 4,194,303 bytes, under the size bound, so the
    // line count is what refuses them.
    QTest::newRow("4 MiB of the shortest lines")
        << QByteArray("a\r\n").repeated(size / 3) << QString() << tooManyLines;

    // 4095 bytes, the longest line accepted.
    QTest::newRow("line 4095 bytes") << "a\n" + QByteArray(4095, 'x') + "\nb"
                                     << listOf({"a", QString(4095, u'x'), "b"}) << QString();
    // 2047 two-byte letters plus one ASCII byte give 4094 + 1 = 4095 UTF-8 bytes.
    const QString cyrillic = QString(2047, QChar(u'ф')) + "x";
    QTest::newRow("utf-8: 2047 two-byte letters and one more byte")
        << cyrillic.toUtf8() << listOf({cyrillic}) << QString();
    // The Windows-1251 bytes must decode to the same text as the UTF-8 row above.
    QTest::newRow("windows-1251: 2047 letters and one more byte")
        << QByteArray(2047, '\xF4') + "x" << listOf({cyrillic}) << QString();
    const QString wide = QString::fromUtf8("😀").repeated(1023) + "abc";
    // 1023 × 4 + 3 = 4095 UTF-8 bytes, one under the 4096 that is refused.
    QTest::newRow("utf-16: 1023 characters beyond U+FFFF and 3 more bytes")
        << utf16Bytes(wide, false) << listOf({wide}) << QString();
}

void TestNameListFile::limitEdges()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const NameListFileResult result = nameListFromBytes(bytes);
    // Comparing the error first makes a wrong verdict show its message rather than a text
    // mismatch.
    QCOMPARE(result.error, error);
    QCOMPARE(result.ok(), error.isEmpty());
    QCOMPARE(result.text.size(), text.size()); // a short message when a large text differs
    QCOMPARE(result.text, text);
}

void TestNameListFile::notAFile_data()
{
    // Folder, Fifo, Device, Socket and Other each get their own opening, and all end the same way.
    QTest::addColumn<NotAFile>("kind");
    QTest::addColumn<QString>("error");
    const QString only = ", а список имён читается только из обычного файла.";
    QTest::newRow("folder") << NotAFile::Folder << "Это папка" + only;
    QTest::newRow("FIFO") << NotAFile::Fifo << "Это именованный канал (FIFO)" + only;
    QTest::newRow("device") << NotAFile::Device << "Это устройство" + only;
    QTest::newRow("socket") << NotAFile::Socket << "Это сокет" + only;
    QTest::newRow("other") << NotAFile::Other << "Это не обычный файл" + only;
}

void TestNameListFile::notAFile()
{
    QFETCH(NotAFile, kind);
    QFETCH(QString, error);
    QCOMPARE(notAFileReason(kind), error);
}

void TestNameListFile::windows1251AsGlibcReadsIt()
{
    // glibc's CP1251 converter is the reference the reader must match byte for byte; iconv_open
    // returns iconv_t(-1) when it has no such conversion.
    iconv_t convert = ::iconv_open("UTF-8", "CP1251");
    QVERIFY(convert != iconv_t(-1));
    // Only the upper half is checked, since bytes below 0x80 are ASCII.
    for (int code = 0x80; code <= 0xFF; ++code) {
        char in[1] = {char(code)};
        // Zeroed so that fromUtf8 finds the end of the one converted character; 8 bytes are room
        // enough for it.
        char out[8] = {};
        char *inPointer = in;
        char *outPointer = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof(out);
        // iconv returns size_t(-1) when it cannot convert the byte.
        const bool known =
            ::iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft) != size_t(-1);
        // glibc leaves 0x98 unassigned; the reader shows it as the replacement character.
        const QString expected = known ? QString::fromUtf8(out) : QString(QChar(0xFFFD));
        // Each byte alone makes a one-line file. A lone byte of 0x80 or more is not valid UTF-8,
        // so the Windows-1251 reading applies.
        const NameListFileResult result = nameListFromBytes(QByteArray(1, char(code)));
        QVERIFY(result.ok());
        // The byte's hex code names the failing case.
        QVERIFY2(result.text == "\r\n" + expected, qPrintable(QString::number(code, 16)));
    }
    ::iconv_close(convert);
}

void TestNameListFile::fileBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // In each row the written bytes are the UTF-8 of the text with one more CR LF after it, and no
    // byte-order mark.
    QTest::newRow("list") << "\r\na.txt\r\nb.txt\r\n" << QByteArray("\r\na.txt\r\nb.txt\r\n\r\n");
    // Even an empty box is written as a single CR LF.
    QTest::newRow("empty list box") << "" << QByteArray("\r\n");
    QTest::newRow("russian names in utf-8 without a mark")
        << QString::fromUtf8("\r\nотчёт.doc\r\n")
        << QByteArray("\r\n\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.doc\r\n\r\n");
}

void TestNameListFile::fileBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(nameListFileBytes(text), bytes);
}

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestNameListFile)
#include "tst_namelistfile.moc"
