#include "linux/MadeFiles.h"

#include <QStringList>
#include <QTest>

#include <thread>
#include <vector>

namespace {

// Every name under one key, as if each collided with each: only the names themselves tell.
std::uint32_t oneKey(QByteArrayView)
{
    return 7;
}

// Two keys, by the last byte's lowest bit: names collide in two crowds.
std::uint32_t twoKeys(QByteArrayView folded)
{
    return folded.isEmpty() ? 1 : 1 + (folded.at(folded.size() - 1) & 1);
}

MadeFiles::KeyOf keyNamed(const QString &keys)
{
    if (keys == "one")
        return oneKey;
    if (keys == "two")
        return twoKeys;
    return nullptr; // the real key
}

} // namespace

class TestMadeFiles : public QObject
{
    Q_OBJECT

private slots:
    void knownByFullName_data();
    void knownByFullName();
    void manyNamesUnderOneKey_data();
    void manyNamesUnderOneKey();
    void clearedForTheNextRun();
    void severalThreads();
};

// A name is known only when the run made one that a folding file system takes for it; a key
// that two names share says nothing of itself.
void TestMadeFiles::knownByFullName_data()
{
    QTest::addColumn<QString>("keys"); // "real", "one" (every name collides) or "two"
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("known");

    const QString out = QStringLiteral("/media/stick/out/");
    for (const QString keys : {"real", "one", "two"}) {
        const auto row = [&keys](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", name, qPrintable(keys)) << keys;
        };
        row("made before") << QStringList {out + "11288", out + "159946"} << out + "159946" << true;
        row("only a key in common: a file from before the run")
            << QStringList {out + "11288"} << out + "159946" << false;
        row("another case") << QStringList {out + "Копия.TXT"} << out + "копия.txt" << true;
        row("another case in a folder's name")
            << QStringList {out + "ds1/ds1.htm"} << out + "DS1/ds1.htm" << true;
        row("composed and decomposed")
            << QStringList {out + "\u0439.txt"} << out + "\u0438\u0306.txt" << true;
        // The names after the first are kept as what they change of it: the parts must join.
        row("shorter than the first")
            << QStringList {out + "ds10ty.htm", out + "ds1ty.htm"} << out + "ds1ty.ht" << false;
        row("longer than the first")
            << QStringList {out + "ds1ty.htm", out + "ds10ty.htm"} << out + "ds10ty.htmx" << false;
        row("the first's beginning, the other's end")
            << QStringList {out + "ds1ty.htm", out + "xx2ty.txt"} << out + "ds1ty.txt" << false;
        row("the first itself") << QStringList {out + "ds1ty.htm", out + "xx2ty.txt"}
                                << out + "ds1ty.htm" << true;
        row("an empty name") << QStringList {QString(), out + "a"} << QString() << true;
        row("nothing in common with the first")
            << QStringList {out + "a", "/elsewhere/b"} << "/elsewhere/b" << true;
        row("a name longer than a piece of the store")
            << QStringList {out + "a", out + QString(70000, u'я'), out + "b"}
            << out + QString(70000, u'Я') << true;
        row("a long name that differs at its end")
            << QStringList {out + QString(70000, u'я') + "1", out + "b"}
            << out + QString(70000, u'я') + "2" << false;
    }
}

void TestMadeFiles::knownByFullName()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, made);
    QFETCH(QString, asked);
    QFETCH(bool, known);

    MadeFiles files(keyNamed(keys));
    QVERIFY(!files.contains(asked));
    for (const QString &name : made)
        files.add(name);
    QCOMPARE(files.contains(asked), known);
    for (const QString &name : made)
        QVERIFY2(files.contains(name), qPrintable(name.left(80)));
}

// A re-run of many numbered copies into the folder of the last run: no name of this run is
// taken for another, however their keys fall, and the store grows through several pieces.
void TestMadeFiles::manyNamesUnderOneKey_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("count");
    QTest::newRow("the real key, 99 999 names") << "real" << 99999;
    QTest::newRow("two keys, 3 000 names") << "two" << 3000;
    QTest::newRow("one key, 1 500 names") << "one" << 1500;
}

void TestMadeFiles::manyNamesUnderOneKey()
{
    QFETCH(QString, keys);
    QFETCH(int, count);

    const QString folder = QStringLiteral("/home/user/Документы/страницы/");
    const auto name = [&folder](int i) { return folder + QStringLiteral("ds%1ty.htm").arg(i); };
    MadeFiles files(keyNamed(keys));
    for (int i = 1; i <= count; i += 2)
        files.add(name(i));
    for (int i = 1; i <= count; ++i)
        QVERIFY2(files.contains(name(i)) == (i % 2 == 1), qPrintable(name(i)));
    for (int i = 2; i <= count; i += 2)
        files.add(name(i).toUpper());
    for (int i = 1; i <= count; ++i)
        QVERIFY2(files.contains(name(i)), qPrintable(name(i)));
    QVERIFY(!files.contains(name(count + 1)));
    QVERIFY(!files.contains(name(0)));
}

void TestMadeFiles::clearedForTheNextRun()
{
    MadeFiles files(oneKey);
    files.add(QStringLiteral("/out/first"));
    files.add(QStringLiteral("/out/second"));
    files.clear();
    QVERIFY(!files.contains(QStringLiteral("/out/first")));
    QVERIFY(!files.contains(QStringLiteral("/out/second")));
    // The next run's first name is the one the others are kept against.
    files.add(QStringLiteral("/other/x1"));
    files.add(QStringLiteral("/other/x2"));
    QVERIFY(files.contains(QStringLiteral("/other/x2")));
    QVERIFY(!files.contains(QStringLiteral("/out/second")));
}

// Copies end on several threads at once: every name added by any of them is known.
void TestMadeFiles::severalThreads()
{
    MadeFiles files(twoKeys);
    constexpr int kThreads = 4;
    constexpr int kEach = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&files, t] {
            for (int i = 0; i < kEach; ++i)
                files.add(QStringLiteral("/out/t%1-%2").arg(t).arg(i));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i)
            QVERIFY(files.contains(QStringLiteral("/out/t%1-%2").arg(t).arg(i)));
    }
    QVERIFY(!files.contains(QStringLiteral("/out/t%1-0").arg(kThreads)));
}

QTEST_GUILESS_MAIN(TestMadeFiles)
#include "tst_madefiles.moc"
