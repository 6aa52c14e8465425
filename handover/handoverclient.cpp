/*
 * Connects a window to the service of its data folder over a local socket and speaks the hand-over
 * lines for that window. connectToService must succeed first. takeCalls then sends take and blocks
 * for the single answer line, while issued and ending send their lines without waiting for a
 * reply. Every send is dropped while the socket is not connected.
 */
#include "handoverclient.h"

#include "handovermessage.h"
#include "runtimesocket.h"

#include <QElapsedTimer>

namespace corvane {

HandoverClient::HandoverClient(QObject *parent)
    : QObject(parent)
{
}

bool HandoverClient::connectToService(const QString &dataFolder, int timeoutMs)
{
    // An empty path means the runtime folder could not be used, so there is no service to reach.
    const handover::RuntimeSocket where = handover::RuntimeSocket::forDataFolder(dataFolder);
    if (where.path.isEmpty())
        return false;
    m_socket.connectToServer(where.path);
    if (!m_socket.waitForConnected(timeoutMs))
        return false;
    // A service running as another user is dropped before a single line is sent to it.
    if (!handover::peerIsSameUser(m_socket.socketDescriptor())) {
        m_socket.abort();
        return false;
    }
    return true;
}

bool HandoverClient::isConnected() const
{
    return m_socket.state() == QLocalSocket::ConnectedState;
}

QDateTime HandoverClient::takeCalls(int timeoutMs, QString *reason)
{
    send(handover::encode(handover::Message::take()));
    QElapsedTimer waited;
    waited.start();
    while (isConnected() && !m_socket.canReadLine()) {
        // This is the time left of the whole budget: with 1000 ms and 300 already spent, the next
        // wait is at most 700 ms.
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0 || !m_socket.waitForReadyRead(int(left)))
            break;
    }
    if (!m_socket.canReadLine()) {
        *reason = QStringLiteral("the service did not answer");
        return {};
    }
    QByteArray line = m_socket.readLine(handover::MaxLineBytes + 2);
    if (line.endsWith('\n'))
        line.chop(1);
    const std::optional<handover::Message> answer = handover::decode(line);
    if (answer && answer->kind == handover::Message::Kind::Given)
        return answer->second;
    *reason = answer && answer->kind == handover::Message::Kind::Refused ? answer->reason
                                                                           : QStringLiteral("no answer understood");
    return {};
}

void HandoverClient::issued(const QDateTime &second)
{
    send(handover::encode(handover::Message::issued(second)));
}

void HandoverClient::ending(const QString &reason)
{
    send(handover::encode(handover::Message::ending(reason)));
}

void HandoverClient::send(const QByteArray &line)
{
    if (!isConnected())
        return;
    m_socket.write(line);
    m_socket.flush();
}

} // namespace corvane
