#include "window/ProgressWindow.h"

#include "dialogs/ApplicationTitle.h"
#include "engine/WriteOutPace.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

namespace {

// The bar's steps: fine enough for the eye, and no overflow for any run.
constexpr int kBarSteps = 1000;

} // namespace

void RunProgress::runStarted(qint64 plannedCopies, qint64 sourceBytes)
{
    m_planned.store(plannedCopies, std::memory_order_relaxed);
    m_sourceBytes.store(sourceBytes, std::memory_order_relaxed);
}

void RunProgress::copyStarted(const QString &name)
{
    const QMutexLocker locker(&m_nameLock);
    m_copyInHand = name;
}

void RunProgress::bytesWritten(qint64 bytes)
{
    m_bytes.fetch_add(bytes, std::memory_order_relaxed);
}

void RunProgress::copyFinished(bool made)
{
    (made ? m_made : m_failed).fetch_add(1, std::memory_order_relaxed);
}

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void RunProgress::unwrittenBytes(qint64 bytes)
{
    m_unwritten.store(bytes, std::memory_order_relaxed);
    if (m_writingOut.load(std::memory_order_relaxed)) {
        qint64 unknown = -1;
        m_unwrittenAtWriteOut.compare_exchange_strong(unknown, bytes);
    }
}

void RunProgress::writeOutStarted()
{
    m_writeOutStartMs.store(steadyMs(), std::memory_order_relaxed);
    m_writingOut.store(true);
}

void RunProgress::requestCancel()
{
    if (m_writingOut.load())
        m_stopWaiting.store(true, std::memory_order_relaxed);
    else
        m_cancel.store(true, std::memory_order_relaxed);
}

void RunProgress::stopEverything()
{
    m_cancel.store(true, std::memory_order_relaxed);
    m_stopWaiting.store(true, std::memory_order_relaxed);
}

RunProgress::State RunProgress::state() const
{
    State state;
    state.planned = m_planned.load(std::memory_order_relaxed);
    state.sourceBytes = m_sourceBytes.load(std::memory_order_relaxed);
    state.made = m_made.load(std::memory_order_relaxed);
    state.failed = m_failed.load(std::memory_order_relaxed);
    state.bytes = m_bytes.load(std::memory_order_relaxed);
    state.cancelRequested = cancelRequested();
    state.unwritten =
        std::clamp<qint64>(m_unwritten.load(std::memory_order_relaxed), 0, state.bytes);
    state.writingOut = m_writingOut.load();
    if (state.writingOut) {
        state.writeOutMs =
            qMax<qint64>(0, steadyMs() - m_writeOutStartMs.load(std::memory_order_relaxed));
        state.unwrittenAtWriteOut = m_unwrittenAtWriteOut.load(std::memory_order_relaxed);
    }
    state.stopWaitingRequested = stopWaitingRequested();
    const QMutexLocker locker(&m_nameLock);
    state.copyInHand = m_copyInHand;
    return state;
}

namespace {

// Of the planned bytes: written, and on the device, from 0 to 1.
double writtenFraction(const RunProgress::State &state)
{
    if (state.planned <= 0)
        return 0;
    const double done = state.sourceBytes > 0
        ? double(state.bytes) / (double(state.planned) * double(state.sourceBytes))
        : double(state.made + state.failed) / double(state.planned);
    return std::clamp(done, 0.0, 1.0);
}

double onDeviceFraction(const RunProgress::State &state)
{
    if (state.planned <= 0 || state.sourceBytes <= 0)
        return writtenFraction(state);
    const double onDevice =
        double(state.bytes - state.unwritten) / (double(state.planned) * double(state.sourceBytes));
    return std::clamp(onDevice, 0.0, 1.0);
}

} // namespace

double doneFraction(const RunProgress::State &state)
{
    return (writtenFraction(state) + onDeviceFraction(state)) / 2;
}

double secondsLeft(const RunProgress::State &state, qint64 elapsedMs)
{
    if (state.writingOut) {
        // The device's own pace since the wait began: the copies' pace says nothing of it.
        return writeOutSecondsLeft(state.unwrittenAtWriteOut, state.unwritten, state.writeOutMs);
    }
    if (elapsedMs < kTimeLeftAfterMs)
        return -1;
    // The run ends when its data is on the device: once the device has some of it, its pace
    // decides, and it is never faster than the writing.
    double done = onDeviceFraction(state);
    if (!(done > 0))
        done = writtenFraction(state);
    if (!(done > 0) || done >= 1)
        return -1;
    return double(elapsedMs) / 1000 * (1 - done) / done;
}

QString byteSizeText(qint64 bytes)
{
    static const char16_t *const units[] = {u"КиБ", u"МиБ", u"ГиБ", u"ТиБ", u"ПиБ"};
    if (bytes < 1024)
        return QStringLiteral("%1 байт").arg(qMax<qint64>(0, bytes));
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1023.95 && unit + 1 < int(std::size(units))) {
        value /= 1024;
        ++unit;
    }
    const QString unitName = QString::fromUtf16(units[unit]);
    if (value >= 99.95)
        return QStringLiteral("%1 %2").arg(qint64(std::lround(value))).arg(unitName);
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).replace(u'.', u',').arg(unitName);
}

QString writeOutText(const RunProgress::State &state)
{
    QString text = QStringLiteral("Сохранение на диск…");
    if (state.unwrittenAtWriteOut >= 0 && state.unwritten > 0)
        text += QStringLiteral(" осталось ") + byteSizeText(state.unwritten);
    return text;
}

QString countText(const RunProgress::State &state)
{
    QString text = QStringLiteral("Записано %1 из %2")
                       .arg(groupedNumber(state.made), groupedNumber(state.planned));
    if (state.failed > 0)
        text += QStringLiteral(", не удалось %1").arg(groupedNumber(state.failed));
    return text;
}

QString timeLeftText(qint64 elapsedMs, double done)
{
    if (elapsedMs < kTimeLeftAfterMs || !(done > 0) || done >= 1)
        return QString();
    return timeLeftText(double(elapsedMs) / 1000 * (1 - done) / done);
}

QString timeLeftText(double left)
{
    if (!(left >= 0) || left >= 1e7) // more than a hundred days: no guess is worth showing
        return QString();
    const qint64 seconds = qint64(std::ceil(left));
    if (seconds < 60) // in steps of five, so the text does not flicker
        return QStringLiteral("Осталось около %1 с").arg(qMax<qint64>(5, (seconds + 4) / 5 * 5));
    const qint64 minutes = (seconds + 59) / 60;
    if (minutes < 60)
        return QStringLiteral("Осталось около %1 мин").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("Осталось около %1 ч").arg(minutes / 60);
    return QStringLiteral("Осталось около %1 ч %2 мин").arg(minutes / 60).arg(minutes % 60);
}

ProgressWindow::ProgressWindow(QWidget *parent, RunProgress &progress, const QElapsedTimer &clock)
    : QDialog(parent), m_progress(progress), m_clock(clock)
{
    setWindowTitle(kApplicationTitle);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("count"));
    m_copyLabel = new QLabel(this);
    m_copyLabel->setObjectName(QStringLiteral("copyInHand"));
    m_copyLabel->setTextFormat(Qt::PlainText); // names the user typed are never markup
    m_bar = new QProgressBar(this);
    m_bar->setAccessibleName(QStringLiteral("Ход записи копий"));
    m_bar->setRange(0, kBarSteps);
    m_bar->setTextVisible(false);
    m_noteLabel = new QLabel(this);
    m_noteLabel->setObjectName(QStringLiteral("note"));
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &ProgressWindow::cancelRun);

    // A fixed width, so that the window does not jump with the length of each name.
    const int width = fontMetrics().averageCharWidth() * 44;
    for (QLabel *label : {m_countLabel, m_copyLabel, m_noteLabel})
        label->setFixedWidth(width);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_countLabel);
    layout->addWidget(m_copyLabel);
    layout->addWidget(m_bar);
    layout->addWidget(m_noteLabel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    refresh();
    connect(&m_refreshTimer, &QTimer::timeout, this, &ProgressWindow::refresh);
    m_refreshTimer.start(kProgressRefreshMs);
}

void ProgressWindow::refresh()
{
    const RunProgress::State state = m_progress.state();
    const double done = doneFraction(state);
    m_countLabel->setText(countText(state));
    const QString inHand = state.writingOut ? writeOutText(state) : state.copyInHand;
    m_copyLabel->setText(
        m_copyLabel->fontMetrics().elidedText(inHand, Qt::ElideMiddle, m_copyLabel->width()));
    // The system's count of unwritten data is shared with every other program, so it may grow
    // again; the bar never goes back.
    m_bar->setValue(qMax(m_bar->value(), int(std::lround(done * kBarSteps))));
    const bool stopping = state.writingOut ? state.stopWaitingRequested : state.cancelRequested;
    if (stopping && !state.writingOut)
        m_noteLabel->setText(QStringLiteral("Запись останавливается…"));
    else
        m_noteLabel->setText(timeLeftText(secondsLeft(state, m_clock.elapsed())));
    // A stop during the copies still waits for the copies made; that wait can be stopped too.
    m_cancelButton->setEnabled(!stopping);
}

void ProgressWindow::cancelRun()
{
    m_progress.requestCancel();
    m_cancelButton->setEnabled(false);
    refresh();
}
