#include "engine/NameListFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Utf16Bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <fcntl.h>
#include <iconv.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const NameListLimits kLimits;

// The list text of these lines as the reader gives it: CR LF, then the lines joined by CR LF.
QString listOf(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : "\r\n" + lines.join("\r\n");
}

// The list text of an ASCII file whose lines end in LF.
QString asciiList(const QByteArray &bytes)
{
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
        const qsizetype length = (size - bytes.size()) / (count - i) - 1;
        bytes += QByteArray(length, char('a' + i % 26)) + '\n';
    }
    bytes += QByteArray(size - bytes.size(), 'z'); // rounding leaves at most a few bytes
    return bytes;
}

QString line(qsizetype number, const QString &rest)
{
    return QStringLiteral("Строка %1 %2").arg(number).arg(rest);
}

const QString kTooLong = "слишком длинная: путь к файлу может занимать не больше 4095 байт.";

// How many bytes this process has read through read() and the like so far.
qint64 bytesReadSoFar()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &entry : io.readAll().split('\n')) {
        if (entry.startsWith("rchar: "))
            return entry.mid(7).toLongLong();
    }
    return -1;
}

} // namespace

class TestNameListFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void read_data();
    void read();
    void refused_data();
    void refused();
    void limitEdges_data();
    void limitEdges();
    void notARegularFile_data();
    void notARegularFile();
    void readsNoMoreThanTheLimit();
    void fileWhoseSizeIsGivenAsZero();
    void windows1251AsGlibcReadsIt();
    void writtenBytes_data();
    void writtenBytes();
    void saveThenLoadAddsOneLeadingLine();
    void unreadable();
    void unwritableKeepsOldFile();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void putBytes(const QString &name, const QByteArray &bytes)
    {
        QVERIFY(TestFiles::write(path(name), bytes));
    }
    QByteArray bytesOf(const QString &name) { return TestFiles::read(path(name)); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestNameListFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestNameListFile::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("one line, no break") << QByteArray("a.txt") << "\r\na.txt";
    QTest::newRow("one line, final break") << QByteArray("a.txt\r\n") << "\r\na.txt";
    QTest::newRow("name then empty line") << QByteArray("a.txt\r\n\r\n") << "\r\na.txt\r\n";
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << "\r\na\r\nb";
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << "\r\na\r\nb";
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << "\r\na\r\n\r\nb";
    QTest::newRow("only a break") << QByteArray("\r\n") << "\r\n";
    QTest::newRow("blanks kept") << QByteArray(" a \r\n") << "\r\n a ";
    QTest::newRow("utf-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt\r\n")
        << QString::fromUtf8("\r\nфайл.txt");
    QTest::newRow("only the utf-8 byte-order mark") << QByteArray("\xEF\xBB\xBF") << "";
    QTest::newRow("a second utf-8 mark belongs to the name")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "a\r\n")
        << QString::fromUtf16(u"\r\n\uFEFFa");
    QTest::newRow("windows-1251") << QByteArray(
                                         "\xEE\xF2\xF7\xB8\xF2.doc\r\n\xCF\xF0\xE8\xEC\xE5\xF0 \xB9"
                                         "1.txt\r\n")
                                  << QString::fromUtf8("\r\nотчёт.doc\r\nПример №1.txt");

    const QString names = QString::fromUtf8("отчёт.doc\r\nb\rc\nсмайл 😀.txt\r\n\r\n");
    const QString namesText = QString::fromUtf8("\r\nотчёт.doc\r\nb\r\nc\r\nсмайл 😀.txt\r\n");
    QTest::newRow("utf-16 le") << utf16Bytes(names, true) << namesText;
    QTest::newRow("utf-16 be") << utf16Bytes(names, false) << namesText;
    QTest::newRow("utf-16 le, only the mark") << QByteArray("\xFF\xFE") << "";
    QTest::newRow("utf-16 be, a mark inside stays")
        << utf16Bytes(QChar(0xFEFF) + QString("a"), false) << QString::fromUtf16(u"\r\n\uFEFFa");
    QTest::newRow("utf-8 without a mark")
        << QByteArray("a\r\n\xD1\x84") << QString::fromUtf8("\r\na\r\nф");
}

void TestNameListFile::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    putBytes("in.lst", bytes);
    const NameListFileResult result = readNameListFile(path("in.lst"));
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.text, text);
    QCOMPARE(nameListFromBytes(bytes).text, text);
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
    QTest::newRow("utf-16 be, high surrogate at the end")
        << utf16Bytes(QString("a\n") + QChar(0xD83D), false) << "В строке 2 " + halfPair;
    QTest::newRow("utf-16 le, high surrogate before a break")
        << utf16Bytes(QString(QChar(0xD83D)) + "\r\n", true) << "В строке 1 " + halfPair;
    QTest::newRow("utf-16, odd number of bytes")
        << QByteArray("\xFF\xFE"
                      "a\0b",
                      5)
        << "Файл помечен как текст UTF-16, но в нём нечётное число байтов: последний символ "
           "обрезан.";

    QTest::newRow("line 4096 bytes") << "a\n" + QByteArray(4096, 'x') + "\nb" << line(2, kTooLong);
    QTest::newRow("one line as large as the file may be")
        << QByteArray(kLimits.fileBytes, 'x') << line(1, kTooLong);
    QTest::newRow("utf-8: 2048 two-byte letters")
        << QString(2048, QChar(u'ф')).toUtf8() << line(1, kTooLong);
    QTest::newRow("windows-1251: 2048 letters are 4096 bytes in utf-8")
        << QByteArray(2048, '\xF4') << line(1, kTooLong);
    QTest::newRow("utf-16: 1024 characters beyond U+FFFF")
        << utf16Bytes("\n" + QString::fromUtf8("😀").repeated(1024), true) << line(2, kTooLong);
    QTest::newRow("line number with thousands") << QByteArray(12344, '\n') +
            QByteArray(4096, 'x') << QString::fromUtf16(u"Строка 12\u00A0345 ") + kTooLong;
}

void TestNameListFile::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    putBytes("in.lst", bytes);
    const NameListFileResult result = readNameListFile(path("in.lst"));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, error);
    QVERIFY(result.text.isEmpty());
    QCOMPARE(nameListFromBytes(bytes).error, error);
}

void TestNameListFile::limitEdges_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // empty: accepted
    const QString tooLarge = "Файл слишком велик: список имён может занимать не больше 4 МиБ.";
    const QString tooManyLines =
        QString::fromUtf16(u"В файле больше 50\u00A0000 строк: список может содержать не больше "
                           u"50\u00A0000 имён.");
    const qint64 size = kLimits.fileBytes;
    for (const qint64 bytes : {size - 1, size}) {
        const QByteArray lines = linesFilling(bytes, 2000);
        QTest::addRow("size limit %+lld", bytes - size) << lines << asciiList(lines) << QString();
    }
    QTest::newRow("size limit +1") << linesFilling(size + 1, 2000) << QString() << tooLarge;
    QTest::newRow("far beyond the size limit")
        << QByteArray(3 * size, '\n') << QString() << tooLarge;

    QTest::newRow("50,000 lines") << QByteArray("a\n").repeated(50'000)
                                  << listOf(QStringList(50'000, "a")) << QString();
    QTest::newRow("50,000 lines, the last without a break") << QByteArray("a\n").repeated(49'999) +
            "a" << listOf(QStringList(50'000, "a")) << QString();
    QTest::newRow("50,000 empty lines")
        << QByteArray("\r\n").repeated(50'000) << listOf(QStringList(50'000, "")) << QString();
    QTest::newRow("50,001 lines") << QByteArray("a\n").repeated(50'001) << QString()
                                  << tooManyLines;
    QTest::newRow("50,001 lines, the last without a break")
        << QByteArray("a\n").repeated(50'000) + "a" << QString() << tooManyLines;
    QTest::newRow("50,001 lines, lone CR")
        << QByteArray("\r").repeated(50'001) << QString() << tooManyLines;

    QTest::newRow("line 4095 bytes") << "a\n" + QByteArray(4095, 'x') + "\nb"
                                     << listOf({"a", QString(4095, u'x'), "b"}) << QString();
    const QString cyrillic = QString(2047, QChar(u'ф')) + "x";
    QTest::newRow("utf-8: 2047 two-byte letters and one more byte")
        << cyrillic.toUtf8() << listOf({cyrillic}) << QString();
    QTest::newRow("windows-1251: 2047 letters and one more byte")
        << QByteArray(2047, '\xF4') + "x" << listOf({cyrillic}) << QString();
    const QString wide = QString::fromUtf8("😀").repeated(1023) + "abc";
    QTest::newRow("utf-16: 1023 characters beyond U+FFFF and 3 more bytes")
        << utf16Bytes(wide, false) << listOf({wide}) << QString();
}

void TestNameListFile::limitEdges()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, error);
    putBytes("in.lst", bytes);
    const NameListFileResult result = readNameListFile(path("in.lst"));
    QCOMPARE(result.error, error);
    QCOMPARE(result.ok, error.isEmpty());
    QCOMPARE(result.text.size(), text.size()); // a short message when a large text differs
    QCOMPARE(result.text, text);
}

void TestNameListFile::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    const QString only = ", а список имён читается только из обычного файла.";
    QTest::newRow("folder") << "folder"
                            << "Это папка" + only;
    QTest::newRow("FIFO nobody writes to") << "fifo"
                                           << "Это именованный канал (FIFO)" + only;
    QTest::newRow("FIFO being written") << "fifo with writer"
                                        << "Это именованный канал (FIFO)" + only;
    QTest::newRow("link to a FIFO") << "link to fifo"
                                    << "Это именованный канал (FIFO)" + only;
    QTest::newRow("socket") << "socket"
                            << "Это сокет" + only;
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "Это устройство" + only;
    QTest::newRow("/dev/urandom") << "/dev/urandom"
                                  << "Это устройство" + only;
    QTest::newRow("/dev/null") << "/dev/null"
                               << "Это устройство" + only;
    QTest::newRow("missing") << "missing" << qt_error_string(ENOENT);
    QTest::newRow("under a file") << "under a file" << qt_error_string(ENOTDIR);
}

void TestNameListFile::notARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QString target = kind.startsWith('/') ? kind : path("x.lst");
    const QByteArray name = QFile::encodeName(path("x.lst"));
    int writer = -1;
    int socketFd = -1;
    if (kind == "folder") {
        QVERIFY(QDir(m_dir->path()).mkdir("x.lst"));
    } else if (kind.contains("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        if (kind == "link to fifo")
            QVERIFY(QFile::link(path("fifo"), path("x.lst")));
        else
            target = path("fifo");
        if (kind == "fifo with writer") {
            // Read and write ends at once, so this open does not wait for a reader.
            writer = ::open(QFile::encodeName(path("fifo")).constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(writer >= 0);
            QCOMPARE(::write(writer, "a.txt\n", 6), ssize_t(6));
        }
    } else if (kind == "socket") {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(socketFd >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
        qstrcpy(address.sun_path, name.constData());
        QCOMPARE(::bind(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)),
                 0);
    } else if (kind == "under a file") {
        putBytes("file", "a\n");
        target = path("file/x.lst");
    }

    const NameListFileResult result = readNameListFile(target);
    if (writer >= 0)
        ::close(writer);
    if (socketFd >= 0)
        ::close(socketFd);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, error);
    QVERIFY(result.text.isEmpty());
}

void TestNameListFile::readsNoMoreThanTheLimit()
{
    // A file that claims to be far larger than the limit is not read through to its end.
    const qint64 size = 64 * kLimits.fileBytes;
    putBytes("big.lst", QByteArray());
    QVERIFY(QFile::resize(path("big.lst"), size)); // sparse: no time or space to make it
    const qint64 before = bytesReadSoFar();
    QVERIFY(before >= 0);
    const NameListFileResult result = readNameListFile(path("big.lst"));
    const qint64 read = bytesReadSoFar() - before;
    QVERIFY(!result.ok);
    QVERIFY(result.error.startsWith("Файл слишком велик"));
    QVERIFY2(read <= kLimits.fileBytes + 1 + 4096, qPrintable(QString::number(read)));
}

void TestNameListFile::fileWhoseSizeIsGivenAsZero()
{
    // Files under /proc say they are empty, yet hold text.
    QFile comm("/proc/self/comm");
    QVERIFY(comm.open(QIODevice::ReadOnly));
    const QByteArray name = comm.readAll().trimmed();
    QVERIFY(!name.isEmpty());
    const NameListFileResult result = readNameListFile("/proc/self/comm");
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.text, "\r\n" + QString::fromUtf8(name));
}

void TestNameListFile::windows1251AsGlibcReadsIt()
{
    iconv_t convert = ::iconv_open("UTF-8", "CP1251");
    QVERIFY(convert != iconv_t(-1));
    for (int code = 0x80; code <= 0xFF; ++code) {
        char in[1] = {char(code)};
        char out[8] = {};
        char *inPointer = in;
        char *outPointer = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof(out);
        const bool known =
            ::iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft) != size_t(-1);
        // glibc leaves 0x98 unassigned; the reader shows it as the replacement character.
        const QString expected = known ? QString::fromUtf8(out) : QString(QChar(0xFFFD));
        const NameListFileResult result = nameListFromBytes(QByteArray(1, char(code)));
        QVERIFY(result.ok);
        QVERIFY2(result.text == "\r\n" + expected, qPrintable(QString::number(code, 16)));
    }
    ::iconv_close(convert);
}

void TestNameListFile::writtenBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("list") << "\r\na.txt\r\nb.txt\r\n" << QByteArray("\r\na.txt\r\nb.txt\r\n\r\n");
    QTest::newRow("empty list box") << "" << QByteArray("\r\n");
    QTest::newRow("russian names in utf-8 without a mark")
        << QString::fromUtf8("\r\nотчёт.doc\r\n")
        << QByteArray("\r\n\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.doc\r\n\r\n");
}

void TestNameListFile::writtenBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    putBytes("out.lst", "old content that is longer than the new one");
    const NameListFileResult result = writeNameListFile(path("out.lst"), text);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(bytesOf("out.lst"), bytes);
}

void TestNameListFile::saveThenLoadAddsOneLeadingLine()
{
    const QString text = "\r\na.txt\r\n";
    QVERIFY(writeNameListFile(path("x.lst"), text).ok);
    QCOMPARE(readNameListFile(path("x.lst")).text, QString("\r\n\r\na.txt\r\n"));

    QVERIFY(writeNameListFile(path("empty.lst"), "").ok);
    QCOMPARE(readNameListFile(path("empty.lst")).text, QString("\r\n"));

    // A list read from UTF-16 is written back as UTF-8.
    putBytes("utf16.lst", utf16Bytes(QString::fromUtf8("имя.txt\r\n"), true));
    const NameListFileResult loaded = readNameListFile(path("utf16.lst"));
    QVERIFY(loaded.ok);
    QVERIFY(writeNameListFile(path("utf8.lst"), loaded.text).ok);
    QCOMPARE(bytesOf("utf8.lst"), QString::fromUtf8("\r\nимя.txt\r\n").toUtf8());
}

void TestNameListFile::unreadable()
{
    for (const QString &name : {QString("missing.lst"), QString()}) {
        const NameListFileResult result = readNameListFile(path(name)); // missing; a folder
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(result.text.isEmpty());
    }
}

void TestNameListFile::unwritableKeepsOldFile()
{
    // A missing folder and a path that is a folder cannot be written, whoever runs the test.
    for (const QString &name : {QString("no/such/folder/x.lst"), QString("dir.lst")}) {
        QVERIFY(QDir(m_dir->path()).mkpath("dir.lst"));
        const NameListFileResult result = writeNameListFile(path(name), "\r\na\r\n");
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList {"dir.lst"});
}

QTEST_APPLESS_MAIN(TestNameListFile)
#include "tst_namelistfile.moc"
