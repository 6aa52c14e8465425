#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace corvane::handover {

// The messages between the window corvane and the service corvaned, one
// ASCII line each, seconds as seconds since the epoch (UTC), so that a
// change of time zone or a step of the wall clock cannot shift them:
//
//   window  -> service  "take"             give me the calls
//   service -> window   "given S"          I issued up to S-1 and nothing
//                                          after, and let the lock go
//   service -> window   "refused REASON"   the calls are not mine to give
//   window  -> service  "issued S"         I issued second S (each second)
//   window  -> service  "ending REASON"    I end now (退出, closed)
//
// The service takes the calls back when the window's connection closes,
// from the second after the last one the window said it issued.
struct Message
{
    enum class Kind { Take, Given, Refused, Issued, Ending };
    Kind kind = Kind::Take;
    QDateTime second; // Given, Issued
    QString reason;   // Refused, Ending

    static Message take() { return {Kind::Take, {}, {}}; }
    static Message given(const QDateTime &second) { return {Kind::Given, second, {}}; }
    static Message refused(const QString &reason) { return {Kind::Refused, {}, reason}; }
    static Message issued(const QDateTime &second) { return {Kind::Issued, second, {}}; }
    static Message ending(const QString &reason) { return {Kind::Ending, {}, reason}; }
};

// The line of a message, with its newline.
QByteArray encode(const Message &message);
// A line without its newline; nothing for a line that is no message.
std::optional<Message> decode(const QByteArray &line);

// A line longer than this is no message: a peer that sends one is cut off.
constexpr int MaxLineBytes = 512;

} // namespace corvane::handover
