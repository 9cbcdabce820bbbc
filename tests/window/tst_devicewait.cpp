// The wait for the device at the end of a run, on a slow stick, as the progress window shows it:
// the run's own bytes left fall as the stick takes them, the speed is the stick's, and the time
// left comes true, while another program writes hundreds of mebibytes elsewhere on the machine,
// which a count of the whole machine's unwritten data would take for the run's.
#include "engine/ClosingMessage.h"
#include "engine/CopyRun.h"
#include "linux/LinuxFileOperations.h"
#include "tests/linux/SlowStick.h"
#include "tests/support/CopyRequests.h"
#include "tests/support/TestFiles.h"
#include "window/ProgressEstimate.h"
#include "window/RunProgress.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>

#include <unistd.h>

namespace {

constexpr qint64 kStickRate = 4'000'000; // bytes a second: a slow USB 2 stick
constexpr int kStickMebibytes = 256;
constexpr qint64 kSourceBytes = qint64(8) << 20;
constexpr int kCopies = 6; // some 50 MB: a final wait of about ten seconds at the stick's pace
constexpr qint64 kLookEveryMs = 200; // as the progress window looks at the run
// How far the speed and the time left shown may be off what the stick does.
constexpr double kTolerance = 0.3;
// The stick takes a few requests at a time and answers them together, so the bytes left fall in
// steps: none may stand still longer than this.
constexpr qint64 kFallWithinMs = 1200;

// One look at the run, as the progress window takes it.
struct Look
{
    qint64 ms = 0; // since the run began
    RunProgress::State state;
    double speed = -1; // as shown then
    double secondsLeft = -1;
    qint64 machineUnwritten = -1; // the whole machine's dirty and writeback bytes

    qint64 left() const { return state.bytes - state.onDevice; }
};

// The whole machine's data in memory that waits for some device, from /proc/meminfo.
qint64 machineUnwritten()
{
    QFile file("/proc/meminfo");
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 kibibytes = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Dirty:") || line.startsWith("Writeback:"))
            kibibytes += line.simplified().split(' ').value(1).toLongLong();
    }
    return kibibytes * 1024;
}

// Another program that writes a few hundred mebibytes again and again, with pauses, to a disk
// other than the stick, for as long as the object lives. It does not wait for its data to reach
// its disk, so that the machine holds them unwritten for the kernel's half a minute: a fast disk
// would otherwise take them before a look at the machine could see them.
class OtherWriter
{
public:
    explicit OtherWriter(const QString &folder)
    {
        const QString file = QDir(folder).filePath("other-writer.bin");
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.start("sh",
                        {"-c",
                         "while :; do dd if=/dev/zero of=\"$0\" bs=1M count=300 "
                         "status=none; sleep 1; done",
                         file});
        m_process.waitForStarted();
    }
    ~OtherWriter()
    {
        // The shell and its dd, together.
        if (m_process.processId() > 0)
            ::kill(-pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }
    OtherWriter(const OtherWriter &) = delete;
    OtherWriter &operator=(const OtherWriter &) = delete;

    bool running() const { return m_process.state() == QProcess::Running; }
    QString error() const { return m_process.errorString(); }

private:
    QProcess m_process;
};

// A run as the progress window follows it, and when it ended.
struct WatchedRun
{
    QList<Look> looks;
    CopyOutcome outcome;
    QString message;
    // When the final wait ended, on the looks' clock: when the copies began to be read back
    // from the stick, or when runCopies returned.
    qint64 endMs = -1;

    QList<Look> finalWait() const
    {
        QList<Look> wait;
        for (const Look &look : looks) {
            if (look.state.writingOut && !look.state.checking)
                wait << look;
        }
        return wait;
    }
};

// A run's progress that notes when the final wait gave way to the check of the copies.
class TimedProgress : public RunProgress
{
public:
    TimedProgress(qint64 planned, const QElapsedTimer &clock) : RunProgress(planned), m_clock(clock)
    { }
    void checkStarted(qint64 copies, qint64 bytes) override
    {
        checkMs = m_clock.elapsed();
        RunProgress::checkStarted(copies, bytes);
    }

    std::atomic<qint64> checkMs {-1};

private:
    const QElapsedTimer &m_clock;
};

// Runs the copies on a thread of their own and looks at them every kLookEveryMs on this one,
// telling `onLook` of each look.
WatchedRun watchRun(const CopyRequest &request,
                    const std::function<void(const RunProgress::State &)> &onLook = {})
{
    WatchedRun run;
    LinuxFileOperations files;
    QElapsedTimer clock;
    TimedProgress progress(request.copyCount, clock);
    ProgressEstimate estimate;
    std::atomic<qint64> endMs {-1};
    clock.start();
    std::future<CopyOutcome> copying = std::async(std::launch::async, [&] {
        CopyOutcome outcome = runCopies(request, files, &progress);
        endMs = clock.elapsed();
        return outcome;
    });
    qint64 next = kLookEveryMs;
    while (copying.wait_for(std::chrono::milliseconds(qMax<qint64>(0, next - clock.elapsed()))) !=
           std::future_status::ready) {
        next += kLookEveryMs;
        Look look;
        look.state = progress.state();
        look.ms = clock.elapsed();
        look.machineUnwritten = machineUnwritten();
        estimate.add(look.ms, look.state);
        look.speed = estimate.speed();
        look.secondsLeft = estimate.secondsLeft();
        run.looks << look;
        if (onLook)
            onLook(look.state);
    }
    run.outcome = copying.get();
    run.endMs = progress.checkMs >= 0 ? progress.checkMs.load() : endMs.load();
    run.message = closingMessage(request, run.outcome);
    return run;
}

// The final wait, a line a look, for a failure's message.
QString table(const QList<Look> &wait, qint64 endMs)
{
    QString text = "\n    ms  wait ms  bytes left  speed shown  s left shown  s left true";
    for (const Look &look : wait) {
        text += QStringLiteral("\n%1 %2 %3 %4 %5 %6")
                    .arg(look.ms, 6)
                    .arg(look.state.waitMs, 8)
                    .arg(look.left(), 11)
                    .arg(look.speed, 12, 'f', 0)
                    .arg(look.secondsLeft, 13, 'f', 1)
                    .arg(double(endMs - look.ms) / 1000, 12, 'f', 1);
    }
    return text;
}

} // namespace

class TestDeviceWait : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void waitFollowsTheStick();
    void stickFailsDuringTheWait();

private:
    CopyRequest request() const
    {
        return CopyRequests::numbered(CopyMode::NumberedFlat, "c", 1, QString(), kCopies,
                                      QStringLiteral("bin"), m_source->path(), m_output);
    }

    std::unique_ptr<SlowStick> m_stick;
    std::unique_ptr<QTemporaryDir> m_source;
    QString m_output;
};

void TestDeviceWait::initTestCase()
{
    if (const QString missing = SlowStick::missingTool(); !missing.isEmpty())
        QSKIP(qPrintable("no slow stick: " + missing));
}

void TestDeviceWait::init()
{
    m_stick = std::make_unique<SlowStick>();
    QString error;
    QVERIFY2(m_stick->setUp(kStickMebibytes, kStickRate, error), qPrintable(error));
    // The source lies on the build's disk, which the stick's count must leave out.
    m_source = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath() +
                                               "/devicewait-XXXXXX");
    QVERIFY(m_source->isValid());
    QVERIFY(TestFiles::write(m_source->filePath("page.bin"), TestFiles::pattern(kSourceBytes)));
    m_output = m_stick->mountPoint() + "/copies";
    QVERIFY(QDir().mkpath(m_output));
}

void TestDeviceWait::cleanup()
{
    m_stick.reset();
    m_source.reset();
}

// The wait shows the stick's own figures, whatever the rest of the machine writes.
void TestDeviceWait::waitFollowsTheStick()
{
    const OtherWriter other(m_source->path());
    QTest::qWait(1500); // its first few hundred mebibytes are in memory by then
    const WatchedRun run = watchRun(request());
    QVERIFY2(other.running(), qPrintable("the other writer: " + other.error()));
    QVERIFY2(run.outcome.allMade(), qPrintable(run.message));
    QVERIFY2(run.message.startsWith(kAllWrittenText), qPrintable(run.message));
    QVERIFY2(m_stick->error().isEmpty(), qPrintable(m_stick->error()));

    const QList<Look> wait = run.finalWait();
    QVERIFY2(!wait.isEmpty(), "no look fell in the final wait");
    const qint64 waitStart = wait.first().ms - wait.first().state.waitMs;
    const qint64 waitMs = run.endMs - waitStart;
    // A failure's message is cut short, so the whole wait goes to the log.
    const auto tableOnFailure = qScopeGuard([&] {
        if (QTest::currentTestFailed())
            qInfo("%s", qPrintable(table(wait, run.endMs)));
    });
    // Else the stick was not slow, and the figures below say nothing.
    QVERIFY2(waitMs >= 6000, qPrintable(QStringLiteral("a wait of %1 ms").arg(waitMs)));

    qint64 mostOtherUnwritten = 0;
    for (qsizetype i = 0; i < wait.size(); ++i) {
        const Look &look = wait[i];
        QVERIFY2(look.state.onDevice >= 0, "the stick's count is not known");
        mostOtherUnwritten = qMax(mostOtherUnwritten, look.machineUnwritten - look.left());
        if (i > 0) {
            QVERIFY2(look.left() <= wait[i - 1].left(),
                     qPrintable(QStringLiteral("the bytes left rose at %1 ms").arg(look.ms)));
        }
        if (look.left() == 0)
            continue;
        for (qsizetype later = i + 1; later < wait.size(); ++later) {
            if (wait[later].ms >= look.ms + kFallWithinMs) {
                QVERIFY2(wait[later].left() < look.left(),
                         qPrintable(QStringLiteral("the bytes left stood still from %1 ms to %2 ms")
                                        .arg(look.ms)
                                        .arg(wait[later].ms)));
                break;
            }
        }
    }
    // Else a count of the whole machine would have done as well.
    QVERIFY2(mostOtherUnwritten > qint64(kCopies) * kSourceBytes,
             qPrintable(QStringLiteral("the rest of the machine had at most %1 bytes unwritten")
                            .arg(mostOtherUnwritten)));

    // The speed is the last few seconds' pace, so it is the stick's once the wait has gone on a
    // while, for as long as the stick still has the run's bytes to write.
    double slowest = -1;
    double fastest = -1;
    for (const Look &look : wait) {
        if (look.state.waitMs < 3000 || look.left() == 0)
            continue;
        QVERIFY2(qAbs(look.speed - kStickRate) <= kTolerance * kStickRate,
                 qPrintable(QStringLiteral("at %1 ms the speed shown is %2 bytes a second")
                                .arg(look.ms)
                                .arg(look.speed, 0, 'f', 0)));
        slowest = slowest < 0 ? look.speed : qMin(slowest, look.speed);
        fastest = qMax(fastest, look.speed);
    }
    QVERIFY2(slowest > 0, "no speed was shown after three seconds of the wait");

    qsizetype atFour = 0;
    while (atFour < wait.size() && wait[atFour].state.waitMs < 4000)
        ++atFour;
    QVERIFY2(atFour < wait.size(), "the wait ended before four seconds");
    const Look &four = wait[atFour];
    const double trueLeft = double(run.endMs - four.ms) / 1000;
    QVERIFY2(four.secondsLeft >= 0 && qAbs(four.secondsLeft - trueLeft) <= kTolerance * trueLeft,
             qPrintable(QStringLiteral("four seconds into the wait %1 s are shown left of %2 s")
                            .arg(four.secondsLeft, 0, 'f', 1)
                            .arg(trueLeft, 0, 'f', 1)));

    qInfo("stick %lld B/s; wait %lld ms; speed shown %.0f..%.0f B/s; at %lld ms into the wait "
          "%.1f s shown left of %.1f s (%+.0f %%); the rest of the machine up to %lld MiB "
          "unwritten",
          kStickRate, waitMs, slowest, fastest, four.state.waitMs, four.secondsLeft, trueLeft,
          (four.secondsLeft - trueLeft) * 100 / trueLeft, mostOtherUnwritten >> 20);
}

// The stick fails every write during the wait: no copy may be called written.
void TestDeviceWait::stickFailsDuringTheWait()
{
    qint64 leftAtFailure = -1;
    const WatchedRun run = watchRun(request(), [&](const RunProgress::State &state) {
        if (state.writingOut && leftAtFailure < 0) {
            m_stick->failWrites(true);
            leftAtFailure = state.bytes - qMax<qint64>(0, state.onDevice);
        }
    });
    QVERIFY2(m_stick->error().isEmpty(), qPrintable(m_stick->error()));
    // Else the copies were on the stick before it failed.
    QVERIFY2(leftAtFailure > 0, qPrintable(QStringLiteral("%1 bytes left").arg(leftAtFailure)));
    QVERIFY2(!run.outcome.allMade(), qPrintable(run.message));
    QVERIFY2(!run.outcome.writeOut.ok() || run.outcome.failed > 0, qPrintable(run.message));
    // A copy counted as made must be on the stick, and the stick had taken little of them.
    const qint64 taken = qint64(kCopies) * kSourceBytes - leftAtFailure;
    QVERIFY2(
        run.outcome.made * kSourceBytes <= taken,
        qPrintable(
            QStringLiteral("%1 copies made of %2 bytes taken: ").arg(run.outcome.made).arg(taken) +
            run.message));
    QVERIFY2(!run.message.contains(QStringLiteral("Файлы записаны")), qPrintable(run.message));
    qInfo("%lld bytes were left when the stick failed; %lld copies made, %lld failed; the run "
          "says:\n%s",
          leftAtFailure, run.outcome.made, run.outcome.failed, qPrintable(run.message));
}

QTEST_GUILESS_MAIN(TestDeviceWait)
#include "tst_devicewait.moc"
