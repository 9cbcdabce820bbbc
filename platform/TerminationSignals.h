#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the program like a user would when the system asks it to stop (SIGTERM, SIGINT, SIGHUP,
// e.g. at the end of a session): every window is closed through its normal close handling, then
// the event loop quits. The handler itself only writes a byte to a pipe that the event loop
// watches.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    void onSignal();

    QSocketNotifier *m_notifier = nullptr;
};
