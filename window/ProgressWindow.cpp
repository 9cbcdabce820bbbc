#include "window/ProgressWindow.h"

#include "dialogs/ApplicationTitle.h"
#include "dialogs/DesktopShell.h"
#include "engine/ClosingMessage.h"
#include "window/AnnouncedLabel.h"
#include "window/ShareBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The bar's steps: fine enough for the eye, and no overflow for any run.
constexpr int kBarSteps = 1000;

// The bar is the whole run, its copies and the wait for the device, half each: at the end of the
// copies it stands at half beside all the bytes written, and the phase says why.
QString phaseText(const RunProgress::State &state)
{
    // Where the copies are read back, the bar starts again for that third phase.
    const int phases = state.checkAhead ? 3 : 2;
    if (state.checking)
        return QStringLiteral("Шаг 3 из 3: проверка копий");
    return state.writingOut ? QStringLiteral("Шаг 2 из %1: сохранение на диск").arg(phases)
                            : QStringLiteral("Шаг 1 из %1: запись копий").arg(phases);
}

} // namespace

ProgressWindow::ProgressWindow(QWidget *parent, RunProgress &progress, const QElapsedTimer &clock,
                               DesktopShell *desktop)
    : QDialog(parent), m_progress(progress), m_clock(clock), m_desktop(desktop)
{
    setWindowTitle(kApplicationTitle);
    // Not modal: the window manager's close of a window behind a modal one never reaches the
    // program, and the main window's close box must work during a run. The run keeps the input
    // from the other windows itself (window/CopyRunner.cpp); as the parent's dialog, this window
    // stays above it.
    setWindowModality(Qt::NonModal);

    const auto label = [this](const char *name) {
        auto *made = new QLabel(this);
        made->setObjectName(QLatin1String(name));
        made->setTextFormat(Qt::PlainText); // names the user typed are never markup
        return made;
    };
    m_countLabel = label("count");
    m_copyLabel = label("copyInHand");
    m_phaseLabel = new AnnouncedLabel(this);
    m_phaseLabel->setObjectName(QStringLiteral("phase"));
    m_bar = new ShareBar(this);
    m_bar->setAccessibleName(QStringLiteral("Ход записи копий"));
    m_bar->setRange(0, kBarSteps);
    m_bar->setTextVisible(false);
    m_bytesLabel = label("bytes");
    m_speedLabel = label("speed");
    m_speedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_noteLabel = label("note");
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &ProgressWindow::cancelRun);

    // Fixed widths, so that the window does not jump with the length of each name or number.
    const int width = fontMetrics().averageCharWidth() * 44;
    for (QLabel *line :
         {m_countLabel, m_copyLabel, static_cast<QLabel *>(m_phaseLabel), m_noteLabel})
        line->setFixedWidth(width);
    auto *figures = new QHBoxLayout;
    figures->setContentsMargins(0, 0, 0, 0);
    const int figuresWidth = (width - figures->spacing()) / 2;
    m_bytesLabel->setFixedWidth(figuresWidth);
    m_speedLabel->setFixedWidth(width - figures->spacing() - figuresWidth);
    figures->addWidget(m_bytesLabel);
    figures->addWidget(m_speedLabel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_countLabel);
    layout->addWidget(m_copyLabel);
    layout->addWidget(m_phaseLabel);
    layout->addWidget(m_bar);
    layout->addLayout(figures);
    layout->addWidget(m_noteLabel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The run began with the clock: its pace counts from there, not from when this window shows.
    m_estimate.add(0, RunProgress::State());
    refresh();
    connect(&m_refreshTimer, &QTimer::timeout, this, &ProgressWindow::refresh);
    m_refreshTimer.start(kProgressRefreshMs);
}

void ProgressWindow::refresh()
{
    const RunProgress::State state = m_progress.state();
    const qint64 now = m_clock.elapsed();
    if (now > 0)
        m_estimate.add(now, state);

    m_countLabel->setText(state.checking ? checkCountText(state) : countText(state));
    m_phaseLabel->announce(phaseText(state));
    const QString inHand = state.checking ? checkText(state)
        : state.waitingForDevice          ? writeOutText(state)
                                          : isolatedName(state.copyInHand);
    m_copyLabel->setText(
        m_copyLabel->fontMetrics().elidedText(inHand, Qt::ElideMiddle, m_copyLabel->width()));
    // The bar never goes back: the device's count may be heard only after the first bytes, and
    // it falls when one of the devices goes. The check of the copies is a phase of its own: the
    // bar starts again from nothing for it.
    if (state.checking && !m_checkShown) {
        m_checkShown = true;
        m_bar->setValue(0);
    }
    m_bar->setValue(qMax(m_bar->value(), int(std::lround(doneFraction(state) * kBarSteps))));
    setWindowTitle(progressTitle(double(m_bar->value()) / kBarSteps));
    if (m_desktop)
        m_desktop->setTaskbarProgress(double(m_bar->value()) / kBarSteps);
    if (state.checking && state.checkBytes > 0) {
        m_bytesLabel->setText(bytesDoneText(state.checkedBytes, state.checkBytes));
        m_speedLabel->setText(speedText(m_estimate.speed()));
    } else if (state.sourceBytes > 0) {
        m_bytesLabel->setText(
            bytesDoneText(state.bytes, qint64(double(state.planned) * double(state.sourceBytes))));
        m_speedLabel->setText(speedText(m_estimate.speed()));
    }
    const bool stopping = state.writingOut ? state.stopWaitingRequested : state.cancelRequested;
    if (stopping && !state.writingOut)
        m_noteLabel->setText(QStringLiteral("Запись останавливается…"));
    else
        m_noteLabel->setText(timeLeftText(m_estimate.secondsLeft()));
    // A stop during the copies still waits for the copies made; that wait can be stopped too.
    m_cancelButton->setEnabled(!stopping);
}

ProgressWindow::~ProgressWindow()
{
    if (m_desktop)
        m_desktop->clearTaskbarProgress();
}

void ProgressWindow::cancelRun()
{
    m_progress.requestCancel();
    m_cancelButton->setEnabled(false);
    refresh();
}
