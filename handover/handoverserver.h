#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>

class QLocalSocket;

namespace corvane {

class ServiceDuty;

// The service's end of the hand-over: a local socket (RuntimeSocket) that
// windows of the same user connect to. Each connection's lines go to the
// ServiceDuty; the connection that was given the calls is watched, and its
// close (the window's end, in whatever way) hands them back. A peer that
// runs as another user is cut off at once.
class HandoverServer : public QObject
{
    Q_OBJECT
public:
    explicit HandoverServer(ServiceDuty &duty, QObject *parent = nullptr);

    // Listens at `path`, which only this service (holding its own lock)
    // may use: a socket left there by a service that died is removed.
    bool listen(const QString &path, QString *error);
    void close();

private:
    void acceptConnections();
    void readLines(QLocalSocket *socket);
    void connectionClosed(QLocalSocket *socket);

    ServiceDuty &m_duty;
    QLocalServer m_server;
    // The window that has the calls.
    QPointer<QLocalSocket> m_holder;
};

} // namespace corvane
