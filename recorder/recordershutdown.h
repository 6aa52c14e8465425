#pragma once

#include "terminationsignals.h"

#include <QObject>

namespace corvane {

// Ends a recorder program the way closing its windows does, whatever ends
// it: SIGTERM, SIGINT and SIGHUP (a service manager, Ctrl+C, a closed
// terminal), the end of the desktop session, or a quit from anywhere. Every
// window is closed, so a recording under way is stopped and saved, and the
// program then quits. Its destructor waits until every take is on disk, so
// the program ends only after the last save has reached it.
//
// One object per program, made right after the application object.
class RecorderShutdown : public QObject
{
    Q_OBJECT
public:
    explicit RecorderShutdown(QObject *parent = nullptr);
    ~RecorderShutdown() override;

    // The signal received last, or 0.
    int lastSignal() const { return m_lastSignal; }

private:
    void signalArrived(int signo);
    void closeWindows();

    TerminationSignals m_signals;
    int m_lastSignal = 0;
};

} // namespace corvane
