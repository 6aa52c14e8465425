#pragma once

#include <QObject>

class QSocketNotifier;

namespace corvane {

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the thread that made the
// object: the handler only writes a byte into a socket pair, which the
// event loop reads. The service ends cleanly on them (systemd stops a unit
// with SIGTERM). One object at a time; the handlers go back to the default
// when it is destroyed.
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
