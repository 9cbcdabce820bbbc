// What the progress window says of a run, worked out without a window: the counts, the bytes and
// the speed, the time left before and after it is steadied, the wait for the device, the title.
#include "window/ProgressEstimate.h"

#include <QTest>

namespace {

constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kGiB = qint64(1) << 30;

// The rows write the no-break space between digit groups as "_".
QString spaced(QString text)
{
    return text.replace(u'_', QChar(0x00A0));
}

// A run of `planned` copies of `sourceBytes`, `bytes` of it written, `unwritten` of those still in
// memory.
RunProgress::State copying(qint64 planned, qint64 sourceBytes, qint64 bytes, qint64 unwritten = 0)
{
    RunProgress::State state;
    state.planned = planned;
    state.sourceBytes = sourceBytes;
    state.bytes = bytes;
    state.unwritten = unwritten;
    return state;
}

} // namespace

class TestProgressEstimate : public QObject
{
    Q_OBJECT

private slots:
    void progressTexts_data();
    void progressTexts();
    void sizes_data();
    void sizes();
    void title_data();
    void title();
    void writeOutTexts_data();
    void writeOutTexts();
    void timeLeftWithTheDevice_data();
    void timeLeftWithTheDevice();
    void timeLeft_data();
    void timeLeft();
    void steadying_data();
    void steadying();
    void intoTheWaitForTheDevice();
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

// Bytes written of the total, in the total's unit, and a speed.
void TestProgressEstimate::sizes_data()
{
    QTest::addColumn<qint64>("done"); // -1: a speed of `total` bytes a second instead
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
    QTest::newRow("speed") << qint64(-1) << 480 * kMiB << "480 МиБ/с";
    QTest::newRow("speed, a decimal comma") << qint64(-1) << 3 * kGiB / 2 << "1,5 ГиБ/с";
    QTest::newRow("speed, a stalled device") << qint64(-1) << qint64(0) << "0 байт/с";
    QTest::newRow("speed not known yet") << qint64(-1) << qint64(-1) << "";
}

void TestProgressEstimate::sizes()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QCOMPARE(done < 0 ? speedText(double(total)) : bytesDoneText(done, total), text);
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

// What the window says of the wait for the device, and when it dares a guess of the time.
void TestProgressEstimate::writeOutTexts_data()
{
    QTest::addColumn<qint64>("atStart"); // unwritten when the wait began; -1: not heard
    QTest::addColumn<qint64>("unwritten");
    QTest::addColumn<qint64>("waitedMs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds"); // -1: no guess

    QTest::newRow("nothing heard yet")
        << qint64(-1) << qint64(0) << qint64(0) << "Сохранение на диск…" << -1.0;
    QTest::newRow("too early for the device's pace")
        << qint64(3) << qint64(3) << qint64(499) << "Сохранение на диск… осталось 3 байт" << -1.0;
    QTest::newRow("the device has not moved") << qint64(1 << 30) << qint64(1 << 30) << qint64(2000)
                                              << "Сохранение на диск… осталось 1,0 ГиБ" << -1.0;
    QTest::newRow("a quarter gone in a second") << qint64(400) << qint64(300) << qint64(1000)
                                                << "Сохранение на диск… осталось 300 байт" << 3.0;
    QTest::newRow("mebibytes, a decimal comma")
        << qint64(20) << qint64(5 << 20) + (1 << 20) / 10 << qint64(0)
        << "Сохранение на диск… осталось 5,1 МиБ" << -1.0;
    QTest::newRow("large: whole units") << qint64(1) << qint64(480) * (1 << 20) << qint64(0)
                                        << "Сохранение на диск… осталось 480 МиБ" << -1.0;
    QTest::newRow("all on the device")
        << qint64(1000) << qint64(0) << qint64(800) << "Сохранение на диск…" << 0.0;
}

void TestProgressEstimate::writeOutTexts()
{
    QFETCH(qint64, atStart);
    QFETCH(qint64, unwritten);
    QFETCH(qint64, waitedMs);
    QFETCH(QString, text);
    QFETCH(double, seconds);

    RunProgress::State state = copying(10, kGiB, 10 * kGiB, unwritten);
    state.writingOut = true;
    state.unwrittenAtWriteOut = atStart;
    state.writeOutMs = waitedMs;
    QCOMPARE(writeOutText(state), text);
    ProgressEstimate estimate;
    estimate.add(60000, state);
    QCOMPARE(estimate.rawSecondsLeft(), seconds);
    QCOMPARE(estimate.secondsLeft(), seconds);
}

// While copying, the time left counts the wait for the device once the device has some of the
// data: then the device's pace decides.
void TestProgressEstimate::timeLeftWithTheDevice_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("unwritten");
    QTest::addColumn<double>("done");
    QTest::addColumn<double>("seconds");

    // 1,000 bytes planned, 10 s into the run.
    QTest::newRow("device keeps up") << qint64(500) << qint64(0) << 0.5 << 10.0;
    QTest::newRow("device at half the pace") << qint64(500) << qint64(250) << 0.375 << 30.0;
    QTest::newRow("device has nothing yet: the copies' pace")
        << qint64(500) << qint64(500) << 0.25 << 10.0;
}

void TestProgressEstimate::timeLeftWithTheDevice()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, unwritten);
    QFETCH(double, done);
    QFETCH(double, seconds);

    RunProgress progress(0);
    progress.runStarted(10, 100);
    progress.bytesWritten(bytes);
    progress.unwrittenBytes(unwritten);
    const RunProgress::State state = progress.state();
    QCOMPARE(doneFraction(state), done);

    ProgressEstimate estimate;
    estimate.add(0, RunProgress::State());
    // Less than a second of the run: no guess yet.
    estimate.add(kFirstEstimateAfterMs - 1, copying(10, 100, bytes / 10, unwritten / 10));
    QCOMPARE(estimate.secondsLeft(), -1.0);
    QCOMPARE(estimate.rawSecondsLeft(), -1.0);
    QCOMPARE(estimate.speed(), -1.0);

    ProgressEstimate steady;
    steady.add(0, RunProgress::State());
    steady.add(10000, state);
    QCOMPARE(steady.rawSecondsLeft(), seconds);
    QCOMPARE(steady.secondsLeft(), seconds);
    QCOMPARE(steady.speed(), 50.0);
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
    // 1,220 MiB left at 20 MiB/s, a minute: the time shown follows a slowing run up in steps,
    // and stays within the quarter that it holds back.
    QTest::newRow("the run slows down for good")
        << QList<int> {200, 200, 200, 20, 20, 20, 20, 20, 20, 20, 20, 20} << true << true
        << "Осталось около 50 с"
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
            bytes += pace[second] * kMiB / 5;
            estimate.add(second * 1000 + look * 200, copying(20, 100 * kMiB, bytes));
            if (lastRaw >= 0 && estimate.rawSecondsLeft() > lastRaw)
                rawRose = true;
            if (lastShown >= 0 && estimate.secondsLeft() > lastShown)
                shownRose = true;
            lastRaw = estimate.rawSecondsLeft();
            lastShown = estimate.secondsLeft();
            // Shown as soon as a second of the run is seen.
            QCOMPARE(lastShown >= 0, second * 1000 + look * 200 >= kFirstEstimateAfterMs);
        }
    }
    QCOMPARE(rawRose, rawRises);
    QCOMPARE(shownRose, shownRises);
    QCOMPARE(timeLeftText(estimate.secondsLeft()), text);
    QCOMPARE(speedText(estimate.speed()), speed);
}

// The copies end, and the run waits for the device: the time left goes on from where it was,
// also in the first half second of the wait, before the device's own pace is known; the speed is
// then the device's.
void TestProgressEstimate::intoTheWaitForTheDevice()
{
    // 3,000 MiB planned, written at 300 MiB/s while the device takes 100 MiB/s.
    ProgressEstimate estimate;
    estimate.add(0, RunProgress::State());
    for (qint64 ms = 200; ms <= 10000; ms += 200)
        estimate.add(
            ms, copying(3, kGiB / 1024 * 1000, ms * 300 * kMiB / 1000, ms * 200 * kMiB / 1000));
    QCOMPARE(timeLeftText(estimate.secondsLeft()), QStringLiteral("Осталось около 20 с"));
    QCOMPARE(speedText(estimate.speed()), QStringLiteral("300 МиБ/с"));

    RunProgress::State waiting = copying(3, kGiB / 1024 * 1000, 3000 * kMiB, 2000 * kMiB);
    waiting.writingOut = true;
    waiting.unwrittenAtWriteOut = 2000 * kMiB;
    for (qint64 ms = 200; ms <= 5000; ms += 200) {
        waiting.writeOutMs = ms;
        waiting.unwritten = (2000 - ms * 100 / 1000) * kMiB;
        estimate.add(10000 + ms, waiting);
        QVERIFY2(estimate.secondsLeft() >= 0, qPrintable(QString::number(ms)));
        QCOMPARE(speedText(estimate.speed()), QStringLiteral("100 МиБ/с"));
        if (ms == 200)
            QCOMPARE(timeLeftText(estimate.secondsLeft()), QStringLiteral("Осталось около 20 с"));
    }
    QCOMPARE(estimate.rawSecondsLeft(), 15.0);
    QCOMPARE(timeLeftText(estimate.secondsLeft()), QStringLiteral("Осталось около 15 с"));
}

QTEST_MAIN(TestProgressEstimate)
#include "tst_progressestimate.moc"
