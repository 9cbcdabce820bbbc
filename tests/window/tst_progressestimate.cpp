// What the progress window says of a run, worked out without a window: the counts, the bytes and
// the speed, the time left before and after it is steadied, the waits for the device, the title.
#include "window/ProgressEstimate.h"

#include <QTest>

#include <cmath>

namespace {

constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kGiB = qint64(1) << 30;
constexpr qint64 kLookMs = 200; // as the window looks

// The rows write the no-break space between digit groups as "_".
QString spaced(QString text)
{
    return text.replace(u'_', QChar(0x00A0));
}

// A run of `planned` copies of `sourceBytes`, `bytes` of it written, `onDevice` of those on the
// device by its count (-1: it cannot tell).
RunProgress::State copying(qint64 planned, qint64 sourceBytes, qint64 bytes, qint64 onDevice = -1)
{
    RunProgress::State state;
    state.planned = planned;
    state.sourceBytes = sourceBytes;
    state.bytes = bytes;
    state.onDevice = onDevice;
    return state;
}

} // namespace

// A stretch of a made-up run, told a look at a time.
struct Stretch
{
    enum Kind { Copying, BatchWait, FinalWait };
    Kind kind = Copying;
    qint64 ms =
        0; // a multiple of kLookMs; a final wait at the end lasts until all is on the device
    double writing = 0; // MiB a second that the copies write, when copying
    double device = 0; // MiB a second that the device completes
    qint64 burstMs = 0; // the device's count moves once in this long; 0: at every look
    double swing = 0; // the paces go up and down by this share of themselves, look by look
};

// A made-up run: what it plans, and its stretches.
struct Script
{
    qint64 planned = 0;
    qint64 sourceBytes = 0;
    bool deviceTells = true;
    QList<Stretch> stretches;
};

Q_DECLARE_METATYPE(Script)

namespace {

Stretch copyingAt(qint64 ms, double writing, double device, double swing = 0)
{
    return {Stretch::Copying, ms, writing, device, 0, swing};
}

Stretch batchWait(qint64 ms, double device)
{
    return {Stretch::BatchWait, ms, 0, device, 0, 0};
}

Stretch finalWait(double device, qint64 ms = 0, qint64 burstMs = 0, double swing = 0)
{
    return {Stretch::FinalWait, ms, 0, device, burstMs, swing};
}

// A check inside a helper: a failure is told, and the helper gives up.
#define VERIFY_OR_RETURN(condition, name) \
    do { \
        if (!QTest::qVerify(static_cast<bool>(condition), #condition, qPrintable(name), __FILE__, \
                            __LINE__)) \
            return {}; \
    } while (false)

// What the estimate made of one look.
struct Look
{
    qint64 ms = 0;
    Stretch::Kind kind = Stretch::Copying;
    int stretch = 0;
    qint64 stretchMs = 0; // since its stretch began
    qint64 phaseMs = 0; // since the first look of its kind of stretch in a row (copying, a wait)
    qint64 copyingMs = 0; // the run's copying so far, the batch waits left out
    RunProgress::State state;
    double raw = -1;
    double shown = -1;
    double speed = -1;
    double trueLeft = 0; // seconds until everything is on the device
};

QString lookName(const Look &look)
{
    return QStringLiteral("at %1 ms: shown %2 s, raw %3 s, %4 left, speed %5 B/s")
        .arg(look.ms)
        .arg(look.shown)
        .arg(look.raw)
        .arg(look.trueLeft)
        .arg(look.speed);
}

// Plays a script to an estimate as the progress window does: a look at the run's start, then one
// every kLookMs. Checks what holds for every run: no time left in the first kTimeLeftAfterMs of
// the run or of the final wait; a shown time left rises by a quarter at most, kRisesApartMs apart;
// the texts of the speed and the time left change once a second at most, or as a wait begins or
// ends; the bar does not go back.
QList<Look> play(const Script &script)
{
    QList<Look> looks;
    ProgressEstimate estimate;
    estimate.add(0, RunProgress::State());
    const double total = double(script.planned) * double(script.sourceBytes);
    double bytes = 0;
    double onDevice = 0;
    double told = 0;
    qint64 ms = 0;
    qint64 waitedMs = 0;
    qint64 copyingMs = 0;
    qint64 phaseStartMs = 0;
    for (int index = 0; index < script.stretches.size(); ++index) {
        const Stretch &stretch = script.stretches.at(index);
        const bool toTheEnd =
            stretch.kind == Stretch::FinalWait && index + 1 == script.stretches.size();
        if (index == 0 || script.stretches.at(index - 1).kind != stretch.kind)
            phaseStartMs = ms + kLookMs;
        for (qint64 in = kLookMs; toTheEnd ? told < std::llround(bytes) : in <= stretch.ms;
             in += kLookMs) {
            if (in > 3600 * 1000) {
                qWarning("the device never takes it all");
                return {};
            }
            ms += kLookMs;
            const double swing = (in / kLookMs) % 2 ? 1 + stretch.swing : 1 - stretch.swing;
            if (stretch.kind == Stretch::Copying) {
                bytes = std::min(total, bytes + stretch.writing * swing * kMiB * kLookMs / 1000);
                copyingMs += kLookMs;
            }
            onDevice = std::min(bytes, onDevice + stretch.device * swing * kMiB * kLookMs / 1000);
            if (stretch.burstMs == 0 || in % stretch.burstMs == 0)
                told = double(std::llround(onDevice));
            RunProgress::State state =
                copying(script.planned, script.sourceBytes, std::llround(bytes), qint64(told));
            if (!script.deviceTells)
                state.onDevice = -1;
            state.waitingForDevice = stretch.kind != Stretch::Copying;
            state.writingOut = stretch.kind == Stretch::FinalWait;
            state.waitedMs = waitedMs;
            estimate.add(ms, state);

            Look look;
            look.ms = ms;
            look.kind = stretch.kind;
            look.stretch = index;
            look.stretchMs = in;
            look.phaseMs = ms - phaseStartMs;
            look.copyingMs = copyingMs;
            look.state = state;
            look.raw = estimate.rawSecondsLeft();
            look.shown = estimate.secondsLeft();
            look.speed = estimate.speed();
            looks.append(look);
        }
        if (stretch.kind == Stretch::BatchWait)
            waitedMs += stretch.ms;
    }
    if (looks.isEmpty())
        return looks;
    for (Look &look : looks)
        look.trueLeft = double(looks.last().ms - look.ms) / 1000;

    double lastShown = -1;
    qint64 lastRiseMs = 0;
    QString speedShown;
    QString leftShown;
    qint64 speedChangedMs = -kEstimateTextsEveryMs;
    qint64 leftChangedMs = -kEstimateTextsEveryMs;
    double bar = 0;
    for (int at = 0; at < looks.size(); ++at) {
        const Look &look = looks.at(at);
        const QString name = lookName(look);
        if (look.ms < kTimeLeftAfterMs ||
            (look.kind == Stretch::FinalWait && look.phaseMs < kTimeLeftAfterMs && look.raw != 0))
            VERIFY_OR_RETURN(look.shown < 0, name);
        if (look.shown >= 0 && lastShown >= 0 && look.shown > lastShown) {
            VERIFY_OR_RETURN(look.shown <= lastShown * kLargestRise + 1e-9, name);
            VERIFY_OR_RETURN(look.ms - lastRiseMs >= kRisesApartMs, name);
            lastRiseMs = look.ms;
        } else if (look.shown >= 0 && lastShown < 0) {
            lastRiseMs = look.ms;
        }
        lastShown = look.shown;

        const bool turned = at > 0 && looks.at(at - 1).kind != look.kind;
        if (speedText(look.speed) != speedShown) {
            VERIFY_OR_RETURN(turned || look.ms - speedChangedMs >= kEstimateTextsEveryMs, name);
            speedShown = speedText(look.speed);
            speedChangedMs = look.ms;
        }
        if (timeLeftText(look.shown) != leftShown) {
            VERIFY_OR_RETURN(turned || look.ms - leftChangedMs >= kEstimateTextsEveryMs, name);
            leftShown = timeLeftText(look.shown);
            leftChangedMs = look.ms;
        }
        VERIFY_OR_RETURN(doneFraction(look.state) >= bar, name);
        bar = doneFraction(look.state);
    }
    return looks;
}

// How far a figure may be from the truth: a share of it, and a little besides.
bool near(double value, double truth, double share, double besides = 0)
{
    return std::abs(value - truth) <= share * std::abs(truth) + besides;
}

} // namespace

class TestProgressEstimate : public QObject
{
    Q_OBJECT

private slots:
    void progressTexts_data();
    void progressTexts();
    void runProgressWaits();
    void doneWithTheDevice_data();
    void doneWithTheDevice();
    void sizes_data();
    void sizes();
    void title_data();
    void title();
    void writeOutTexts_data();
    void writeOutTexts();
    void timeLeft_data();
    void timeLeft();
    void timeLeftWithTheDevice_data();
    void timeLeftWithTheDevice();
    void waitForTheDevice_data();
    void waitForTheDevice();
    void startOfARun_data();
    void startOfARun();
    void risesHeldBack_data();
    void risesHeldBack();
    void batchWaits_data();
    void batchWaits();
    void calmTexts_data();
    void calmTexts();
    void steadying_data();
    void steadying();
    void intoTheWaitForTheDevice();
    void checkOfTheCopies_data();
    void checkOfTheCopies();
};

void TestProgressEstimate::progressTexts_data()
{
    QTest::addColumn<qint64>("planned");
    QTest::addColumn<qint64>("sourceBytes");
    QTest::addColumn<qint64>("made");
    QTest::addColumn<qint64>("replaced"); // of those made, copies that replaced an earlier one
    QTest::addColumn<qint64>("failed");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("count");
    QTest::addColumn<double>("done");

    QTest::newRow("start") << qint64(5) << qint64(100) << qint64(0) << qint64(0) << qint64(0)
                           << qint64(0) << "Записано 0 из 5" << 0.0;
    QTest::newRow("in the middle of a copy")
        << qint64(4) << qint64(1000) << qint64(1) << qint64(0) << qint64(0) << qint64(1500)
        << "Записано 1 из 4" << 0.375;
    QTest::newRow("failures counted apart")
        << qint64(99999) << qint64(10) << qint64(30000) << qint64(0) << qint64(12) << qint64(300120)
        << "Записано 30_000 из 99_999, не удалось 12" << 300120.0 / 999990;
    QTest::newRow("empty source: by copies")
        << qint64(8) << qint64(0) << qint64(3) << qint64(0) << qint64(1) << qint64(0)
        << "Записано 3 из 8, не удалось 1" << 0.5;
    QTest::newRow("nothing planned") << qint64(0) << qint64(10) << qint64(0) << qint64(0)
                                     << qint64(0) << qint64(0) << "Записано 0 из 0" << 0.0;
    QTest::newRow("huge source, no overflow")
        << qint64(99999) << (qint64(1) << 40) << qint64(99998) << qint64(0) << qint64(0)
        << qint64(99999) * (qint64(1) << 40) << "Записано 99_998 из 99_999" << 1.0;
    // "a, A, Копия, копия, b" on a stick: five copies, three files.
    QTest::newRow("names that fell together count as one file")
        << qint64(5) << qint64(10) << qint64(5) << qint64(2) << qint64(0) << qint64(50)
        << "Записано 3 из 5" << 1.0;
}

void TestProgressEstimate::progressTexts()
{
    QFETCH(qint64, planned);
    QFETCH(qint64, sourceBytes);
    QFETCH(qint64, made);
    QFETCH(qint64, replaced);
    QFETCH(qint64, failed);
    QFETCH(qint64, bytes);
    QFETCH(QString, count);
    QFETCH(double, done);

    RunProgress progress(0);
    progress.runStarted(planned, sourceBytes);
    for (qint64 i = 0; i < made + failed; ++i) {
        if (i < replaced)
            progress.earlierCopyReplaced();
        progress.copyFinished(i < made);
    }
    progress.bytesWritten(bytes);
    progress.copyStarted(QStringLiteral("a.txt"));
    const RunProgress::State state = progress.state();
    QCOMPARE(state.copyInHand, QStringLiteral("a.txt"));
    QVERIFY(!state.cancelRequested);
    QCOMPARE(countText(state), spaced(count));
    QCOMPARE(doneFraction(state), done);
}

// The waits for the device as the run tells them: a batch's, whose time is added up as it ends
// (no copying then), and the final one. "Отмена" stops the copies in a batch's wait, and the
// waiting in the final one.
void TestProgressEstimate::runProgressWaits()
{
    RunProgress progress(0);
    progress.runStarted(4, 100);
    progress.waitForDeviceStarted(false);
    RunProgress::State state = progress.state();
    QVERIFY(state.waitingForDevice);
    QVERIFY(!state.writingOut);
    QCOMPARE(state.waitedMs, 0);
    QTest::qSleep(30);
    progress.waitForDeviceEnded();
    state = progress.state();
    QVERIFY(!state.waitingForDevice);
    QVERIFY2(state.waitedMs >= 30, qPrintable(QString::number(state.waitedMs)));
    const qint64 waited = state.waitedMs;

    progress.waitForDeviceStarted(false);
    progress.requestCancel();
    QVERIFY(progress.cancelRequested());
    QVERIFY(!progress.stopWaitingRequested());
    QTest::qSleep(10);
    progress.waitForDeviceEnded();
    QVERIFY(progress.state().waitedMs >= waited + 10);

    progress.waitForDeviceStarted(true);
    state = progress.state();
    QVERIFY(state.waitingForDevice);
    QVERIFY(state.writingOut);
    progress.requestCancel();
    QVERIFY(progress.stopWaitingRequested());
}

// The bar: writing a byte and its reaching the device count half each; where the device cannot
// tell, the writing alone. The device's count is never taken for more than the bytes written.
void TestProgressEstimate::doneWithTheDevice_data()
{
    QTest::addColumn<qint64>("bytes"); // of 1,000 planned
    QTest::addColumn<qint64>("onDevice"); // -1: the device cannot tell
    QTest::addColumn<double>("done");

    QTest::newRow("the device keeps up") << qint64(500) << qint64(500) << 0.5;
    QTest::newRow("the device has half") << qint64(500) << qint64(250) << 0.375;
    QTest::newRow("nothing on the device yet") << qint64(500) << qint64(0) << 0.25;
    QTest::newRow("the device cannot tell: the writing alone") << qint64(500) << qint64(-1) << 0.5;
    QTest::newRow("the device counts another program's writes too")
        << qint64(500) << qint64(700) << 0.5;
    QTest::newRow("all on the device") << qint64(1000) << qint64(1000) << 1.0;
}

void TestProgressEstimate::doneWithTheDevice()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, onDevice);
    QFETCH(double, done);

    RunProgress progress(0);
    progress.runStarted(10, 100);
    progress.bytesWritten(bytes);
    if (onDevice >= 0)
        progress.bytesOnDevice(onDevice);
    const RunProgress::State state = progress.state();
    QCOMPARE(state.onDevice, onDevice < 0 ? -1 : std::min(onDevice, bytes));
    QCOMPARE(doneFraction(state), done);
}

// Bytes written of the total, in the total's unit; a size; a speed.
void TestProgressEstimate::sizes_data()
{
    QTest::addColumn<qint64>("done"); // -1: a speed of `total` bytes a second; -2: a size
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");

    QTest::newRow("gibibytes, a decimal comma")
        << qint64(2.1 * kGiB) << 20 * kGiB << "2,1 из 20,0 ГиБ";
    QTest::newRow("nothing yet") << qint64(0) << 10 * kGiB << "0,0 из 10,0 ГиБ";
    QTest::newRow("all written") << 20 * kGiB << 20 * kGiB << "20,0 из 20,0 ГиБ";
    QTest::newRow("a byte short: not the total yet")
        << 20 * kGiB - 1 << 20 * kGiB << "19,9 из 20,0 ГиБ";
    QTest::newRow("total rounded down: the part stays below it")
        << qint64(20.04 * kGiB) << qint64(20.04 * kGiB) + 1 << "19,9 из 20,0 ГиБ";
    QTest::newRow("hundreds: whole units") << 50 * kMiB << 480 * kMiB << "50 из 480 МиБ";
    QTest::newRow("the total's unit for both")
        << qint64(900 * 1024) << 3 * kMiB / 2 << "0,9 из 1,5 МиБ";
    QTest::newRow("bytes") << qint64(300) << qint64(500) << "300 из 500 байт";
    QTest::newRow("a total of 1000 MiB, in GiB") << 500 * kMiB << 1000 * kMiB << "0,5 из 1,0 ГиБ";
    QTest::newRow("a total of 1000 MiB, a byte short")
        << 1000 * kMiB - 1 << 1000 * kMiB << "0,9 из 1,0 ГиБ";
    QTest::newRow("a total of 999 MiB stays in MiB")
        << 998 * kMiB << 999 * kMiB << "998 из 999 МиБ";
    QTest::newRow("size: 999 bytes") << qint64(-2) << qint64(999) << "999 байт";
    QTest::newRow("size: 1000 bytes, in KiB") << qint64(-2) << qint64(1000) << "1,0 КиБ";
    QTest::newRow("size: rounds to 1000 MiB, in GiB")
        << qint64(-2) << qint64(999.6 * kMiB) << "1,0 ГиБ";
    QTest::newRow("size: just under what rounds to 1000")
        << qint64(-2) << qint64(999.4 * kMiB) << "999 МиБ";
    QTest::newRow("size: a tebibyte") << qint64(-2) << 1024 * kGiB << "1,0 ТиБ";
    QTest::newRow("speed") << qint64(-1) << 480 * kMiB << "480 МиБ/с";
    QTest::newRow("speed, a decimal comma") << qint64(-1) << 3 * kGiB / 2 << "1,5 ГиБ/с";
    QTest::newRow("speed, a stalled device") << qint64(-1) << qint64(0) << "0 байт/с";
    QTest::newRow("speed not known yet") << qint64(-1) << qint64(-1) << "";
    QTest::newRow("speed of 1004 MiB/s: in GiB") << qint64(-1) << 1004 * kMiB << "1,0 ГиБ/с";
    QTest::newRow("speed of 1000 KiB/s: in MiB")
        << qint64(-1) << 1000 * qint64(1024) << "1,0 МиБ/с";
    QTest::newRow("speed of 999 MiB/s") << qint64(-1) << 999 * kMiB << "999 МиБ/с";
    QTest::newRow("speed of 1000 bytes a second, in KiB")
        << qint64(-1) << qint64(1000) << "1,0 КиБ/с";
    QTest::newRow("speed of 1,5 GiB less a little, in GiB")
        << qint64(-1) << 1500 * kMiB << "1,5 ГиБ/с";
}

void TestProgressEstimate::sizes()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    if (done == -2)
        QCOMPARE(byteSizeText(total), text);
    else if (done == -1)
        QCOMPARE(speedText(double(total)), text);
    else
        QCOMPARE(bytesDoneText(done, total), text);
}

void TestProgressEstimate::title_data()
{
    QTest::addColumn<double>("done");
    QTest::addColumn<QString>("title");

    QTest::newRow("start") << 0.0 << "0 % — Кловикс";
    QTest::newRow("a third and more") << 0.37 << "37 % — Кловикс";
    QTest::newRow("almost: not rounded up") << 0.999 << "99 % — Кловикс";
    QTest::newRow("done") << 1.0 << "100 % — Кловикс";
}

void TestProgressEstimate::title()
{
    QFETCH(double, done);
    QFETCH(QString, title);
    QCOMPARE(progressTitle(done), title);
}

// What the window says of a wait for the device, a batch's or the final: what is left on it when
// the device tells.
void TestProgressEstimate::writeOutTexts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("onDevice"); // -1: the device cannot tell
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("failed"); // copies of 1 GiB that failed: nothing for the device

    QTest::newRow("the device cannot tell")
        << 10 * kGiB << qint64(-1) << "Сохранение на диск…" << qint64(0);
    QTest::newRow("bytes") << qint64(10) << qint64(7) << "Сохранение на диск… осталось 3 байт"
                           << qint64(0);
    QTest::newRow("mebibytes, a decimal comma")
        << 10 * kGiB << 10 * kGiB - 5 * kMiB - kMiB / 10 << "Сохранение на диск… осталось 5,1 МиБ"
        << qint64(0);
    QTest::newRow("large: whole units") << 10 * kGiB << 10 * kGiB - 480 * kMiB
                                        << "Сохранение на диск… осталось 480 МиБ" << qint64(0);
    QTest::newRow("1000 MiB: in GiB") << 10 * kGiB << 10 * kGiB - 1000 * kMiB
                                      << "Сохранение на диск… осталось 1,0 ГиБ" << qint64(0);
    QTest::newRow("nothing on the device yet")
        << 48 * kMiB << qint64(0) << "Сохранение на диск… осталось 48,0 МиБ" << qint64(0);
    QTest::newRow("all on the device")
        << 10 * kGiB << 10 * kGiB << "Сохранение на диск…" << qint64(0);
    // Two failed copies wrote nothing that the device is to keep.
    QTest::newRow("failed copies left out")
        << 10 * kGiB << 7 * kGiB << "Сохранение на диск… осталось 1,0 ГиБ" << qint64(2);
    QTest::newRow("failed copies: all on the device")
        << 10 * kGiB << 8 * kGiB << "Сохранение на диск…" << qint64(2);
}

void TestProgressEstimate::writeOutTexts()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, onDevice);
    QFETCH(QString, text);
    QFETCH(qint64, failed);

    for (const bool final : {false, true}) {
        RunProgress::State state = copying(10, kGiB, bytes, onDevice);
        state.failed = failed;
        state.waitingForDevice = true;
        state.writingOut = final;
        QCOMPARE(writeOutText(state), text);
    }
}

void TestProgressEstimate::timeLeft_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("no guess") << -1.0 << "";
    QTest::newRow("no guess for ages") << 1e8 << "";
    QTest::newRow("all done: the least step") << 0.0 << "Осталось около 5 с";
    QTest::newRow("a moment") << 2.0 << "Осталось около 5 с";
    QTest::newRow("seconds, in fives") << 12.0 << "Осталось около 10 с";
    QTest::newRow("seconds, to the nearest five") << 38.0 << "Осталось около 40 с";
    QTest::newRow("just under a minute") << 57.0 << "Осталось около 55 с";
    QTest::newRow("a minute") << 58.0 << "Осталось около 1 мин";
    QTest::newRow("under two minutes, in tens") << 71.0 << "Осталось около 1 мин 10 с";
    QTest::newRow("just under two minutes") << 114.0 << "Осталось около 1 мин 50 с";
    QTest::newRow("two minutes") << 116.0 << "Осталось около 2 мин";
    QTest::newRow("minutes, to the nearest") << 150.0 << "Осталось около 3 мин";
    QTest::newRow("hours") << 3600.0 << "Осталось около 1 ч";
    QTest::newRow("hours and minutes") << 5400.0 << "Осталось около 1 ч 30 мин";
}

void TestProgressEstimate::timeLeft()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(timeLeftText(seconds), text);
}

// While copying, the time left counts the waits for the device once the device is at work: then
// its pace decides when it is the slower.
void TestProgressEstimate::timeLeftWithTheDevice_data()
{
    QTest::addColumn<double>("device"); // MiB a second, while 100 MiB a second are written
    QTest::addColumn<bool>("deviceTells");
    QTest::addColumn<double>("seconds"); // after 10 s of a 2,000 MiB run
    QTest::addColumn<QString>("text");

    QTest::newRow("the device keeps up") << 100.0 << true << 10.0 << "Осталось около 10 с";
    QTest::newRow("the device at half the pace") << 50.0 << true << 30.0 << "Осталось около 30 с";
    QTest::newRow("the device idle but for the system's bits: the copies' pace")
        << 0.5 << true << 10.0 << "Осталось около 10 с";
    QTest::newRow("nothing on the device yet: the copies' pace")
        << 0.0 << true << 10.0 << "Осталось около 10 с";
    QTest::newRow("the device cannot tell: the copies' pace")
        << 50.0 << false << 10.0 << "Осталось около 10 с";
}

void TestProgressEstimate::timeLeftWithTheDevice()
{
    QFETCH(double, device);
    QFETCH(bool, deviceTells);
    QFETCH(double, seconds);
    QFETCH(QString, text);

    Script script;
    script.planned = 20;
    script.sourceBytes = 100 * kMiB;
    script.deviceTells = deviceTells;
    script.stretches = {copyingAt(10000, 100, device)};
    const QList<Look> looks = play(script);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!looks.isEmpty());
    QVERIFY2(near(looks.last().raw, seconds, 1e-9), qPrintable(lookName(looks.last())));
    QCOMPARE(timeLeftText(looks.last().shown), text);
    QCOMPARE(speedText(looks.last().speed), QStringLiteral("100 МиБ/с"));
}

// The final wait for the device: the device's speed, from its own count, and the time left at
// it; nothing made up where the device cannot tell.
void TestProgressEstimate::waitForTheDevice_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<double>("share"); // how far off the speed and the time left may be

    // 1,000 MiB, 800 MiB of them left at 50 MiB a second as the wait begins.
    const Script steady {10, 100 * kMiB, true, {copyingAt(4000, 250, 50), finalWait(50)}};
    QTest::newRow("a steady device") << steady << 0.03;
    QTest::newRow("a fast device")
        << Script {40, 100 * kMiB, true, {copyingAt(8000, 500, 100), finalWait(400)}} << 0.03;
    QTest::newRow("the device tells its writes once a second")
        << Script {10, 100 * kMiB, true, {copyingAt(4000, 250, 40), finalWait(40, 0, 1000)}}
        << 0.15;
    Script untold = steady;
    untold.deviceTells = false;
    QTest::newRow("the device cannot tell") << untold << 0.0;
}

void TestProgressEstimate::waitForTheDevice()
{
    QFETCH(Script, script);
    QFETCH(double, share);

    const QList<Look> looks = play(script);
    if (QTest::currentTestFailed())
        return;
    int waiting = 0;
    for (const Look &look : looks) {
        if (look.kind != Stretch::FinalWait)
            continue;
        ++waiting;
        const QString name = lookName(look);
        const Stretch &stretch = script.stretches.at(look.stretch);
        if (!script.deviceTells) {
            QVERIFY2(look.speed < 0 && look.raw < 0 && look.shown < 0, qPrintable(name));
            continue;
        }
        // A second of the wait, and the calm texts' second.
        if (look.phaseMs >= kPaceLeastMs + kEstimateTextsEveryMs)
            QVERIFY2(near(look.speed, stretch.device * kMiB, share), qPrintable(name));
        if (look.phaseMs >= kTimeLeftAfterMs + kEstimateTextsEveryMs) {
            const double burst = double(stretch.burstMs) / 1000;
            QVERIFY2(near(look.raw, look.trueLeft, share, 0.2 + burst), qPrintable(name));
            QVERIFY2(near(look.shown, look.trueLeft, share, 1 + burst), qPrintable(name));
        }
    }
    QVERIFY(waiting * kLookMs >= 2 * kTimeLeftAfterMs);
}

// The start of a run: no time left before its pace has been seen for a few seconds, and then
// one near the truth, not minutes for a run of half a minute.
void TestProgressEstimate::startOfARun_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<double>("lowest"); // of the shown time left to the true one
    QTest::addColumn<double>("highest");
    QTest::addColumn<int>("rises"); // of the shown time left, at most

    QTest::newRow("steady copies, a device that keeps up")
        << Script {20, 100 * kMiB, true, {copyingAt(20000, 100, 100), finalWait(100)}} << 0.95
        << 1.1 << 0;
    // 1,900 MiB, the first second's into memory; then the device sets the pace: 39 s in all.
    QTest::newRow("the first second into memory, then the device's pace")
        << Script {19,
                   100 * kMiB,
                   true,
                   {copyingAt(1000, 1000, 0), copyingAt(18000, 50, 50), finalWait(50)}}
        << 0.75 << 1.6 << 1;
    QTest::newRow("the device cannot tell")
        << Script {20, 100 * kMiB, false, {copyingAt(20000, 100, 100), finalWait(100)}} << 0.95
        << 1.1 << 0;
}

void TestProgressEstimate::startOfARun()
{
    QFETCH(Script, script);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(int, rises);

    const QList<Look> looks = play(script);
    if (QTest::currentTestFailed())
        return;
    qint64 firstShownMs = -1;
    double lastShown = -1;
    int rose = 0;
    for (const Look &look : looks) {
        if (look.shown >= 0 && firstShownMs < 0)
            firstShownMs = look.ms;
        if (look.shown > lastShown && lastShown >= 0)
            ++rose;
        lastShown = look.shown;
        // The time shown may be a calm second old.
        if (look.kind == Stretch::Copying && look.shown >= 0)
            QVERIFY2(look.shown >= lowest * look.trueLeft &&
                         look.shown <= highest * look.trueLeft + 1,
                     qPrintable(lookName(look)));
    }
    QVERIFY2(firstShownMs >= kTimeLeftAfterMs &&
                 firstShownMs <= kTimeLeftAfterMs + kEstimateTextsEveryMs,
             qPrintable(QString::number(firstShownMs)));
    QVERIFY2(rose <= rises, qPrintable(QString::number(rose)));
}

// A shown time left that is too short goes up a quarter at a time, a few seconds apart (play()
// checks both): it catches up with a run that has slowed for good, and a moment's stall of the
// device moves it once at most.
void TestProgressEstimate::risesHeldBack_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("fewestRises");
    QTest::addColumn<int>("mostRises");
    QTest::addColumn<qint64>("caughtUpByMs"); // the shown time left is the estimate; -1: no check

    // 2,000 MiB: 600 at 200 MiB a second, then 1,400 at 20: from 7 s left to 70 s.
    QTest::newRow("the copies slow down for good")
        << Script {100,
                   20 * kMiB,
                   false,
                   {copyingAt(3000, 200, 1000), copyingAt(70000, 20, 1000), finalWait(1000)}}
        << 5 << 9 << qint64(45000);
    QTest::newRow("the device stalls for two seconds in the final wait")
        << Script {10,
                   100 * kMiB,
                   true,
                   {copyingAt(4000, 250, 50), finalWait(50, 4000), finalWait(0, 2000),
                    finalWait(50)}}
        << 0 << 1 << qint64(-1);
    QTest::newRow("the device slows down for good in the final wait")
        << Script {10,
                   100 * kMiB,
                   true,
                   {copyingAt(4000, 250, 50), finalWait(100, 4000), finalWait(10)}}
        << 3 << 9 << qint64(40000);
}

void TestProgressEstimate::risesHeldBack()
{
    QFETCH(Script, script);
    QFETCH(int, fewestRises);
    QFETCH(int, mostRises);
    QFETCH(qint64, caughtUpByMs);

    const QList<Look> looks = play(script);
    if (QTest::currentTestFailed())
        return;
    int rises = 0;
    bool rawRose = false;
    for (int at = 1; at < looks.size(); ++at) {
        const Look &look = looks.at(at);
        const Look &before = looks.at(at - 1);
        if (before.shown >= 0 && look.shown > before.shown)
            ++rises;
        if (look.shown >= 0 && look.raw > look.shown * kLargestRise)
            rawRose = true;
        if (caughtUpByMs >= 0 && look.ms >= caughtUpByMs)
            QVERIFY2(near(look.shown, look.raw, 0.05, 1), qPrintable(lookName(look)));
    }
    QVERIFY(rawRose); // else the row holds nothing back
    QVERIFY2(rises >= fewestRises && rises <= mostRises, qPrintable(QString::number(rises)));
}

// A run that replaces files: batches of copies, each followed by a wait for the device. The waits
// show the device's speed and are left out of the copies' pace; the time left goes on through
// them, neither lost nor thrown off as the copies go on.
void TestProgressEstimate::batchWaits_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<double>("copying"); // MiB a second
    QTest::addColumn<double>("lowest"); // of the shown time left to the true one; 0: no check
    QTest::addColumn<double>("highest");

    // Four batches of 256 MiB, copied at 213 MiB a second, onto a stick that takes 20.
    const double pace = 256.0 / 1.2;
    Script stick {4, 256 * kMiB, true, {}};
    for (int batch = 0; batch < 3; ++batch)
        stick.stretches << copyingAt(1200, pace, 0) << batchWait(12800, 20);
    stick.stretches << copyingAt(1200, pace, 0) << finalWait(20);
    QTest::newRow("a stick") << stick << pace << 0.75 << 1.5;

    // Waits shorter than the pace's few seconds.
    Script disk {8, 256 * kMiB, true, {}};
    for (int batch = 0; batch < 7; ++batch)
        disk.stretches << copyingAt(1200, pace, 0) << batchWait(600, 500);
    disk.stretches << copyingAt(1200, pace, 0) << finalWait(500);
    QTest::newRow("a fast disk") << disk << pace << 0.0 << 0.0;

    Script untold = stick;
    untold.deviceTells = false;
    QTest::newRow("the device cannot tell") << untold << pace << 0.0 << 0.0;
}

void TestProgressEstimate::batchWaits()
{
    QFETCH(Script, script);
    QFETCH(double, copying);
    QFETCH(double, lowest);
    QFETCH(double, highest);

    const QList<Look> looks = play(script);
    if (QTest::currentTestFailed())
        return;
    bool shown = false;
    int turns = 0;
    for (int at = 0; at < looks.size(); ++at) {
        const Look &look = looks.at(at);
        const QString name = lookName(look);
        const Stretch &stretch = script.stretches.at(look.stretch);
        if (look.kind == Stretch::Copying && look.copyingMs > kPaceLeastMs)
            QVERIFY2(near(look.speed, copying * kMiB, 0.03), qPrintable(name));
        if (look.kind == Stretch::BatchWait) {
            if (!script.deviceTells)
                QVERIFY2(look.speed < 0, qPrintable(name));
            else if (look.phaseMs >= kPaceLeastMs)
                QVERIFY2(near(look.speed, stretch.device * kMiB, 0.03), qPrintable(name));
        }
        if (at > 0 && looks.at(at - 1).kind != look.kind && look.kind != Stretch::FinalWait) {
            // Into a batch's wait or out of it: what was shown stays shown, and does not fall
            // to nothing (a fall to the truth is no fault).
            const Look &before = looks.at(at - 1);
            ++turns;
            if (before.shown >= 0)
                QVERIFY2(look.shown >= std::min(before.shown, look.trueLeft) / 2, qPrintable(name));
        }
        shown = shown || look.shown >= 0;
        if (shown && look.kind != Stretch::FinalWait)
            QVERIFY2(look.shown >= 0, qPrintable(name));
        if (lowest > 0 && look.shown >= 0)
            QVERIFY2(look.shown >= lowest * look.trueLeft &&
                         look.shown <= highest * look.trueLeft + 1,
                     qPrintable(name));
    }
    QVERIFY(shown);
    QCOMPARE(turns, script.stretches.size() - 2);
}

// Figures that move at every look: the texts of the speed and the time left change once a second
// (play() checks), yet they do change.
void TestProgressEstimate::calmTexts_data()
{
    QTest::addColumn<Script>("script");

    QTest::newRow("uneven copies")
        << Script {20, 100 * kMiB, true, {copyingAt(20000, 100, 100, 0.5), finalWait(100)}};
    QTest::newRow("an uneven device")
        << Script {10, 100 * kMiB, true, {copyingAt(4000, 250, 50), finalWait(50, 0, 0, 0.6)}};
}

void TestProgressEstimate::calmTexts()
{
    QFETCH(Script, script);

    const QList<Look> looks = play(script);
    if (QTest::currentTestFailed())
        return;
    int rawChanges = 0;
    int speedChanges = 0;
    for (int at = 1; at < looks.size(); ++at) {
        const Look &look = looks.at(at);
        const Look &before = looks.at(at - 1);
        if (speedText(look.speed) != speedText(before.speed))
            ++speedChanges;
        if (look.raw != before.raw)
            ++rawChanges;
    }
    QVERIFY2(rawChanges > looks.size() / 2, qPrintable(QString::number(rawChanges)));
    QVERIFY2(speedChanges > looks.size() / 10, qPrintable(QString::number(speedChanges)));
}

// A run's pace, a second at a time, seen as the window sees it (every 200 ms): the time left it
// shows goes down steadily through an uneven pace, and goes back up only when the run has
// clearly slowed down.
void TestProgressEstimate::steadying_data()
{
    QTest::addColumn<QList<int>>("pace"); // MiB written in each second
    QTest::addColumn<bool>("rawRises"); // the bare estimate goes back up at some look
    QTest::addColumn<bool>("shownRises");
    QTest::addColumn<QString>("text"); // at the end
    QTest::addColumn<QString>("speed");

    // 2,000 MiB planned; 1,500 MiB left at 100 MiB/s.
    QTest::newRow("steady pace") << QList<int> {100, 100, 100, 100, 100} << false << false
                                 << "Осталось около 15 с"
                                 << "100 МиБ/с";
    // 1,200 MiB left at 100 MiB/s on the whole.
    QTest::newRow("uneven pace") << QList<int> {150, 50, 150, 50, 150, 50, 150, 50} << true << false
                                 << "Осталось около 10 с"
                                 << "83,3 МиБ/с";
    // 1,220 MiB left at 20 MiB/s, a minute: the time shown follows a slowing run up, a quarter
    // at a time (from 7 s, once in these nine seconds).
    QTest::newRow("the run slows down for good")
        << QList<int> {200, 200, 200, 20, 20, 20, 20, 20, 20, 20, 20, 20} << true << true
        << "Осталось около 10 с"
        << "20,0 МиБ/с";
}

void TestProgressEstimate::steadying()
{
    QFETCH(QList<int>, pace);
    QFETCH(bool, rawRises);
    QFETCH(bool, shownRises);
    QFETCH(QString, text);
    QFETCH(QString, speed);

    ProgressEstimate estimate;
    estimate.add(0, RunProgress::State());
    qint64 bytes = 0;
    double lastRaw = -1;
    double lastShown = -1;
    bool rawRose = false;
    bool shownRose = false;
    for (int second = 0; second < pace.size(); ++second) {
        for (int look = 1; look <= 5; ++look) {
            const qint64 ms = second * 1000 + look * kLookMs;
            bytes += pace[second] * kMiB / 5;
            estimate.add(ms, copying(20, 100 * kMiB, bytes));
            if (lastRaw >= 0 && estimate.rawSecondsLeft() > lastRaw)
                rawRose = true;
            if (lastShown >= 0 && estimate.secondsLeft() > lastShown)
                shownRose = true;
            lastRaw = estimate.rawSecondsLeft();
            lastShown = estimate.secondsLeft();
            // Shown once a few seconds of the run are seen.
            QCOMPARE(lastShown >= 0, ms >= kTimeLeftAfterMs);
        }
    }
    QCOMPARE(rawRose, rawRises);
    QCOMPARE(shownRose, shownRises);
    QCOMPARE(timeLeftText(estimate.secondsLeft()), text);
    QCOMPARE(speedText(estimate.speed()), speed);
}

// The copies end, and the run waits for the device: the speed is the device's from the start of
// the wait; the time left shows again once the wait's own pace is seen.
void TestProgressEstimate::intoTheWaitForTheDevice()
{
    // 3,000 MiB planned, written at 300 MiB/s while the device takes 100 MiB/s.
    ProgressEstimate estimate;
    estimate.add(0, RunProgress::State());
    for (qint64 ms = kLookMs; ms <= 10000; ms += kLookMs)
        estimate.add(ms, copying(3, 1000 * kMiB, ms * 300 * kMiB / 1000, ms * 100 * kMiB / 1000));
    QCOMPARE(timeLeftText(estimate.secondsLeft()), QStringLiteral("Осталось около 20 с"));
    QCOMPARE(speedText(estimate.speed()), QStringLiteral("300 МиБ/с"));

    RunProgress::State waiting = copying(3, 1000 * kMiB, 3000 * kMiB, 1000 * kMiB);
    waiting.waitingForDevice = true;
    waiting.writingOut = true;
    for (qint64 ms = kLookMs; ms <= 5000; ms += kLookMs) {
        waiting.onDevice = (1000 + ms * 100 / 1000) * kMiB;
        estimate.add(10000 + ms, waiting);
        const QString at = QString::number(ms);
        QCOMPARE(speedText(estimate.speed()), QStringLiteral("100 МиБ/с"));
        QVERIFY2((estimate.secondsLeft() >= 0) == (ms >= kLookMs + kTimeLeftAfterMs),
                 qPrintable(at));
    }
    QCOMPARE(estimate.rawSecondsLeft(), 15.0);
    QCOMPARE(timeLeftText(estimate.secondsLeft()), QStringLiteral("Осталось около 15 с"));
}

// The check of the copies is a phase of its own: its bar, its texts, and its speed and time left
// from the bytes read back, not from the writing before it.
void TestProgressEstimate::checkOfTheCopies_data()
{
    QTest::addColumn<qint64>("readPerSecond"); // bytes read back a second
    QTest::addColumn<QList<bool>>("good"); // the copies read back, as written or not
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("inHand");

    QTest::newRow("as fast as it wrote, all good")
        << qint64(10) * kMiB << QList<bool> {true, true} << "Проверено 2 из 8"
        << "Проверка копий… 3 из 8";
    QTest::newRow("three times faster, one bad")
        << qint64(30) * kMiB << QList<bool> {true, false, true} << "Проверено 3 из 8, не совпало 1"
        << "Проверка копий… 4 из 8";
}

void TestProgressEstimate::checkOfTheCopies()
{
    QFETCH(qint64, readPerSecond);
    QFETCH(QList<bool>, good);
    QFETCH(QString, count);
    QFETCH(QString, inHand);

    // 8 copies of 100 MiB written at 10 MiB/s, on the device, then read back.
    const qint64 source = 100 * kMiB;
    RunProgress progress(8);
    progress.runStarted(8, source);
    ProgressEstimate estimate;
    qint64 ms = 0;
    for (; ms <= 80000; ms += 200) {
        const qint64 bytes = std::min(8 * source, ms * 10 * kMiB / 1000);
        progress.bytesWritten(bytes - progress.state().bytes);
        estimate.add(ms, progress.state());
    }
    progress.waitForDeviceStarted(true);
    progress.checkStarted(8, 8 * source);
    const qint64 checkStart = ms;
    for (const bool copy : good)
        progress.copyChecked(copy);
    qint64 read = 0;
    for (; ms <= checkStart + 10000; ms += 200) {
        const qint64 now = (ms - checkStart) * readPerSecond / 1000;
        progress.bytesChecked(now - read);
        read = now;
        estimate.add(ms, progress.state());
    }
    const RunProgress::State state = progress.state();
    QVERIFY(state.checking);
    QCOMPARE(checkCountText(state), count);
    QCOMPARE(checkText(state), inHand);
    QCOMPARE(doneFraction(state), double(read) / double(8 * source));
    // The reading's own pace, and its rest at that pace.
    QVERIFY2(qAbs(estimate.speed() - double(readPerSecond)) < 0.02 * double(readPerSecond),
             qPrintable(QString::number(estimate.speed())));
    const double left = double(8 * source - read) / double(readPerSecond);
    QVERIFY2(qAbs(estimate.secondsLeft() - left) < 0.05 * left,
             qPrintable(QString::number(estimate.secondsLeft())));
    // "Отмена" in the check stops it as the final wait's stop does.
    progress.requestCancel();
    QVERIFY(progress.stopWaitingRequested());
}

QTEST_MAIN(TestProgressEstimate)
#include "tst_progressestimate.moc"
