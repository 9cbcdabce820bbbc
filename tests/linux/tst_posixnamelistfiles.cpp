/*
 * Tests how PosixNameListFiles reads and writes name-list files on Linux. Each test function gets
 * a fresh temporary folder from init(), while the same m_files object serves every test. Reads are
 * checked against what nameListFromBytes makes of the same bytes. Other checks cover files that
 * are not regular, the error texts, a size bound measured through the process's own read counter,
 * the exact bytes a save writes, and a save followed by a load.
 */
#include "engine/NameListFile.h"
#include "linux/PosixNameListFiles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Utf16Bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Default limits; only fileBytes is used here, to size the large inputs and the read budget.
const NameListLimits kLimits;

// How many bytes this process has read through read() and the like so far.
qint64 bytesReadSoFar()
{
    // The rchar line of /proc/self/io counts every byte the whole process has read, this QFile's
    // own read included; the result is -1 when the file or the line is missing.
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

class TestPosixNameListFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readsAsTheBytes_data();
    void readsAsTheBytes();
    void notARegularFile_data();
    void notARegularFile();
    void readsNoMoreThanTheLimit();
    void fileWhoseSizeIsGivenAsZero();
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
    NameListFileResult readNameListFile(const QString &path)
    {
        return m_files.readNameListFile(path);
    }
    NameListFileResult writeNameListFile(const QString &path, const NameListText &text)
    {
        return m_files.writeNameListFile(path, text);
    }

    PosixNameListFiles m_files;
    // A pointer so that init() can put a new folder in place for each test function; the folder it
    // replaces is removed when that folder is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPosixNameListFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPosixNameListFiles::readsAsTheBytes_data()
{
    // The rules of what the bytes give are the engine's; the file gives it its bytes whole, up to
    // one byte beyond the size limit.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("lines") << QByteArray("a.txt\r\nb\rc\n");
    QTest::newRow("utf-16 le") << utf16Bytes(QString::fromUtf8("отчёт.doc\r\n"), true);
    QTest::newRow("windows-1251") << QByteArray("\xEE\xF2\xF7\xB8\xF2.doc\r\n");
    QTest::newRow("NUL") << QByteArray("a\r\nb\0", 5);
    // 2048 lines of 2047 bytes plus a newline, so 2048 × 2048 = 4,194,304 bytes; the next row adds
    // a single byte to it.
    const QByteArray fullSize = (QByteArray(2047, 'x') + '\n').repeated(2048); // 4 MiB
    QTest::newRow("size limit") << fullSize;
    QTest::newRow("size limit +1") << fullSize + "x";
    // Three times the limit, so the reader must stop well before the end of the file.
    QTest::newRow("far beyond the size limit") << QByteArray(3 * kLimits.fileBytes, '\n');
}

void TestPosixNameListFiles::readsAsTheBytes()
{
    QFETCH(QByteArray, bytes);
    putBytes("in.lst", bytes);
    const NameListFileResult result = readNameListFile(path("in.lst"));
    const NameListFileResult expected = nameListFromBytes(bytes);
    QCOMPARE(result.error, expected.error);
    QCOMPARE(result.ok(), expected.ok());
    // When the sizes differ, this fails with two numbers instead of printing two texts of several
    // megabytes.
    QCOMPARE(result.text.size(), expected.text.size()); // a short message when a large text differs
    QCOMPARE(result.text, expected.text);
}

void TestPosixNameListFiles::notARegularFile_data()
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
    // In Russian whatever the locale says.
    QTest::newRow("missing") << "missing"
                             << "нет такого файла";
    QTest::newRow("under a file") << "under a file"
                                  << "на месте папки стоит файл";
}

void TestPosixNameListFiles::notARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    // The /dev rows read the device path itself; every other row reads x.lst in the temporary
    // folder, which the "missing" row never creates.
    QString target = kind.startsWith('/') ? kind : path("x.lst");
    // Encoded once for the socket's bind address below.
    const QByteArray name = QFile::encodeName(path("x.lst"));
    int writer = -1;
    int socketFd = -1;
    if (kind == "folder") {
        QVERIFY(QDir(m_dir->path()).mkdir("x.lst"));
    } else if (kind.contains("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        // A symlink named x.lst, so the read follows it and must still report the FIFO it points
        // to.
        if (kind == "link to fifo")
            QVERIFY(QFile::link(path("fifo"), path("x.lst")));
        else
            target = path("fifo");
        // A FIFO that already holds a line of text, to show that readable data does not make a
        // FIFO acceptable.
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
        // Temporary paths can be longer than sun_path, and qstrcpy also needs room for the
        // terminating NUL.
        QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
        qstrcpy(address.sun_path, name.constData());
        // bind creates the socket file at x.lst, which is the path the read is given.
        QCOMPARE(::bind(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)),
                 0);
    } else if (kind == "under a file") {
        // "file" is a regular file, so a path that goes through it as though it were a folder
        // cannot be opened.
        putBytes("file", "a\n");
        target = path("file/x.lst");
    }

    const NameListFileResult result = readNameListFile(target);
    // The writer and the socket stay open until after the read, so the FIFO has a writer and the
    // socket is live while the file is opened.
    if (writer >= 0)
        ::close(writer);
    if (socketFd >= 0)
        ::close(socketFd);
    QVERIFY(!result.ok());
    QCOMPARE(result.error, error);
    QVERIFY(result.text.isEmpty());
}

void TestPosixNameListFiles::readsNoMoreThanTheLimit()
{
    // A file that claims to be far larger than the limit is not read through to its end.
    const qint64 size = 64 * kLimits.fileBytes;
    putBytes("big.lst", QByteArray());
    // Growing an empty file this way leaves it sparse, so a size of 64 times the limit costs
    // neither time nor disk space.
    QVERIFY(QFile::resize(path("big.lst"), size)); // sparse: no time or space to make it
    const qint64 before = bytesReadSoFar();
    QVERIFY(before >= 0);
    const NameListFileResult result = readNameListFile(path("big.lst"));
    const qint64 read = bytesReadSoFar() - before;
    QVERIFY(!result.ok());
    QVERIFY(result.error.startsWith("Файл слишком велик"));
    // The budget is the limit plus one byte, which is enough to see that the file is too large,
    // plus 4096 bytes for anything else the process reads between the two samples.
    QVERIFY2(read <= kLimits.fileBytes + 1 + 4096, qPrintable(QString::number(read)));
}

void TestPosixNameListFiles::fileWhoseSizeIsGivenAsZero()
{
    // Files under /proc say they are empty, yet hold text.
    QFile comm("/proc/self/comm");
    QVERIFY(comm.open(QIODevice::ReadOnly));
    const QByteArray name = comm.readAll().trimmed();
    QVERIFY(!name.isEmpty());
    const NameListFileResult result = readNameListFile("/proc/self/comm");
    QVERIFY2(result.ok(), qPrintable(result.error));
    // The expected text is a leading CRLF followed by the name from the file, without the file's
    // trailing newline.
    QCOMPARE(result.text, "\r\n" + QString::fromUtf8(name));
}

void TestPosixNameListFiles::writtenBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The written bytes are the text followed by one more CRLF, so an empty text becomes a single
    // CRLF.
    QTest::newRow("list") << "\r\na.txt\r\nb.txt\r\n" << QByteArray("\r\na.txt\r\nb.txt\r\n\r\n");
    QTest::newRow("empty list box") << "" << QByteArray("\r\n");
    QTest::newRow("russian names in utf-8 without a mark")
        << QString::fromUtf8("\r\nотчёт.doc\r\n")
        << QByteArray("\r\n\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.doc\r\n\r\n");
}

void TestPosixNameListFiles::writtenBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // The old content is longer than any new one, so a file that was only overwritten in place
    // would keep a stale tail and fail the comparison.
    putBytes("out.lst", "old content that is longer than the new one");
    const NameListFileResult result = writeNameListFile(path("out.lst"), text);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(bytesOf("out.lst"), bytes);
}

void TestPosixNameListFiles::saveThenLoadAddsOneLeadingLine()
{
    const QString text = "\r\na.txt\r\n";
    QVERIFY(writeNameListFile(path("x.lst"), text).ok());
    // The save adds a trailing CRLF, and loading those bytes gives "\r\n\r\na.txt\r\n", one more
    // leading line than was saved.
    QCOMPARE(readNameListFile(path("x.lst")).text, QString("\r\n\r\na.txt\r\n"));

    QVERIFY(writeNameListFile(path("empty.lst"), "").ok());
    QCOMPARE(readNameListFile(path("empty.lst")).text, QString("\r\n"));

    // A list read from UTF-16 is written back as UTF-8.
    putBytes("utf16.lst", utf16Bytes(QString::fromUtf8("имя.txt\r\n"), true));
    const NameListFileResult loaded = readNameListFile(path("utf16.lst"));
    QVERIFY(loaded.ok());
    QVERIFY(writeNameListFile(path("utf8.lst"), loaded.text).ok());
    // The UTF-16 input comes back out as plain UTF-8 bytes.
    QCOMPARE(bytesOf("utf8.lst"), QString::fromUtf8("\r\nимя.txt\r\n").toUtf8());
}

void TestPosixNameListFiles::unreadable()
{
    for (const QString &name : {QString("missing.lst"), QString()}) {
        const NameListFileResult result = readNameListFile(path(name)); // missing; a folder
        QVERIFY(!result.ok());
        QVERIFY(!result.error.isEmpty());
        QVERIFY(result.text.isEmpty());
    }
}

void TestPosixNameListFiles::unwritableKeepsOldFile()
{
    // A missing folder and a path that is a folder cannot be written, whoever runs the test.
    // Their reasons in Russian whatever the locale says.
    const std::pair<QString, QString> cases[] = {
        {"no/such/folder/x.lst", "нет такой папки"},
        {"dir.lst", "на месте файла стоит папка"},
    };
    for (const auto &[name, reason] : cases) {
        // Creating the folder again on every pass is harmless, and the "dir.lst" case needs it to
        // exist.
        QVERIFY(QDir(m_dir->path()).mkpath("dir.lst"));
        const NameListFileResult result = writeNameListFile(path(name), "\r\na\r\n");
        QVERIFY(!result.ok());
        QCOMPARE(result.error, reason);
    }
    // After both failed writes, dir.lst is still the only entry, so neither write left a new file
    // or folder behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList {"dir.lst"});
}

// No QCoreApplication is created, because none of the tests needs an event loop.
QTEST_APPLESS_MAIN(TestPosixNameListFiles)
#include "tst_posixnamelistfiles.moc"
