// A message that names a path: wrapped to the box's width, the path breaks only after a "/",
// never inside a folder's name, and not at all where it fits on its line.
#include "platform/QtMessageBoxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTextLayout>

namespace {

// Where the lines of `text`, wrapped at word boundaries to `width` pixels, begin.
QList<int> lineStarts(const QString &text, int width)
{
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

QString withoutJoiners(QString text)
{
    return text.remove(QChar(0x2060)).remove(QChar(0x200B)).replace(QChar(QChar::Nbsp), u' ');
}

} // namespace

class TestMessageBreaks : public QObject
{
    Q_OBJECT

private slots:
    void pathBreaksOnlyAfterSeparators_data();
    void pathBreaksOnlyAfterSeparators();
};

void TestMessageBreaks::pathBreaksOnlyAfterSeparators_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("spaces") << QStringLiteral(
        "/home/anna/Мои документы/сайт школы 2024/все страницы");
    QTest::newRow("hyphens and dots")
        << QStringLiteral("/media/anna/USB-STICK/web-site.old/page-copies-2024-05");
    QTest::newRow("a character of two units")
        << QStringLiteral("/home/anna/папка 😀 с картинками/и ещё одна папка");
    QTest::newRow("digits after the separators") << QStringLiteral("/srv/2024/05/17 утро/12-30");
}

// Wrapped to every width from a narrow box to a wide one: inside the path a line begins only
// right after a "/"; the plain text, at some of those widths, breaks inside a name.
void TestMessageBreaks::pathBreaksOnlyAfterSeparators()
{
    QFETCH(QString, path);

    const QString text =
        QStringLiteral("Ожидание записи на диск прервано. Создано 3 из 5 копий в ") + path +
        QStringLiteral(", но они, возможно, ещё не сохранены на диске.");
    const QString shown = breakingOnlyAtSeparators(text, {path});
    QCOMPARE(withoutJoiners(shown), text);
    const qsizetype plainPath = text.indexOf(path);
    const qsizetype pathStart = shown.indexOf(QChar(0x200B)) - 1; // after its first "/"
    const qsizetype pathEnd = shown.lastIndexOf(QChar(0x2060)) + 2;
    QVERIFY(pathStart == plainPath);

    const int charWidth = QFontMetrics(QApplication::font()).averageCharWidth();
    bool plainBrokeInName = false;
    for (int chars = 16; chars <= 80; ++chars) {
        const int width = chars * charWidth;
        for (const int start : lineStarts(text, width)) {
            if (start > plainPath && start < plainPath + path.size() && text.at(start - 1) != u'/')
                plainBrokeInName = true;
        }
        for (const int start : lineStarts(shown, width)) {
            if (start <= pathStart || start >= pathEnd)
                continue;
            QVERIFY2(shown.at(start - 1) == QChar(0x200B) && shown.at(start - 2) == u'/',
                     qPrintable(QStringLiteral("%1 characters wide: ").arg(chars) +
                                withoutJoiners(shown.left(start)) + u'|'));
        }
    }
    QVERIFY(plainBrokeInName);

    // A box wide enough for the whole text: one line.
    QCOMPARE(lineStarts(shown, 400 * charWidth), QList<int> {0});
}

QTEST_MAIN(TestMessageBreaks)
#include "tst_messagebreaks.moc"
