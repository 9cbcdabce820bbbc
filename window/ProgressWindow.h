#pragma once

#include "window/ProgressEstimate.h"
#include "window/RunProgress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class AnnouncedLabel;
class DesktopShell;
class QLabel;
class QProgressBar;
class QPushButton;

// How often the progress window looks at the run: a few times a second, never per write.
constexpr int kProgressRefreshMs = 200;

// The window of a long run: the copies made and failed, the copy in hand (or a wait for
// the device), the run's phase (announced to a screen reader as it changes), a bar for the
// whole run with its percentage as value text, the bytes written and the speed, the time left and a
// cancel button; the title gives the percentage for the taskbar. Escape and the close box cancel
// too; the window stays until the run has ended. Every label has a fixed width, so the window never
// changes its size or jumps with its texts.
class ProgressWindow : public QDialog
{
public:
    // `desktop`, when given, shows the share done on the program's taskbar entry as well.
    ProgressWindow(QWidget *parent, RunProgress &progress, const QElapsedTimer &clock,
                   DesktopShell *desktop = nullptr);
    ~ProgressWindow() override;

    void reject() override { cancelRun(); }

private:
    void refresh();
    void cancelRun();

    RunProgress &m_progress;
    const QElapsedTimer &m_clock;
    DesktopShell *m_desktop;
    ProgressEstimate m_estimate;
    QLabel *m_countLabel;
    QLabel *m_copyLabel;
    AnnouncedLabel *m_phaseLabel; // what part of the run the bar is in
    QProgressBar *m_bar;
    QLabel *m_bytesLabel;
    QLabel *m_speedLabel;
    QLabel *m_noteLabel;
    QPushButton *m_cancelButton;
    QTimer m_refreshTimer;
    bool m_checkShown = false;
};
