#pragma once

#include "clock.h"
#include "clocktext.h"
#include "matcher.h"
#include "player.h"

#include <QDebug>
#include <QStringList>

namespace corvane::test {

// A player that writes down every command as "stop" or "open NAME", with the
// clock text of the moment in front when it is given a clock. Prepare hints
// go into a list of their own as "prepare NAME", so they never mix with
// the commands that decide what plays.
class RecordingPlayer final : public Player
{
public:
    explicit RecordingPlayer(const Clock *clock = nullptr)
        : m_clock(clock)
    {
    }
    void stop() override { commands << stamped(QStringLiteral("stop")); }
    void openAt(const QString &name, TimePoint) override { commands << stamped(QStringLiteral("open ") + name); }
    void prepare(const QString &name) override
    {
        preparations << stamped(QStringLiteral("prepare ") + name);
    }

    QStringList commands;
    QStringList preparations;

private:
    QString stamped(const QString &command) const
    {
        return m_clock ? clockText(m_clock->now().time()) + u' ' + command : command;
    }
    const Clock *m_clock;
};

// The same words for a list of matcher commands.
inline QStringList describe(const QList<PlayerCommand> &commands)
{
    QStringList out;
    for (const PlayerCommand &c : commands)
        out << (c.kind == PlayerCommand::Stop ? QStringLiteral("stop")
                                              : QStringLiteral("open ") + c.name);
    return out;
}

// Prints both lists, one command a line, when they differ, so a failed
// comparison of long command lists shows where they part.
inline bool sameCommands(const QStringList &actual, const QStringList &expected)
{
    if (actual == expected)
        return true;
    qWarning().noquote() << "actual commands:\n " << actual.join(QStringLiteral("\n  "));
    qWarning().noquote() << "expected commands:\n " << expected.join(QStringLiteral("\n  "));
    return false;
}

} // namespace corvane::test
