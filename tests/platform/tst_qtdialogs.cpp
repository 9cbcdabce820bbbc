#include "platform/FileDialogLook.h"
#include "platform/QtFileDialogBackend.h"
#include "platform/QtFolderBrowser.h"
#include "platform/Translations.h"
#include "tests/support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <functional>
#include <set>
#include <tuple>

namespace {

// Notes every text that Qt asks a translation for, and gives none itself.
class TranslationRecorder : public QTranslator
{
public:
    using Key = std::tuple<QByteArray, QByteArray, QByteArray>;

    QString translate(const char *context, const char *source, const char *disambiguation,
                      int) const override
    {
        m_asked.insert({context, source, disambiguation});
        return QString();
    }
    bool isEmpty() const override { return false; }

    const std::set<Key> &asked() const { return m_asked; }

private:
    mutable std::set<Key> m_asked;
};

enum class Kind { Open, Save, Folder };

// What a test learns from a dialog while it is up: the dialog is closed afterwards, whatever
// the checks found.
using Inspection = std::function<void(QFileDialog &)>;

void whenDialogShows(const Inspection &inspect)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, inspect] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        const auto close = qScopeGuard([dialog] { dialog->reject(); });
        inspect(*dialog);
    });
    poll->start(20);
}

bool hasCyrillic(const QString &text)
{
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return text.contains(cyrillic);
}

} // namespace

// Qt's own open and save dialogs and the folder browser as the program shows them: Russian
// under any locale, large enough for their texts, with the common places in the side panel,
// and otherwise as Qt makes them.
class TestQtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void qtTextsAreRussian_data();
    void qtTextsAreRussian();
    void dialogs_data();
    void russianThroughout();
    void russianThroughout_data() { dialogs_data(); }
    void columnsAndPlacesWhole();
    void columnsAndPlacesWhole_data() { dialogs_data(); }
    void behaviourKept();
    void behaviourKept_data() { dialogs_data(); }
    void nothingWrittenToTheUsersFolders();
    void nothingWrittenToTheUsersFolders_data() { dialogs_data(); }

private:
    // Shows the dialog of the kind and runs the inspection while it is up.
    void show(Kind kind, const Inspection &inspect);

    // Every file under the scratch home folder, as the test made them.
    QStringList homeFiles() const;

    QTemporaryDir m_home;
    QStringList m_madeFiles;
    QString m_site; // a folder with a subfolder and files of a few types
    QString m_desktop;
    QString m_savedHome;
    TranslationRecorder m_recorder;
    QTranslator m_qtTexts;
    QTranslator m_ownTexts;
};

void TestQtDialogs::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Qt's dialogs keep their state under the configuration folder; it must not be the user's.
    m_savedHome = qEnvironmentVariable("HOME");
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
    const QDir home(m_home.path());
    QVERIFY(home.mkpath(QStringLiteral(".config")));
    QVERIFY(TestFiles::write(home.filePath(QStringLiteral(".config/user-dirs.dirs")),
                             "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
                             "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n"
                             "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n"));
    for (const char *folder : {"Рабочий стол/Сайт", "Документы", "Загрузки", "Сайт/картинки"})
        QVERIFY(home.mkpath(QString::fromUtf8(folder)));
    m_site = home.filePath(QStringLiteral("Сайт"));
    m_desktop = home.filePath(QStringLiteral("Рабочий стол"));
    const QDir site(m_site);
    QVERIFY(TestFiles::write(site.filePath(QStringLiteral("ds.htm")), QByteArray(51500, 'x')));
    QVERIFY(TestFiles::write(site.filePath(QStringLiteral("страницы.lst")), "index.htm\r\n"));
    QVERIFY(TestFiles::write(site.filePath(QStringLiteral("заметки.txt")), "Что осталось\n"));

    QVERIFY(installTranslations(*qApp));
    QVERIFY(QCoreApplication::installTranslator(&m_recorder));
    QVERIFY(m_qtTexts.load(QStringLiteral("qtbase_ru"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QVERIFY(m_ownTexts.load(QStringLiteral(":/translations/qt_extra_ru.qm")));
    m_madeFiles = homeFiles();
}

QStringList TestQtDialogs::homeFiles() const
{
    QStringList files;
    QDirIterator found(m_home.path(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (found.hasNext())
        files.append(found.next());
    files.sort();
    return files;
}

void TestQtDialogs::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_recorder);
    qputenv("HOME", m_savedHome.toUtf8());
}

void TestQtDialogs::qtTextsAreRussian_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("disambiguation");
    QTest::addColumn<QString>("expected");

    // Qt's own translation.
    QTest::newRow("button") << QByteArray("QPlatformTheme") << QByteArray("Cancel") << QByteArray()
                            << QStringLiteral("Отмена");
    QTest::newRow("column") << QByteArray("QFileSystemModel") << QByteArray("Date Modified")
                            << QByteArray() << QStringLiteral("Дата изменения");
    // The program's supplement.
    QTest::newRow("folder type") << QByteArray("QAbstractFileIconProvider") << QByteArray("Folder")
                                 << QByteArray("All other platforms") << QStringLiteral("Папка");
    QTest::newRow("drive type") << QByteArray("QAbstractFileIconProvider") << QByteArray("Drive")
                                << QByteArray() << QStringLiteral("Диск");
    QTest::newRow("link type") << QByteArray("QAbstractFileIconProvider") << QByteArray("Shortcut")
                               << QByteArray("All other platforms") << QStringLiteral("Ссылка");
    QTest::newRow("other type") << QByteArray("QAbstractFileIconProvider") << QByteArray("Unknown")
                                << QByteArray() << QStringLiteral("Неизвестный");
}

// Qt's texts and the default locale are Russian, though the tests run under other locales.
void TestQtDialogs::qtTextsAreRussian()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, disambiguation);
    QFETCH(QString, expected);
    QCOMPARE(QCoreApplication::translate(context.constData(), source.constData(),
                                         disambiguation.isEmpty() ? nullptr
                                                                  : disambiguation.constData()),
             expected);
    QCOMPARE(QLocale().language(), QLocale::Russian);
}

void TestQtDialogs::dialogs_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("open") << Kind::Open;
    QTest::newRow("save") << Kind::Save;
    QTest::newRow("folder") << Kind::Folder;
}

void TestQtDialogs::show(Kind kind, const Inspection &inspect)
{
    // Waits for the folder to be listed first: the dialog fits itself to what it lists.
    whenDialogShows([inspect](QFileDialog &dialog) {
        auto *view = dialog.findChild<QTreeView *>();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()) > 0, 5000);
        inspect(dialog);
    });
    const FileDialogBackend::Request request {
        QStringLiteral("ds.htm"),
        {QStringLiteral("Все файлы ( *.* ) (*)"), QStringLiteral("Интернет-страницы (*.htm)")},
        m_site};
    QtFileDialogBackend backend;
    QtFolderBrowser folderBrowser;
    switch (kind) {
    case Kind::Open:
        QCOMPARE(backend.openFileName(request), std::nullopt);
        break;
    case Kind::Save:
        QCOMPARE(backend.saveFileName(request), std::nullopt);
        break;
    case Kind::Folder:
        QCOMPARE(folderBrowser.browseForFolder(nullptr), QString());
        break;
    }
}

// Every caption, button, tool tip, menu entry and column that the dialog shows is Russian, and
// every text that Qt looked up while it was up has a Russian translation.
void TestQtDialogs::russianThroughout()
{
    QFETCH(Kind, kind);
    QStringList notRussian;
    const auto check = [&notRussian](const QString &where, const QString &text) {
        if (!text.isEmpty() && !hasCyrillic(text))
            notRussian.append(where + QStringLiteral(": ") + text);
    };
    show(kind, [&](QFileDialog &dialog) {
        auto *view = dialog.findChild<QTreeView *>();
        // The folder's type column is filled as its entries are read.
        QTRY_VERIFY_WITH_TIMEOUT(
            !view->model()->index(0, 2, view->rootIndex()).data().toString().isEmpty(), 5000);
        if (kind != Kind::Folder) // that one's title is the program's own, in English
            check(QStringLiteral("title"), dialog.windowTitle());
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            if (label->isVisible())
                check(QStringLiteral("label"), label->text());
        for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
            if (!button->isVisible())
                continue;
            check(QStringLiteral("button"), button->text());
            check(QStringLiteral("tool tip"), button->toolTip());
        }
        for (const QAction *action : dialog.findChildren<QAction *>())
            check(QStringLiteral("menu"), action->text());
        const QAbstractItemModel *model = view->model();
        for (int column = 0; column < model->columnCount(); ++column)
            check(QStringLiteral("column"), model->headerData(column, Qt::Horizontal).toString());
        // Sizes with Russian units, types in Russian words, dates in Russian order.
        static const QRegularExpression russianDate(
            QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            for (const int column : {1, 2, 3}) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const auto *delegate = view->itemDelegateForIndex(index);
                const auto *russian = dynamic_cast<const RussianFileColumns *>(delegate);
                const QString text =
                    russian ? russian->displayedText(index) : index.data().toString();
                if (column == 3 && !russianDate.match(text).hasMatch())
                    notRussian.append(QStringLiteral("date: ") + text);
                else if (column != 3)
                    check(QStringLiteral("cell"), text);
            }
        }
        const auto *places = dialog.findChild<QListView *>(QStringLiteral("sidebar"));
        QVERIFY(places);
        check(QStringLiteral("place"), places->model()->index(0, 0).data().toString());
    });
    QVERIFY2(notRussian.isEmpty(), qPrintable(notRussian.join(u'\n')));

    QStringList untranslated;
    for (const auto &[context, source, disambiguation] : m_recorder.asked()) {
        const char *comment = disambiguation.isEmpty() ? nullptr : disambiguation.constData();
        if (m_qtTexts.translate(context.constData(), source.constData(), comment).isEmpty() &&
            m_ownTexts.translate(context.constData(), source.constData(), comment).isEmpty())
            untranslated.append(
                QString::fromUtf8(context + " / " + source + " / " + disambiguation));
    }
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(u'\n')));
}

// At the start size no text is cut: every column is as wide as its longest text and its
// caption, the columns fit side by side, and the side panel shows its places' names whole.
void TestQtDialogs::columnsAndPlacesWhole()
{
    QFETCH(Kind, kind);
    show(kind, [&](QFileDialog &dialog) {
        auto *view = dialog.findChild<QTreeView *>();
        const auto &items = static_cast<const QAbstractItemView &>(*view);
        QHeaderView *header = view->header();
        const auto columnsWhole = [&] {
            for (int column = 0; column < header->count(); ++column) {
                if (header->sectionSize(column) < items.sizeHintForColumn(column) ||
                    header->sectionSize(column) < header->sectionSizeHint(column))
                    return false;
            }
            return header->length() <= view->viewport()->width();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(columnsWhole(),
                                  qPrintable(QStringLiteral("%1 columns in %2 pixels")
                                                 .arg(header->length())
                                                 .arg(view->viewport()->width())),
                                  5000);
        for (int column = 0; column < header->count(); ++column)
            QVERIFY(!header->isSectionHidden(column));

        auto *places = dialog.findChild<QListView *>(QStringLiteral("sidebar"));
        QVERIFY(places);
        QCOMPARE(dialog.sidebarUrls(), fileDialogPlaces());
        QCOMPARE(places->model()->rowCount(), 5);
        const auto &placeItems = static_cast<const QAbstractItemView &>(*places);
        QVERIFY2(placeItems.sizeHintForColumn(0) <= places->viewport()->width(),
                 qPrintable(QString::number(places->viewport()->width())));
        QVERIFY(dialog.width() <= dialog.screen()->availableGeometry().width());
    });
}

// What the dialogs did before stays: the start folder, the filters, the title and the mode.
void TestQtDialogs::behaviourKept()
{
    QFETCH(Kind, kind);
    show(kind, [&](QFileDialog &dialog) {
        QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
        switch (kind) {
        case Kind::Open:
        case Kind::Save:
            QCOMPARE(dialog.directory().absolutePath(), m_site);
            QCOMPARE(dialog.nameFilters(),
                     QStringList({QStringLiteral("Все файлы ( *.* ) (*)"),
                                  QStringLiteral("Интернет-страницы (*.htm)")}));
            QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
            QCOMPARE(dialog.acceptMode(),
                     kind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
            QCOMPARE(dialog.testOption(QFileDialog::DontConfirmOverwrite), kind == Kind::Save);
            QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(),
                     QStringLiteral("ds.htm"));
            break;
        case Kind::Folder:
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Folder"));
            QCOMPARE(dialog.directory().absolutePath(), m_desktop);
            QCOMPARE(dialog.fileMode(), QFileDialog::Directory);
            QVERIFY(dialog.testOption(QFileDialog::ShowDirsOnly));
            break;
        }
    });
}

// A dialog used to the end, into a subfolder and accepted, leaves no file behind in the user's
// home and configuration folders: Qt's dialogs would write their history and last folder to
// ~/.config/QtProject.conf when they are destroyed.
void TestQtDialogs::nothingWrittenToTheUsersFolders()
{
    QFETCH(Kind, kind);
    bool accepted = false;
    auto *poll = new QTimer;
    connect(poll, &QTimer::timeout, [&accepted, poll, this] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        // A visit to another folder and back gives the dialog a history to keep.
        dialog->setDirectory(m_site + QStringLiteral("/картинки"));
        dialog->setDirectory(m_site);
        // As the accept button does it.
        accepted = QMetaObject::invokeMethod(dialog, "accept");
    });
    poll->start(20);

    const FileDialogBackend::Request request {
        QStringLiteral("ds.htm"), {QStringLiteral("Все файлы ( *.* ) (*)")}, m_site};
    QtFileDialogBackend backend;
    QtFolderBrowser folderBrowser;
    switch (kind) {
    case Kind::Open:
        QCOMPARE(backend.openFileName(request), m_site + QStringLiteral("/ds.htm"));
        break;
    case Kind::Save:
        QCOMPARE(backend.saveFileName(request), m_site + QStringLiteral("/ds.htm"));
        break;
    case Kind::Folder:
        QVERIFY(!folderBrowser.browseForFolder(nullptr).isEmpty());
        break;
    }
    QVERIFY(accepted);
    QCOMPARE(homeFiles(), m_madeFiles);
}

QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
