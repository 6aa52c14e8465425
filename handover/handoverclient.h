#pragma once

#include <QDateTime>
#include <QLocalSocket>
#include <QObject>

namespace corvane {

// The window's end of the hand-over: it connects to the service of its data
// folder (if one runs), asks for the calls before it issues any, and then
// says each second it issued, so that the service, when the connection
// closes, goes on from the second after. The connection stays open while
// the window runs; the kernel closes it when the process ends in any way.
class HandoverClient : public QObject
{
    Q_OBJECT
public:
    explicit HandoverClient(QObject *parent = nullptr);

    // Connects to the service of `dataFolder`, waiting up to `timeoutMs`;
    // false when none runs there (or it runs as another user).
    bool connectToService(const QString &dataFolder, int timeoutMs = 1000);
    bool isConnected() const;

    // Asks for the calls and waits up to `timeoutMs` for the answer: the
    // first second this program issues, or invalid with *reason set.
    QDateTime takeCalls(int timeoutMs, QString *reason);

    void issued(const QDateTime &second);
    void ending(const QString &reason);

private:
    void send(const QByteArray &line);

    QLocalSocket m_socket;
};

} // namespace corvane
