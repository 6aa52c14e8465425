#pragma once

#include <QObject>

class QSocketNotifier;

namespace corvane {

// SIGTERM, SIGINT and SIGHUP (a service manager, Ctrl+C, a closed terminal)
// as a Qt signal on the thread that made the object: the handler only
// writes the signal's number into a socket pair (the one thing a handler
// may safely do), and the event loop reads it and does the rest. One object
// at a time in a program; the handlers go back to the default when it is
// destroyed.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    static QString nameOf(int signo);

signals:
    void received(int signo);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace corvane
