/*
 * Turns hand-over messages into single newline-ended lines and back again. Seconds are written as
 * whole seconds since the epoch and read back in local time. decode treats the first space as the
 * end of the keyword and everything after it as the argument. Lines over MaxLineBytes, or with an
 * unknown keyword, decode to nothing.
 */
#include "handovermessage.h"

#include <QTimeZone>

namespace corvane::handover {

namespace {

QByteArray secondText(const QDateTime &second)
{
    return QByteArray::number(second.toSecsSinceEpoch());
}

std::optional<QDateTime> secondOf(const QByteArray &text)
{
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    // Zero, negative and non-numeric text are rejected, so "given 0" or "issued x" decodes to
    // nothing.
    if (!ok || seconds <= 0)
        return std::nullopt;
    // In local time, as the clock reads it.
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
}

// Reasons travel as one line of printable ASCII.
QByteArray reasonText(const QString &reason)
{
    QByteArray bytes = reason.toUtf8();
    for (char &c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    // Bytes below 0x20, newline included, become spaces so a reason cannot end its line early.
    // Cutting at 496 bytes keeps the keyword, space and newline within MaxLineBytes.
    return bytes.left(MaxLineBytes - 16);
}

} // namespace

QByteArray encode(const Message &message)
{
    switch (message.kind) {
    case Message::Kind::Take:
        return "take\n";
    case Message::Kind::Given:
        return "given " + secondText(message.second) + '\n';
    case Message::Kind::Refused:
        return "refused " + reasonText(message.reason) + '\n';
    case Message::Kind::Issued:
        return "issued " + secondText(message.second) + '\n';
    case Message::Kind::Ending:
        return "ending " + reasonText(message.reason) + '\n';
    }
    return {};
}

std::optional<Message> decode(const QByteArray &line)
{
    if (line.size() > MaxLineBytes)
        return std::nullopt;
    const qsizetype space = line.indexOf(' ');
    const QByteArray word = space < 0 ? line : line.left(space);
    const QByteArray rest = space < 0 ? QByteArray() : line.mid(space + 1);
    // "take" carries nothing: "take now" has a space and falls through to no message.
    if (word == "take" && space < 0)
        return Message::take();
    if (word == "given" || word == "issued") {
        const std::optional<QDateTime> second = secondOf(rest);
        if (!second)
            return std::nullopt;
        return word == "given" ? Message::given(*second) : Message::issued(*second);
    }
    if (word == "refused")
        return Message::refused(QString::fromUtf8(rest));
    if (word == "ending")
        return Message::ending(QString::fromUtf8(rest));
    return std::nullopt;
}

} // namespace corvane::handover
