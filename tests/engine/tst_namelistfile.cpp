#include "engine/NameListFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestNameListFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void read_data();
    void read();
    void writtenBytes_data();
    void writtenBytes();
    void saveThenLoadAddsOneLeadingLine();
    void unreadable();
    void unwritableKeepsOldFile();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void putBytes(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray bytesOf(const QString &name)
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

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
    QTest::newRow("only a break") << QByteArray("\r\n") << "\r\n";
    QTest::newRow("blanks kept") << QByteArray(" a \r\n") << "\r\n a ";
    QTest::newRow("utf-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt\r\n")
        << QString::fromUtf8("\r\nфайл.txt");
    QTest::newRow("windows-1251") << QByteArray(
                                         "\xEE\xF2\xF7\xB8\xF2.doc\r\n\xCF\xF0\xE8\xEC\xE5\xF0 \xB9"
                                         "1.txt\r\n")
                                  << QString::fromUtf8("\r\nотчёт.doc\r\nПример №1.txt");
}

void TestNameListFile::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    putBytes("in.lst", bytes);
    const NameListFileResult result = readNameListFile(path("in.lst"));
    QVERIFY(result.ok);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.text, text);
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
