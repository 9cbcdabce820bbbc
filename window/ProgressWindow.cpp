#include "window/ProgressWindow.h"

#include "dialogs/ApplicationTitle.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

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

RunProgress::State RunProgress::state() const
{
    State state;
    state.planned = m_planned.load(std::memory_order_relaxed);
    state.sourceBytes = m_sourceBytes.load(std::memory_order_relaxed);
    state.made = m_made.load(std::memory_order_relaxed);
    state.failed = m_failed.load(std::memory_order_relaxed);
    state.bytes = m_bytes.load(std::memory_order_relaxed);
    state.cancelRequested = cancelRequested();
    const QMutexLocker locker(&m_nameLock);
    state.copyInHand = m_copyInHand;
    return state;
}

double doneFraction(const RunProgress::State &state)
{
    if (state.planned <= 0)
        return 0;
    const double done = state.sourceBytes > 0
        ? double(state.bytes) / (double(state.planned) * double(state.sourceBytes))
        : double(state.made + state.failed) / double(state.planned);
    return std::clamp(done, 0.0, 1.0);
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
    const double left = double(elapsedMs) / 1000 * (1 - done) / done;
    if (left >= 1e7) // more than a hundred days: no guess is worth showing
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
    m_copyLabel->setText(m_copyLabel->fontMetrics().elidedText(state.copyInHand, Qt::ElideMiddle,
                                                               m_copyLabel->width()));
    m_bar->setValue(int(std::lround(done * kBarSteps)));
    m_noteLabel->setText(state.cancelRequested ? QStringLiteral("Запись останавливается…")
                                               : timeLeftText(m_clock.elapsed(), done));
}

void ProgressWindow::cancelRun()
{
    m_progress.requestCancel();
    m_cancelButton->setEnabled(false);
    refresh();
}
