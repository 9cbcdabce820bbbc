/*
 * Checks the body of the desktop notification for a run that ended unseen. Each data row pairs a
 * CopyOutcome built by the helpers below with the exact text expected. body() then builds a
 * numbered flat request sized to the outcome's planned count and compares runNotificationBody()
 * against that text.
 */
#include "tests/support/CopyRequests.h"
#include "window/RunNotification.h"

#include <QTest>

#include <cerrno>

// Lets QTest carry CopyOutcome values in its data columns.
Q_DECLARE_METATYPE(CopyOutcome)

namespace {

// Fills the three counts and the failure list. Every other field keeps CopyOutcome's default
// unless a row sets it afterwards.
CopyOutcome outcome(qint64 planned, qint64 made, qint64 failed,
                    const QList<CopyFailure> &failures = {})
{
    CopyOutcome result;
    result.planned = planned;
    result.made = made;
    result.failed = failed;
    result.failures = failures;
    return result;
}

// Turns an errno value into the file status whose wording the expected body quotes.
CopyFailure failure(qint64 index, const QString &name, int error)
{
    return {index, name, FileStatus::fromErrno(error)};
}

} // namespace

// What a notification says of a run that ended while the user was elsewhere: the outcome with
// its counts, and the first copy that failed and why.
class TestRunNotification : public QObject
{
    Q_OBJECT

private slots:
    void body_data();
    void body();
};

void TestRunNotification::body_data()
{
    QTest::addColumn<CopyOutcome>("outcome");
    QTest::addColumn<QString>("body");

    QTest::newRow("every copy written") << outcome(5, 5, 0) << "Файлы записаны в \u2068/out\u2069";
    QTest::newRow("two of five failed")
        << outcome(5, 3, 2, {failure(3, "ds4ty.htm", ENOSPC), failure(4, "ds5ty.htm", ENOSPC)})
        << "Ошибка. Записано 3 из 5 копий в \u2068/out\u2069\n"
           "«\u2068ds4ty.htm\u2069»: нет места на диске (и ещё 1)";
    QTest::newRow("one failed")
        << outcome(5, 4, 1, {failure(0, "ds1ty.htm", EACCES)})
        << "Ошибка. Записано 4 из 5 копий в \u2068/out\u2069\n«\u2068ds1ty.htm\u2069»: нет доступа";
    // Only one failure is listed but 21 are counted. The expected body names the listed file and
    // adds "и ещё 20", so the remainder follows failed, not the list's size.
    QTest::newRow("none written: the counts still show")
        << outcome(21, 0, 21, {failure(0, "a.htm", EROFS)})
        << "Ошибка. Файлы не записаны (0 из 21 копии)\n"
           "«\u2068a.htm\u2069»: диск только для чтения (и ещё 20)";
    CopyOutcome stopped = outcome(40, 12, 0);
    QTest::newRow("stopped") << stopped
                             << "Запись остановлена. Записано 12 из 40 копий в \u2068/out\u2069";
    CopyOutcome notOnDevice = outcome(5, 5, 0);
    // All five copies were made, yet the write to the device failed. The expected body then speaks
    // only of the device, with no counts.
    notOnDevice.writeOut = FileStatus::fromErrno(EIO);
    QTest::newRow("the device failed")
        << notOnDevice << "Ошибка. Копии не удалось записать на диск: ошибка ввода-вывода";
}

void TestRunNotification::body()
{
    QFETCH(CopyOutcome, outcome);
    QFETCH(QString, body);
    // The copy count follows planned, so the request agrees with the row's totals.
    const CopyRequest request =
        CopyRequests::numbered(CopyMode::NumberedFlat, "ds", 1, "ty", int(outcome.planned));
    QCOMPARE(runNotificationBody(request, outcome), body);
}

QTEST_GUILESS_MAIN(TestRunNotification)
#include "tst_runnotification.moc"
