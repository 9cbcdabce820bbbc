/*
 * Tests the file dialogs' look without opening a dialog. init points HOME and XDG_CONFIG_HOME into
 * a fresh temporary folder for each test function, and cleanup restores them. This way
 * fileDialogPlaces sees only the user-dirs file and the folders that a row writes there. The
 * places table compares the whole URL list, with the computer entry first. The sizes table feeds
 * russianFileSize byte counts across each binary unit. The columns test reads a real
 * QFileSystemModel through RussianFileColumns, using fixed file times.
 */
#include "platform/FileDialogLook.h"
#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

// The parts of the dialogs' look that need no dialog: the side panel's places, the Russian
// sizes, and the size and date columns as the detail view draws them.
class TestFileDialogLook : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void places_data();
    void places();
    void fileSizes_data();
    void fileSizes();
    void columnsInRussian();

private:
    QString m_savedHome;
    QString m_savedConfig;
    // Made in init and deleted and reset in cleanup; deleting it removes the temporary home and
    // everything the test made there.
    QTemporaryDir *m_home = nullptr;
};

void TestFileDialogLook::init()
{
    // Saved before being overwritten, because the environment is process-wide and later test
    // functions would otherwise see the temporary home.
    m_savedHome = qEnvironmentVariable("HOME");
    m_savedConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    m_home = new QTemporaryDir;
    QVERIFY(m_home->isValid());
    qputenv("HOME", m_home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/.config")).toUtf8());
}

void TestFileDialogLook::cleanup()
{
    qputenv("HOME", m_savedHome.toUtf8());
    // An empty saved value counts as unset, so a variable that was set but empty comes back unset.
    if (m_savedConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_savedConfig.toUtf8());
    delete m_home;
    m_home = nullptr;
}

void TestFileDialogLook::places_data()
{
    QTest::addColumn<QString>("userDirs"); // ~/.config/user-dirs.dirs, none when empty
    QTest::addColumn<QStringList>("folders"); // made under the home folder
    QTest::addColumn<QStringList>("expected"); // after the computer, relative to home
    QTest::addColumn<QString>("fileInstead"); // a file made under home, none when empty

    const QString russianDirs = QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
                                               "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n"
                                               "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n");
    QTest::newRow("all four, in the user's own names")
        << russianDirs
        << QStringList {QStringLiteral("Рабочий стол"), QStringLiteral("Документы"),
                        QStringLiteral("Загрузки")}
        << QStringList {QStringLiteral("."), QStringLiteral("Рабочий стол"),
                        QStringLiteral("Документы"), QStringLiteral("Загрузки")}
        << QString();
    QTest::newRow("missing ones are left out")
        << russianDirs << QStringList {QStringLiteral("Документы")}
        << QStringList {QStringLiteral("."), QStringLiteral("Документы")} << QString();
    QTest::newRow("default names without the user's settings")
        << QString() << QStringList {QStringLiteral("Desktop"), QStringLiteral("Downloads")}
        << QStringList {QStringLiteral("."), QStringLiteral("Desktop"), QStringLiteral("Downloads")}
        << QString();
    // xdg-user-dirs points a place that the user turned off at the home folder itself.
    QTest::newRow("a place that is the home folder is listed once")
        << QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME\"\n"
                          "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n")
        << QStringList {QStringLiteral("Загрузки")}
        << QStringList {QStringLiteral("."), QStringLiteral("Загрузки")} << QString();
    QTest::newRow("a file in a folder's place is not a place")
        << russianDirs << QStringList {QStringLiteral("Загрузки")}
        << QStringList {QStringLiteral("."), QStringLiteral("Загрузки")}
        << QStringLiteral("Рабочий стол");
}

void TestFileDialogLook::places()
{
    QFETCH(QString, userDirs);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, expected);
    QFETCH(QString, fileInstead);
    const QDir home(m_home->path());
    QVERIFY(home.mkpath(QStringLiteral(".config")));
    // An empty userDirs writes no user-dirs.dirs file, so the default folder names apply, as the
    // third row expects.
    if (!userDirs.isEmpty())
        QVERIFY(TestFiles::write(home.filePath(QStringLiteral(".config/user-dirs.dirs")),
                                 userDirs.toUtf8()));
    for (const QString &folder : std::as_const(folders))
        QVERIFY(home.mkpath(folder));
    // The file takes a place's name, so that place exists on disk but is not a folder.
    if (!fileInstead.isEmpty())
        QVERIFY(TestFiles::write(home.filePath(fileInstead), "x"));

    // The expected list opens with the bare file: URL for the computer entry. Each expected place
    // follows, resolved under home and cleaned, so "." becomes the home folder itself.
    QList<QUrl> wanted {QUrl(QStringLiteral("file:"))};
    for (const QString &place : std::as_const(expected))
        wanted.append(QUrl::fromLocalFile(QDir::cleanPath(home.absoluteFilePath(place))));
    QCOMPARE(fileDialogPlaces(), wanted);
}

void TestFileDialogLook::fileSizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");

    // Russian digit grouping is a no-break space.
    QTest::newRow("nothing") << Q_INT64_C(0) << QStringLiteral("0 байт");
    QTest::newRow("one byte") << Q_INT64_C(1) << QStringLiteral("1 байт");
    // 1023 is the largest count still shown in bytes; with grouping it reads 1 023.
    QTest::newRow("largest in bytes") << Q_INT64_C(1023) << QStringLiteral("1\u00a0023 байт");
    QTest::newRow("one KiB") << Q_INT64_C(1024) << QStringLiteral("1,00 КиБ");
    // 51500 / 1024 = 50.2929…, shown with two decimals and a comma as 50,29.
    QTest::newRow("a page") << Q_INT64_C(51500) << QStringLiteral("50,29 КиБ");
    // 1048575 bytes is 1023.999 KiB. The expected text shows that the unit is picked from the
    // exact value and only then rounded, giving 1 024,00 KiB rather than 1,00 МиБ.
    QTest::newRow("just under a MiB")
        << ((Q_INT64_C(1) << 20) - 1) << QStringLiteral("1\u00a0024,00 КиБ");
    // 3 << 19 = 1572864 bytes, exactly 1.5 MiB.
    QTest::newRow("one and a half MiB") << (Q_INT64_C(3) << 19) << QStringLiteral("1,50 МиБ");
    QTest::newRow("GiB") << (Q_INT64_C(5) << 30) << QStringLiteral("5,00 ГиБ");
    QTest::newRow("TiB") << (Q_INT64_C(1) << 40) << QStringLiteral("1,00 ТиБ");
    QTest::newRow("PiB") << (Q_INT64_C(1) << 50) << QStringLiteral("1,00 ПиБ");
    // 2^63 − 1 bytes is just under 8 EiB and is expected to show as 8,00.
    QTest::newRow("largest file size")
        << std::numeric_limits<qint64>::max() << QStringLiteral("8,00 ЭиБ");
}

void TestFileDialogLook::fileSizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(russianFileSize(bytes), expected);
}

// Whatever the system's locale says, the detail view draws sizes and dates in Russian and
// leaves a folder's size empty; the model itself, which sorts by them, is not touched.
void TestFileDialogLook::columnsInRussian()
{
    const QDir home(m_home->path());
    QVERIFY(home.mkpath(QStringLiteral("картинки")));
    QVERIFY(TestFiles::write(home.filePath(QStringLiteral("ds.htm")), QByteArray(51500, 'x')));
    // A local time, set below as both the access and the modification time of the file and of the
    // folder, so the date column has a known value.
    const QDateTime stamp(QDate(2026, 12, 13), QTime(1, 8));
    for (const QString &name : {QStringLiteral("ds.htm"), QStringLiteral("картинки")}) {
        const struct timespec times[2] = {{stamp.toSecsSinceEpoch(), 0},
                                          {stamp.toSecsSinceEpoch(), 0}};
        // With AT_FDCWD and an absolute path, the working folder plays no part; flag 0 follows
        // symbolic links, and 0 means success.
        QCOMPARE(
            ::utimensat(AT_FDCWD, QFile::encodeName(home.filePath(name)).constData(), times, 0), 0);
    }

    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(home.path());
    // QFileSystemModel gathers rows on a background thread, so the test waits for both entries and
    // then for the file's size.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(root), 2, 5000);
    const QModelIndex file = model.index(home.filePath(QStringLiteral("ds.htm")), 1);
    const QModelIndex folder = model.index(home.filePath(QStringLiteral("картинки")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(model.size(file) == 51500, 5000);

    // Indexes follow QFileSystemModel's column order: 0 name, 1 size, 2 type, 3 date modified.
    const RussianFileColumns columns;
    QCOMPARE(columns.displayedText(file), QStringLiteral("50,29 КиБ"));
    QCOMPARE(columns.displayedText(folder), QString());
    QCOMPARE(columns.displayedText(file.siblingAtColumn(3)), QStringLiteral("13.12.2026 01:08"));
    QCOMPARE(columns.displayedText(folder.siblingAtColumn(3)), QStringLiteral("13.12.2026 01:08"));
    // The name and type columns are Qt's own.
    QCOMPARE(columns.displayedText(file.siblingAtColumn(0)), QStringLiteral("ds.htm"));
    QCOMPARE(columns.displayedText(file.siblingAtColumn(2)), file.siblingAtColumn(2).data());
    // The model still reports the raw byte count, so sorting by size is not affected by the
    // Russian text.
    QCOMPARE(model.size(file), Q_INT64_C(51500));
}

QTEST_MAIN(TestFileDialogLook)
#include "tst_filedialoglook.moc"
