// A source or folder whose name the program cannot read (not UTF-8) is refused, and no
// look-alike of it is touched.
#include "tests/support/Form1Harness.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The messages that refuse a path whose name the program cannot read; %1 is the path, set
// apart from the text around it.
const QString kSourceRefused = QStringLiteral(
    "Этот файл не выбран: в его имени или в имени его папки есть знаки, которые программа не "
    "может прочитать:\n\u2068%1\u2069\n\n"
    "Так бывает, когда имя записано не в UTF-8, например в архиве, сделанном в Windows; на месте "
    "таких знаков видно «\uFFFD». Программа не станет копировать вместо этого файла другой с "
    "похожим именем.\n\n"
    "Переименуйте файл или папку (например, в файловом менеджере) так, чтобы в имени были только "
    "обычные буквы и цифры, и выберите файл снова.");
const QString kFolderRefused = QStringLiteral(
    "Эта папка не выбрана: в её имени или в имени папки над ней есть знаки, которые программа не "
    "может прочитать:\n\u2068%1\u2069\n\n"
    "Так бывает, когда имя записано не в UTF-8, например в архиве, сделанном в Windows; на месте "
    "таких знаков видно «\uFFFD». Программа не станет писать копии в другую папку с похожим "
    "именем.\n\n"
    "Переименуйте папку (например, в файловом менеджере) так, чтобы в имени были только обычные "
    "буквы и цифры, и выберите её снова.");

// Makes a file, or a folder when the name ends in "/", named by exactly these bytes below the
// folder; a name that is not UTF-8 cannot be made through Qt.
bool makeByBytes(const QString &folder, const QByteArray &relative)
{
    QByteArray path = QFile::encodeName(folder) + '/' + relative;
    if (path.endsWith('/')) {
        path.chop(1);
        return ::mkdir(path.constData(), 0755) == 0;
    }
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

QStringList describe(const WindowState &state)
{
    const SourceParts &source = state.source;
    return {state.savedStart,       state.savedCount,      state.savedExtension,
            state.savedNameList,    state.savedPrefix,     state.savedSuffix,
            source.sourcePath,      source.sourceFolder,   source.sourceBaseName,
            source.sourceExtension, source.sourceFileName, state.outputFolder};
}

// Every control that the user works with: enabled, locked, ticked, and its text.
QStringList describeControls(const QWidget &window)
{
    QStringList described;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        QString line = widget->objectName() + (widget->isEnabled() ? " on" : " off");
        if (const auto *box = qobject_cast<const QLineEdit *>(widget))
            line += (box->isReadOnly() ? " locked " : " open ") + box->text();
        else if (const auto *list = qobject_cast<const QPlainTextEdit *>(widget))
            line += (list->isReadOnly() ? " locked " : " open ") + list->toPlainText();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            line += button->isChecked() ? " ticked" : "";
        else
            continue;
        described.append(line);
    }
    return described;
}

} // namespace

class TestForm1UnreadableNames : public QObject, public Form1Harness
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void unreadableNamesRefused_data();
    void unreadableNamesRefused();
};

void TestForm1UnreadableNames::unreadableNamesRefused_data()
{
    QTest::addColumn<bool>("folderButton"); // chosen with Command3, else with Command6
    QTest::addColumn<bool>("chosenBefore"); // a good source was chosen first
    QTest::addColumn<QList<QByteArray>>("made"); // made below the root by their bytes first
    QTest::addColumn<QString>("chosen"); // below the root, as the dialog gives it

    const QString bad = QString(QChar::ReplacementCharacter);
    // "При.txt" in Windows-1251, as Qt decodes it, and the look-alike file that the decoded name
    // names: one whose name really holds U+FFFD three times.
    const QList<QByteArray> windowsFile = {"src/\xcf\xf0\xe8.txt",
                                           "src/\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.txt"};
    QTest::newRow("source, look-alike, at start")
        << false << false << windowsFile << "src/" + bad + bad + bad + ".txt";
    QTest::newRow("source, look-alike, after a source")
        << false << true << windowsFile << "src/" + bad + bad + bad + ".txt";
    QTest::newRow("source in a look-alike folder")
        << false << true
        << QList<QByteArray> {"\xcf\xe0/", "\xcf\xe0/a.txt", "\xef\xbf\xbd\xef\xbf\xbd/",
                              "\xef\xbf\xbd\xef\xbf\xbd/a.txt"}
        << bad + bad + "/a.txt";
    QTest::newRow("source with an unpaired surrogate")
        << false << true << QList<QByteArray> {"src/a\xef\xbf\xbd.txt"}
        << QStringLiteral("src/a") + QChar(0xd800) + ".txt";
    QTest::newRow("folder, look-alike")
        << true << true << QList<QByteArray> {"out\xcf\xe0/", "out\xef\xbf\xbd\xef\xbf\xbd/"}
        << "out" + bad + bad;
    QTest::newRow("folder inside a look-alike")
        << true << true
        << QList<QByteArray> {"\xcf\xe0/", "\xcf\xe0/out/", "\xef\xbf\xbd\xef\xbf\xbd/",
                              "\xef\xbf\xbd\xef\xbf\xbd/out/"}
        << bad + bad + "/out";
}

void TestForm1UnreadableNames::unreadableNamesRefused()
{
    QFETCH(bool, folderButton);
    QFETCH(bool, chosenBefore);
    QFETCH(QList<QByteArray>, made);
    QFETCH(QString, chosen);

    if (chosenBefore)
        chooseSource(makeSource(QStringLiteral("src/ds.htm"), "the chosen source"));
    for (const QByteArray &entry : made)
        QVERIFY2(makeByBytes(m_h->root.path(), entry), entry.constData());
    const QList<QByteArray> filesBefore = entriesByBytes(m_h->root.path());
    const QStringList stateBefore = describe(m_h->window.state());
    const QStringList controlsBefore = describeControls(m_h->window);

    const QString path = m_h->root.filePath(chosen);
    if (folderButton) {
        m_h->folderBrowser.answers.enqueue(path);
        QTest::mouseClick(m_outputFolderButton, Qt::LeftButton);
    } else {
        chooseSource(path);
    }

    QCOMPARE(m_h->messages.shown.size(), 1);
    QCOMPARE(m_h->messages.shown[0].title, QStringLiteral("Кловикс"));
    QCOMPARE(m_h->messages.shown[0].parent, &m_h->window);
    QCOMPARE(m_h->messages.shown[0].text,
             (folderButton ? kFolderRefused : kSourceRefused).arg(path));
    // Nothing chosen changes and nothing is written.
    QCOMPARE(describe(m_h->window.state()), stateBefore);
    QCOMPARE(describeControls(m_h->window), controlsBefore);
    QCOMPARE(entriesByBytes(m_h->root.path()), filesBefore);
    if (folderButton) {
        QVERIFY(m_prefixBox->hasFocus()); // as after a cancel
    } else {
        // Cancelled, the dialog service still holds the refused name: refused again.
        QTest::mouseClick(m_sourceButton, Qt::LeftButton);
        QCOMPARE(m_h->messages.shown.size(), 2);
        QCOMPARE(m_h->messages.shown[1].text, m_h->messages.shown[0].text);
        QCOMPARE(describe(m_h->window.state()), stateBefore);
        QCOMPARE(describeControls(m_h->window), controlsBefore);
    }
    if (!chosenBefore) {
        QVERIFY(!m_writeButton->isEnabled());
        return;
    }

    // The write button copies the source that is still chosen into the folder still shown;
    // every look-alike stays as it was.
    typeInto(m_countBox, QStringLiteral("2"));
    QTest::mouseClick(m_writeButton, Qt::LeftButton);
    QCOMPARE(m_h->messages.shown.last().text,
             kSuccess + QChar(0x2068) + sourceFolder() + u'/' + QChar(0x2069));
    QList<QByteArray> expected = filesBefore;
    expected << "src/ds1.htm"
             << "src/ds2.htm";
    std::sort(expected.begin(), expected.end());
    QCOMPARE(entriesByBytes(m_h->root.path()), expected);
    QCOMPARE(TestFiles::read(sourceFolder() + QStringLiteral("/ds2.htm")),
             QByteArray("the chosen source"));
}

QTEST_MAIN(TestForm1UnreadableNames)
#include "tst_form1_unreadablenames.moc"
