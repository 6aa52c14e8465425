#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

namespace corvane {

class Clock;
class PlayJournal;
class Player;
class ScheduleTable;

// Runs the matcher once per new second against the table in memory and
// sends its commands to the player. When the clock jumped forward by a few
// seconds (a stalled event loop), the skipped seconds are matched first, in
// order, so no scheduled call is silently lost. When the wall clock is set
// back by up to a minute (a time sync), the seconds already matched are not
// matched again, so no call sounds twice.
//
// Each open can be reported to a play journal, with the time field that
// fired it and the moment it went out (for a second caught up late, that
// moment, not the second's own time), so the duty log says when each call
// really went out and what became of it.
//
// Each new second it also looks a few seconds ahead and asks the player to
// prepare what the nearest coming second would open, so that a call can
// start the moment its second comes. The hint is repeated every second with
// the table as it then stands, so edits made in between are followed.
class ScheduleRunner
{
public:
    // How far ahead the coming seconds are matched for the prepare hint.
    static constexpr int PrepareAheadSeconds = 3;

    ScheduleRunner(const ScheduleTable &table, Player &player);

    // Called with each second's clock text just before that second is
    // matched, so the table can be switched first (at midnight, the new
    // day's table is in place before 00:00:00 is matched).
    using SecondHook = std::function<void(const QString &clockText)>;
    void setBeforeEachSecond(SecondHook hook);

    // Every open from now on is reported to `journal` as it goes out, timed
    // by `clock`. Both must outlive the runner.
    void reportTo(PlayJournal &journal, const Clock &clock);

    // The moment a second's opens are to sound, asked for each second as it
    // is matched. Without it they sound as soon as the player can.
    using SoundMoment = std::function<std::chrono::steady_clock::time_point(const QString &clockText)>;
    void setSoundMoment(SoundMoment moment);

    // The latest second matched; empty before the first.
    const QString &lastMatched() const { return m_lastMatched; }
    // Counts `clockText` as the latest second matched: the next change
    // matches the seconds after it (empty: only the next change's own).
    // A program taking the calls over from another starts so.
    void setLastMatched(const QString &clockText) { m_lastMatched = clockText; }

    // The clock label changed to `clockText`. A second already matched runs
    // nothing. The table is read at each call, so edits made between two
    // seconds are in force at the next one.
    void clockChanged(const QString &clockText);

private:
    void prepareAhead(const QString &clockText, const QList<int> &firing);

    const ScheduleTable &m_table;
    Player &m_player;
    SecondHook m_beforeEachSecond;
    SoundMoment m_soundMoment;
    PlayJournal *m_journal = nullptr;
    const Clock *m_clock = nullptr;
    QString m_lastMatched;
};

} // namespace corvane
