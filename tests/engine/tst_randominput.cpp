/*
 * Feeds seeded pseudo-random name-list bytes, size limits and number texts to the InputProperties
 * checks. Each check returns an empty string when the input keeps every rule it tests, and
 * otherwise says which rule broke. Random wraps a 64-bit Mersenne Twister, and each generator
 * draws from the one engine in a fixed order. So every input depends on all draws before it, and
 * adding or moving a draw changes every later input of that seed. List bytes come in three shapes:
 * raw bytes, UTF-16 behind a mark that may be missing or cut short, and UTF-8 or Windows-1251
 * lines with mixed breaks.
 */
#include "tests/engine/InputProperties.h"

#include <QTemporaryDir>
#include <QTest>

#include <random>

// Many thousands of generated list files and box texts, from fixed seeds so that every run checks
// the same inputs and a failure names its random seed and the input that broke the rule.
namespace {

// below needs a non-zero bound, since it takes the engine's output modulo that bound.
class Random
{
public:
    explicit Random(quint64 seed) : m_engine(seed) { }
    quint64 below(quint64 bound) { return m_engine() % bound; }
    // True with a chance of chance in 100: percent(5) holds when below(100) gives 0 to 4.
    bool percent(int chance) { return below(100) < quint64(chance); }
    // Callers name T because string literals of different lengths have different array types and
    // could not be deduced as one.
    template<typename T>
    T pick(std::initializer_list<T> choices)
    {
        return choices.begin()[below(choices.size())];
    }

private:
    std::mt19937_64 m_engine;
};

QByteArray listLineBytes(Random &random, bool windows1251)
{
    QByteArray line;
    // One line in twenty may take up to 39 pieces and the rest up to 7, so most lines are short
    // and a few reach the small line bounds.
    const quint64 pieces = random.percent(5) ? random.below(40) : random.below(8);
    for (quint64 i = 0; i < pieces; ++i) {
        switch (random.below(10)) {
        case 0:
            // Complete multi-byte UTF-8 sequences, one of them the byte-order mark, which so also
            // turns up inside lines.
            line += random.pick<const char *>(
                {"\xD1\x84", "\xD1\x91", "\xE2\x84\x96", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF"});
            break;
        case 1:
            // Windows-1251 lines get a byte from 0xC0 to 0xFF; the others get a single high byte,
            // which does not form UTF-8 on its own.
            line += windows1251 ? char(0xC0 + random.below(64))
                                : random.pick<char>({'\x80', '\xC0', '\xED', '\xFE', '\xFF'});
            break;
        case 2:
            // One such piece in twenty is a NUL, which the reader refuses.
            line += random.percent(5) ? '\0' : char(random.pick<char>({'\x98', '\xB9', '\xA8'}));
            break;
        case 3:
            line += random.pick<char>({'.', ' ', '/', '\t'});
            break;
        default:
            // Six draws in ten give a letter, so most pieces are plain ASCII.
            line += char('a' + random.below(26));
        }
    }
    return line;
}

QByteArray lineBreakBytes(Random &random)
{
    // CR LF appears twice, so it comes up two times in five; LF CR is also among the choices.
    return random.pick<const char *>({"\r\n", "\r\n", "\r", "\n", "\n\r"});
}

QString utf16Line(Random &random)
{
    QString line;
    // Up to 9 additions, and an emoji adds two code units.
    const quint64 units = random.below(10);
    for (quint64 i = 0; i < units; ++i) {
        switch (random.below(8)) {
        case 0:
            line += QString::fromUtf8("😀");
            break;
        case 1:
            // Three times in ten a NUL, otherwise a unit from 0xD800 to 0xDFFF, placed wherever
            // the draw puts it and so often unpaired.
            line += random.percent(30) ? QChar(0) : QChar(char16_t(0xD800 + random.below(0x800)));
            break;
        case 2:
            line += QChar(char16_t(0x0410 + random.below(64)));
            break;
        case 3:
            // Any 16-bit value, surrogates and NUL included.
            line += QChar(char16_t(random.below(0x10000)));
            break;
        default:
            line += QChar(char16_t('a' + random.below(26)));
        }
    }
    return line;
}

QByteArray randomListBytes(Random &random)
{
    QByteArray bytes;
    // One list in ten may have up to 59 lines, the rest up to 7.
    const quint64 lines = random.percent(10) ? random.below(60) : random.below(8);
    // One list in five is raw bytes, two in five UTF-16, and two in five 8-bit lines.
    switch (random.below(5)) {
    case 0: // random bytes, most of them the ones that matter
        for (quint64 i = random.below(80); i > 0; --i)
            bytes += random.percent(60)
                ? random.pick<char>({'\0', '\r', '\n', '\xEF', '\xBB', '\xBF', '\xFF', '\xFE', 'a'})
                : char(random.below(256));
        return bytes;
    case 1:
    case 2: { // UTF-16 with its mark, sometimes damaged
        const bool little = random.percent(50);
        QString text;
        for (quint64 i = 0; i < lines; ++i)
            text += utf16Line(random) + QString::fromLatin1(lineBreakBytes(random));
        if (random.percent(50))
            text += utf16Line(random);
        // Each code unit, line breaks included, becomes two bytes in the chosen order.
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8);
            const char low = char(c.unicode() & 0xff);
            bytes += little ? low : high;
            bytes += little ? high : low;
        }
        // One list in ten lacks the mark, so it is not read as UTF-16.
        if (!random.percent(10))
            bytes.prepend(little ? "\xFF\xFE" : "\xFE\xFF");
        // One in twenty gets an extra byte, which makes the count odd.
        if (random.percent(5))
            bytes += 'x';
        return bytes;
    }
    default: { // UTF-8 or Windows-1251 lines
        const bool windows1251 = random.percent(40);
        // One list in five gets a UTF-8 mark, Windows-1251 lists included.
        if (random.percent(20))
            bytes += "\xEF\xBB\xBF";
        for (quint64 i = 0; i < lines; ++i)
            bytes += listLineBytes(random, windows1251) + lineBreakBytes(random);
        if (random.percent(50))
            bytes += listLineBytes(random, windows1251);
        return bytes;
    }
    }
}

// Limits small enough that the generated lists run into each of them often.
NameListLimits randomLimits(Random &random)
{
    // Three times in ten the default limits; otherwise bounds of 0 to 399 bytes, 0 to 11 lines and
    // 0 to 23 bytes a line, each of which may be zero.
    if (random.percent(30))
        return {};
    NameListLimits limits;
    limits.fileBytes = qint64(random.below(400));
    limits.lines = qsizetype(random.below(12));
    limits.lineBytes = qsizetype(random.below(24));
    return limits;
}

QString digits(Random &random, quint64 count)
{
    QString text;
    for (quint64 i = 0; i < count; ++i)
        text += QChar(char16_t('0' + random.below(10)));
    return text;
}

quint64 digitCount(Random &random)
{
    switch (random.below(10)) {
    case 0:
        return 300 + random.below(200); // beyond what a double holds
    case 1:
    case 2:
        return 9 + random.below(3); // about the 32-bit edge
    default:
        // Zero to three digits, so a part may be empty.
        return random.below(4);
    }
}

QString randomNumberText(Random &random)
{
    QString text;
    // One text in ten is a jumble of up to 11 characters: digits, signs, blanks, NUL, a lone
    // surrogate and non-ASCII digits.
    if (random.percent(10)) {
        for (quint64 i = random.below(12); i > 0; --i)
            text += random.pick<QChar>({u'1', u'.', u'e', u'-', u'+', u' ', u'\t', QChar(0),
                                        QChar(0x0661), QChar(0xFF11), QChar(0xD800), u'x'});
        return text;
    }
    if (random.percent(15)) { // about the edges of the 32-bit range, and halves
        // A prefix, at most one more digit and a tail: "214748364" + "7" + ".5" gives
        // 2147483647.5.
        text = random.pick<QString>({"214748364", "-214748364", "2147483", "0", "-0", "1", "-2"});
        text += digits(random, random.below(2));
        text += random.pick<QString>({"", ".5", ".4999999", ".5000001", ".50", "e0", "e1"});
        return text;
    }
    // Up to two leading blanks, then an optional sign, doubled signs included.
    for (quint64 i = random.below(3); i > 0; --i)
        text += random.pick<QChar>({u' ', u'\t'});
    text += random.pick<QString>({"", "", "+", "-", "--", "+-"});
    text += digits(random, digitCount(random));
    if (random.percent(40))
        text += "." + digits(random, digitCount(random));
    if (random.percent(30)) {
        text += random.pick<QString>({"e", "E"}) + random.pick<QString>({"", "+", "-"});
        if (random.percent(10))
            text += QString(20, u'0'); // a long exponent that is small all the same
        // One exponent in five has 10 to 29 digits, the rest up to 3.
        text += digits(random, random.percent(20) ? 10 + random.below(20) : random.below(4));
    }
    // Three texts in ten end in a stray character or a second number.
    if (random.percent(30))
        text += random.pick<QString>({"x", ".", "e", "5", " 7", "\u0661", "\uFF11"});
    return text;
}

QString hexOf(const QByteArray &bytes)
{
    // Only the first 200 bytes, as space-separated hex, so a failure message stays readable.
    return QString::fromLatin1(bytes.left(200).toHex(' '));
}

} // namespace

class TestRandomInput : public QObject
{
    Q_OBJECT

private slots:
    void nameListBytes_data();
    void nameListBytes();
    void nameListFiles();
    void numberTexts_data();
    void numberTexts();
};

void TestRandomInput::nameListBytes_data()
{
    QTest::addColumn<quint64>("seed");
    // Four seeds of 2500 inputs each make 10,000 lists.
    for (const quint64 seed : {1u, 2u, 3u, 4u})
        QTest::addRow("seed %llu", seed) << seed;
}

void TestRandomInput::nameListBytes()
{
    QFETCH(quint64, seed);
    Random random(seed);
    for (int i = 0; i < 2500; ++i) {
        const QByteArray bytes = randomListBytes(random);
        const NameListLimits limits = randomLimits(random);
        // The limits are printed along with the bytes, since whether a case fails depends on both.
        const QString problem = InputProperties::nameListProblem(bytes, limits);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(QStringLiteral("input %1 (%2; limits %3/%4/%5): %6")
                                .arg(i)
                                .arg(hexOf(bytes))
                                .arg(limits.fileBytes)
                                .arg(limits.lines)
                                .arg(limits.lineBytes)
                                .arg(problem)));
    }
}

void TestRandomInput::nameListFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A seed of its own and fewer inputs, since each goes through a file; every input gets the
    // same path, in.lst.
    Random random(99);
    for (int i = 0; i < 300; ++i) {
        const QByteArray bytes = randomListBytes(random);
        const NameListLimits limits = randomLimits(random);
        const QString problem =
            InputProperties::nameListFileProblem(dir.filePath("in.lst"), bytes, limits);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(QStringLiteral("input %1 (%2): %3").arg(i).arg(hexOf(bytes), problem)));
    }
}

void TestRandomInput::numberTexts_data()
{
    QTest::addColumn<quint64>("seed");
    for (const quint64 seed : {11u, 12u, 13u, 14u})
        QTest::addRow("seed %llu", seed) << seed;
}

void TestRandomInput::numberTexts()
{
    QFETCH(quint64, seed);
    Random random(seed);
    for (int i = 0; i < 2500; ++i) {
        const QString text = randomNumberText(random);
        // An empty answer means the text kept every rule the check tests.
        const QString problem = InputProperties::numberTextProblem(text);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("input %1: %2").arg(i).arg(problem)));
    }
}

// Runs without an application object.
QTEST_APPLESS_MAIN(TestRandomInput)
#include "tst_randominput.moc"
