/*
 * Checks how FileDialogService turns '|'-separated filter text into Qt name filters, and what file
 * name, filters and folder it passes to a dialog backend and keeps afterwards. ScriptedDialogs
 * answers in place of real dialogs: it records each request and which call made it, and returns
 * queued answers, with an empty queue counting as a cancel. Each test sets the name, filter and
 * folder on a service, calls showOpen or showSave, then compares the recorded request and
 * getFileName with expected values. patternsOf reads the converted filters back the way Qt's
 * dialog does, so the tests can check which files each filter selects.
 */
#include "dialogs/FileDialogService.h"

#include <QtTest>

namespace {

// Records what each dialog is asked to start with and answers as scripted: a path, or a cancel.
class ScriptedDialogs : public FileDialogBackend
{
public:
    // Lets a test check which of the two backend calls a recorded request came through.
    enum Kind { Open, Save };

    std::optional<QString> openFileName(const Request &request) override
    {
        return answer(Open, request);
    }
    std::optional<QString> saveFileName(const Request &request) override
    {
        return answer(Save, request);
    }

    QList<std::optional<QString>> answers; // what the next dialogs give; none = cancel
    // requests and kinds grow together, one entry per dialog shown, so the same index in both
    // describes the same call.
    QList<Request> requests;
    QList<Kind> kinds;

private:
    // Records the request before answering, so a cancelled dialog still leaves its request for the
    // test to inspect.
    std::optional<QString> answer(Kind kind, const Request &request)
    {
        requests.append(request);
        kinds.append(kind);
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    }
};

// A single description and pattern pair whose description holds parentheses of its own, so the
// converted filter needs its own pattern group added at the end.
const QString kListFilter = QStringLiteral("Список имён файлов-копий ( *.lst )|*.lst");

// Seven description and pattern pairs joined by '|', with ';' between patterns; the compiler joins
// the adjacent literals, so a pattern list may span several lines.
QString sourceFileFilter()
{
    return QStringLiteral(
        "Все файлы ( *.* )|*.*"
        "|Графические файлы|*.bmp;*.gif;*.jpg;*.pcx;*.pix;*.psd;*.pdd;*.eps;*.flm;*.jpeg;"
        "*.jpe;*.pdf;*.pdp;*.ai*;*.pcd;*.pxr;*.png;*.sct;*.tga;*.vda;*.icb;*.vst;*.tif;"
        "*.tiff;*.wbmp;*.wbm;*.raw;*.pct;*.pict"
        "|Интернет-страницы|*.htm;*.html;*.asp;*.php"
        "|Архивные файлы|*.r*;*.arj;*.zip;*.cab;*.lzh;*.ace;*.tar;*.gzip;*.uue;*.bz2;*.jar"
        "|Документы|*.doc"
        "|Тексты|*.txt"
        "|Аудиофайлы|*.mid;*.kar;*.mp*;*.voc;*.wav;*.cda;*.it;*.xm;*.s3m;*.stm;*.mod;*.dsm;"
        "*.far;*.ult;*.mtm;*.669;*.as;*.wma;*.mjf;*.m3u;*.pls");
}

// The way Qt's file dialog reads a name filter: the patterns are the blank-separated words in
// the parentheses that end it, whatever parentheses the description holds itself.
QStringList patternsOf(const QString &nameFilter)
{
    // Group 1 is greedy and group 2 is anchored at the end, so only the last parenthesised group
    // counts as patterns; any parentheses earlier in the description fall into group 1.
    static const QRegularExpression trailing(
        QStringLiteral(R"(^(.*)\(([a-zA-Z0-9_.,*? +;#\-\[\]@\{\}/!<>\$%&=^~:\|]*)\)$)"));
    const QRegularExpressionMatch match = trailing.match(nameFilter);
    if (!match.hasMatch())
        return {};
    // Empty pieces are skipped, so runs of blanks between patterns add no empty pattern; a filter
    // without closing parentheses gives no patterns at all.
    return match.captured(2).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

class TestFileDialogService : public QObject
{
    Q_OBJECT

private slots:
    void filterText_data();
    void filterText();
    void sourceFilterSelectsFiles();
    void requestCarriesState_data();
    void requestCarriesState();
    void chosenAndCancelledNames_data();
    void chosenAndCancelledNames();
    void stateOutlivesCallers();
};

void TestFileDialogService::filterText_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");

    // The description is kept exactly as written, inner parentheses included, and "(*.lst)" is
    // added after it.
    QTest::newRow("list files") << kListFilter
                                << QStringList {"Список имён файлов-копий ( *.lst ) (*.lst)"};
    QTest::newRow("empty") << QString() << QStringList();
    // "*.*" becomes "*", so names without any dot match too.
    QTest::newRow("two pairs, several patterns")
        << "Тексты|*.txt;*.doc|Все|*.*" << QStringList {"Тексты (*.txt *.doc)", "Все (*)"};
    // Blanks around patterns are trimmed, and empty pieces left by ";;" or a trailing ';' are
    // dropped.
    QTest::newRow("blanks and empty pieces around patterns")
        << "Тексты| *.txt ;;*.doc;" << QStringList {"Тексты (*.txt *.doc)"};
    QTest::newRow("description without patterns at the end")
        << "Тексты|*.txt|Остаток" << QStringList {"Тексты (*.txt)"};
    // A pair with no patterns is dropped entirely rather than turned into an empty filter.
    QTest::newRow("pair whose pattern list is empty")
        << "Пусто||Тексты|*.txt" << QStringList {"Тексты (*.txt)"};
    // With an empty description, the patterns stand alone without parentheses.
    QTest::newRow("patterns without a description") << "|*.txt" << QStringList {"*.txt"};
    QTest::newRow("only a description") << "Тексты" << QStringList();
}

void TestFileDialogService::filterText()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    QCOMPARE(nameFiltersFromFilterText(filter), nameFilters);
}

// The seven pairs of the source button: each becomes one Qt filter whose pattern list Qt itself
// reads back, wildcards such as "*.ai*" and "*.r*" included.
void TestFileDialogService::sourceFilterSelectsFiles()
{
    const QStringList filters = nameFiltersFromFilterText(sourceFileFilter());
    QCOMPARE(filters.size(), 7);
    QCOMPARE(filters.at(0), QStringLiteral("Все файлы ( *.* ) (*)"));
    QCOMPARE(filters.at(2), QStringLiteral("Интернет-страницы (*.htm *.html *.asp *.php)"));
    QCOMPARE(filters.at(4), QStringLiteral("Документы (*.doc)"));
    QCOMPARE(filters.at(5), QStringLiteral("Тексты (*.txt)"));

    const auto matches = [](const QString &nameFilter, const QString &fileName) {
        for (const QString &pattern : patternsOf(nameFilter)) {
            if (QDir::match(pattern, fileName))
                return true;
        }
        return false;
    };
    // Every file, a name without any dot too.
    QVERIFY(matches(filters.at(0), "README"));
    QVERIFY(matches(filters.at(0), "picture.png"));
    // "*.ai*" must match both a bare ".ai" and a longer extension, so the wildcard survives the
    // conversion.
    QVERIFY(matches(filters.at(1), "drawing.ai"));
    QVERIFY(matches(filters.at(1), "drawing.aix"));
    QVERIFY(matches(filters.at(1), "scan.TIFF"));
    QVERIFY(!matches(filters.at(1), "notes.txt"));
    QVERIFY(matches(filters.at(3), "backup.rar"));
    QVERIFY(matches(filters.at(3), "backup.r01"));
    QVERIFY(matches(filters.at(6), "song.mp3"));
    QVERIFY(matches(filters.at(6), "tune.669"));
    QVERIFY(!matches(filters.at(6), "song.ogg"));
    // These counts match the patterns written in sourceFileFilter, showing that none were lost
    // where the literals are split.
    QCOMPARE(patternsOf(filters.at(1)).size(), 29);
    QCOMPARE(patternsOf(filters.at(3)).size(), 11);
    QCOMPARE(patternsOf(filters.at(6)).size(), 21);
}

void TestFileDialogService::requestCarriesState_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("initDir");
    QTest::addColumn<QString>("expectedFolder");

    // Matches the folder given to the service's constructor, which is used whenever initDir is
    // empty.
    const QString appFolder = QStringLiteral("/opt/klovix");
    QTest::newRow("open, no folder set: the application's") << false << QString() << appFolder;
    QTest::newRow("open, the application's folder set") << false << appFolder << appFolder;
    QTest::newRow("open, another folder") << false << "/home/u/списки"
                                          << "/home/u/списки";
    QTest::newRow("save, no folder set: the application's") << true << QString() << appFolder;
    QTest::newRow("save, another folder") << true << "/srv/data"
                                          << "/srv/data";
}

void TestFileDialogService::requestCarriesState()
{
    QFETCH(bool, save);
    QFETCH(QString, initDir);
    QFETCH(QString, expectedFolder);

    ScriptedDialogs dialogs;
    FileDialogService service(dialogs, QStringLiteral("/opt/klovix"));
    service.setFileName(QStringLiteral("старый.lst"));
    service.setFilter(kListFilter);
    service.setInitDir(initDir);
    // Only one of the two calls is made, so exactly one request is expected.
    save ? service.showSave() : service.showOpen();

    QCOMPARE(dialogs.requests.size(), 1);
    QCOMPARE(dialogs.kinds.constFirst(), save ? ScriptedDialogs::Save : ScriptedDialogs::Open);
    const FileDialogBackend::Request &request = dialogs.requests.constFirst();
    QCOMPARE(request.fileName, QStringLiteral("старый.lst"));
    // Compares against the converter's output, so the request must carry converted name filters
    // rather than the raw filter text.
    QCOMPARE(request.nameFilters, nameFiltersFromFilterText(kListFilter));
    QCOMPARE(request.initialFolder, expectedFolder);
}

// After an earlier choice, an optional setFileName, then a sequence of dialogs and what the
// service holds after each: the callers tell a cancel from a choice only by this rule.
void TestFileDialogService::chosenAndCancelledNames_data()
{
    QTest::addColumn<bool>("setsName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("answers"); // "" = cancel
    QTest::addColumn<QStringList>("heldAfterEach");

    const QString earlier = QStringLiteral("/earlier/choice.txt");
    const QString longPath = QStringLiteral("/home/u/") + QString(300, u'п') + QStringLiteral("/") +
        QString(240, u'x') + QStringLiteral(".txt");

    QTest::newRow("cancel keeps the earlier choice")
        << false << QString() << QStringList {""} << QStringList {earlier};
    QTest::newRow("name set to empty, then cancel")
        << true << QString() << QStringList {""} << QStringList {""};
    QTest::newRow("a name set, then cancel keeps it")
        << true << "/x/y.lst" << QStringList {""} << QStringList {"/x/y.lst"};
    QTest::newRow("choice, cancel, choice")
        << true << QString() << QStringList {"/a/1.txt", "", "/b/2.txt"}
        << QStringList {"/a/1.txt", "/a/1.txt", "/b/2.txt"};
    QTest::newRow("a name without an extension stays so")
        << true << QString() << QStringList {"/a/names"} << QStringList {"/a/names"};
    QTest::newRow("a long path comes back whole")
        << false << QString() << QStringList {longPath} << QStringList {longPath};
}

void TestFileDialogService::chosenAndCancelledNames()
{
    QFETCH(bool, setsName);
    QFETCH(QString, name);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, heldAfterEach);

    ScriptedDialogs dialogs;
    FileDialogService service(dialogs, QStringLiteral("/opt/klovix"));
    // The first open has an empty queue and so is cancelled; it shows that a fresh service holds
    // an empty name, and the answered open that follows gives every row the same earlier choice.
    QCOMPARE(service.getFileName(), QString());
    service.showOpen(); // a fresh service cancelled holds no name
    QCOMPARE(service.getFileName(), QString());
    dialogs.answers.append(QStringLiteral("/earlier/choice.txt"));
    service.showOpen();

    if (setsName)
        service.setFileName(name);
    for (int i = 0; i < answers.size(); ++i) {
        const QString before = service.getFileName();
        if (answers.at(i).isEmpty())
            dialogs.answers.append(std::nullopt);
        else
            dialogs.answers.append(answers.at(i));
        // Even steps open and odd steps save, so both paths must keep the same rule.
        i % 2 ? service.showSave() : service.showOpen();
        // Each dialog starts with the name held before it.
        QCOMPARE(dialogs.requests.constLast().fileName, before);
        // A cancel keeps whatever was held before, whether an earlier choice, a name set directly,
        // or an empty name; a choice replaces it with the chosen path, which is returned unchanged
        // however long and with or without an extension.
        QCOMPARE(service.getFileName(), heldAfterEach.at(i));
    }
}

// The list buttons set their name, filter and folder; the source button sets only the filter and
// so opens with what the list dialog left behind.
void TestFileDialogService::stateOutlivesCallers()
{
    ScriptedDialogs dialogs;
    FileDialogService service(dialogs, QStringLiteral("/opt/klovix"));

    // The first caller sets all three values, as the list buttons do.
    service.setInitDir(QStringLiteral("/opt/klovix/bin"));
    service.setFileName(QString());
    service.setFilter(kListFilter);
    dialogs.answers.append(QStringLiteral("/home/u/names"));
    service.showSave();
    QCOMPARE(service.getFileName(), QStringLiteral("/home/u/names"));

    // Only the filter changes here, so the name chosen in the save dialog and the folder set above
    // must carry into the next request.
    service.setFilter(sourceFileFilter());
    dialogs.answers.append(std::nullopt);
    service.showOpen();
    const FileDialogBackend::Request &request = dialogs.requests.constLast();
    QCOMPARE(request.fileName, QStringLiteral("/home/u/names"));
    QCOMPARE(request.initialFolder, QStringLiteral("/opt/klovix/bin"));
    // Seven filters show that the new filter replaced the list filter instead of being added to
    // it.
    QCOMPARE(request.nameFilters.size(), 7);
    QCOMPARE(service.getFileName(), QStringLiteral("/home/u/names"));
}

// The backend is scripted, so no widgets are shown and a core application is enough.
QTEST_GUILESS_MAIN(TestFileDialogService)
#include "tst_filedialogservice.moc"
