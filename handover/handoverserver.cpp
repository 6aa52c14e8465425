/*
 * Accepts windows of the same user on the hand-over socket and feeds their lines to the
 * ServiceDuty. Only the connection that was answered "given" becomes m_holder. Its issued and
 * ending lines reach the duty, those of other connections are dropped, and its close calls
 * windowGone. m_holder is a QPointer, so it empties when that socket is deleted.
 */
#include "handoverserver.h"

#include "handovermessage.h"
#include "runtimesocket.h"
#include "serviceduty.h"

#include <QLocalSocket>

namespace corvane {

HandoverServer::HandoverServer(ServiceDuty &duty, QObject *parent)
    : QObject(parent)
    , m_duty(duty)
{
    // Only the user may connect; the folder around it is 0700 as well.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &HandoverServer::acceptConnections);
}

bool HandoverServer::listen(const QString &path, QString *error)
{
    // A socket file left at the path is removed before listening, since listen fails on a name
    // already present.
    QLocalServer::removeServer(path);
    if (!m_server.listen(path)) {
        *error = m_server.errorString();
        return false;
    }
    return true;
}

void HandoverServer::close()
{
    m_server.close();
}

void HandoverServer::acceptConnections()
{
    // One newConnection signal can stand for several waiting peers, so all of them are taken in
    // one pass.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (!handover::peerIsSameUser(socket->socketDescriptor())) {
            qWarning("corvaned: a connection from another user was refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLines(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { connectionClosed(socket); });
    }
}

void HandoverServer::readLines(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine(handover::MaxLineBytes + 2);
        if (line.endsWith('\n'))
            line.chop(1);
        const std::optional<handover::Message> message = handover::decode(line);
        if (!message)
            continue;
        switch (message->kind) {
        case handover::Message::Kind::Take: {
            const handover::Message answer = m_duty.takeRequested();
            // Only a Given answer makes this socket the holder; a refused window stays an ordinary
            // peer.
            if (answer.kind == handover::Message::Kind::Given)
                m_holder = socket;
            socket->write(handover::encode(answer));
            socket->flush();
            break;
        }
        case handover::Message::Kind::Issued:
            if (socket == m_holder)
                m_duty.windowIssued(message->second);
            break;
        case handover::Message::Kind::Ending:
            if (socket == m_holder)
                m_duty.windowEnding(message->reason);
            break;
        case handover::Message::Kind::Given:
        case handover::Message::Kind::Refused:
            break;
        }
    }
    // A peer that sends a line too long for any message is cut off.
    if (socket->bytesAvailable() > handover::MaxLineBytes)
        socket->abort();
}

void HandoverServer::connectionClosed(QLocalSocket *socket)
{
    // What it said last counts before its close.
    readLines(socket);
    if (socket == m_holder) {
        m_holder.clear();
        m_duty.windowGone();
    }
    // deleteLater, not delete, because this runs inside the socket's own disconnected signal.
    socket->deleteLater();
}

} // namespace corvane
