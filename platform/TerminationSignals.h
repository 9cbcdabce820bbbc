#pragma once

#include <QObject>

class QSocketNotifier;

// Hears the system ask the program to stop (SIGTERM, SIGINT, SIGHUP, e.g. at the end of a
// session) and says so on the event loop's thread through `requested`. The handler itself only
// writes a byte to a socket that the event loop watches.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void requested();

private:
    void onSignal();

    QSocketNotifier *m_notifier = nullptr;
};
