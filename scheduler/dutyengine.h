#pragma once

#include "clockticker.h"
#include "dateexceptions.h"
#include "dayaheadcheck.h"
#include "dutyalert.h"
#include "dutyentry.h"
#include "liveschedule.h"
#include "nextcall.h"
#include "passwordcheck.h"
#include "player.h"
#include "schedulerunner.h"
#include "scheduletable.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

namespace corvane {

class Clock;
class PlayJournal;

// The duty engine: the schedule as it runs, apart from any window. It owns
// the clock's ticks, the live schedule (which weekday's table plays and why,
// the switch at midnight), the runner that sends each second's commands to
// the player, the plays by hand and 停号, and what all of them report to the
// duty log. A view shows what it publishes (the clock text, the live weekday,
// the next call, the last outcome) and edits the editor's table, whose edits
// count from the next second on.
//
// Time is the clock's own. A player needs its start delay between an open
// and the first sample: the commands of second S go out that long before S
// (a ticker of its own aims there), and each open names S itself as the
// moment to sound. The clock text changes when the clock's second begins, and
// the duty log gets the clock's time at which each command went out.
//
// What never sounded leaves a trace too: when the clock moves by more than
// a few seconds between two ticks (set forward or back, or the program held
// up), the duty log gets a line of the step; when it jumped forward beyond
// the minute the runner catches up, each call whose second it jumped over
// gets a line "skipped", with why.
//
// What the operator must not miss is kept as alerts until acknowledged: each
// call or item the duty log records as missing, failed or skipped raises
// one, and so can a warning from outside (raiseAlert). While something
// plays, the player's progress says how far it has got (nowPlaying). At
// start the last play in today's duty log is the last outcome, until a
// play of this run is written.
class DutyEngine : public QObject
{
    Q_OBJECT
public:
    // A move of the clock between two ticks by more than this many seconds
    // beyond the one expected is logged as a step.
    static constexpr int LoggedStepSeconds = 5;
    // A jump forward by more than this many seconds is not caught up: the
    // calls of the seconds jumped over are logged as skipped.
    static constexpr int CatchUpSeconds = 60;

    // `clock` and `player` must outlive the engine.
    DutyEngine(const Clock &clock, Player &player, QObject *parent = nullptr);
    ~DutyEngine() override;

    // The data folder is `dataFolder`: its setup folder is made when
    // missing, today's table is loaded into the editor and plays, the
    // password is read, and the ticks start (the first at once).
    void start(const QString &dataFolder);
    void stop();
    bool isRunning() const;

    // Every scheduled play, manual play and 停号 from now on is reported to
    // `journal`, which must outlive the engine; the last outcome follows it.
    void reportTo(PlayJournal &journal);

    // One tick by hand, for tests over a virtual clock: the commands of the
    // second due within the start delay, then the clock text of now.
    void tickNow();
    // Either tick alone, as each of the two tickers ticks.
    void tickCommands();
    void tickClock();

    // The table the view shows and edits; the live schedule decides when it
    // is the one that plays.
    ScheduleTable &editor() { return m_editor; }
    const ScheduleTable &editor() const { return m_editor; }
    LiveSchedule &schedule() { return m_schedule; }
    const LiveSchedule &schedule() const { return m_schedule; }
    const QString &dataFolder() const { return m_dataFolder; }
    // Unlocks manual mode for the password in the data folder's file.
    PasswordCheck &passwordCheck() { return m_passwordCheck; }
    const PasswordCheck &passwordCheck() const { return m_passwordCheck; }

    // The clock's second as last ticked ("08:00:00"); empty before start.
    const QString &clockText() const { return m_clockText; }
    int liveWeekday() const { return m_schedule.liveWeekday(); }
    LiveSchedule::Reason liveReason() const { return m_schedule.liveReason(); }
    // Whether the table that plays is today's own: not when another weekday
    // was chosen (today's weekday chosen again is today's).
    bool liveTableIsTodays() const;
    // What sounds next today in the live table, after the last second whose
    // commands went out (before the first, after the clock's second).
    std::optional<NextCall> nextCall() const;
    // The last play written to the duty log, timed by when it was to sound:
    // the start delay after its command went out (a call of 09:00:00 reads
    // 09:00:00). None before a journal is given or a play written.
    std::optional<DutyEntry> lastPlay() const;
    // The date exceptions in force (setup/dates.txt, read at start and
    // again within a second of any change to the file).
    const DateExceptions &dateExceptions() const { return m_dates; }
    // Which table today plays and why, in the duty log's words.
    QString todaysTableText() const;
    // What the last day-ahead check found wrong with the files that today's
    // table names: missing, not a regular file, no sound. It runs at start,
    // when the date's table is decided, after each save, and after a change
    // of today's date exception.
    const QList<DayAheadFinding> &dayAheadFindings() const { return m_dayAheadFindings; }

    // What plays now and how far it has got, as the player last said; none
    // when nothing plays (or the player does not say).
    struct NowPlaying
    {
        QString name; // the call or item: "音乐一", "手动 音乐一", "紧急集合号"
        QString file; // the entry that sounds, its file name alone
        std::chrono::milliseconds position{0};
        std::chrono::milliseconds duration{0}; // zero while unknown
    };
    std::optional<NowPlaying> nowPlaying() const;

    // The alerts not yet acknowledged, newest first.
    const QList<DutyAlert> &unacknowledgedAlerts() const { return m_alerts; }
    // Keeps `alert` until acknowledged; its time of raising is the clock's
    // when none is given.
    void raiseAlert(DutyAlert alert);
    // The operator has seen them: all alerts are dropped.
    void acknowledgeAlerts();

    // The player's start delay, by which the commands go out early.
    std::chrono::milliseconds startDelay() const { return m_startDelay; }

    // A play by hand: stop, then `file` as soon as the player can, reported
    // with `role` ("手动 音乐一", "紧急集合号").
    void playByHand(const QString &role, const QString &file);
    // 停号: whatever plays stops, reported.
    void stopByHand();
    // The operator quit the program (退出): the calls end for the day, and
    // the duty log says so (in `quitDetail` when one is set).
    void quitByOperator();
    // What the line of 退出 says instead of "no call sounds until it is
    // started again": a program that hands the calls back to the service
    // says who plays them now. Empty: the usual words.
    void setQuitDetail(const QString &detail) { m_quitDetail = detail; }

    // Handing the calls over between two programs of one data folder, at a
    // whole second: one issues up to second S-1 and nothing after, the
    // other from S on, and neither catches up the seconds the other had.
    //
    // Stops issuing calls (the clock text goes on): the commands of no
    // further second go out until resumeCallsFrom(). Returns the first
    // second not issued, S: the second after the last one whose commands
    // went out, or after the clock's current second when none did yet.
    QDateTime holdCalls();
    // Issues calls again, from second `first` on: the seconds from `first`
    // up to the clock's current one are caught up as the runner catches up
    // a stalled loop (when within CatchUpSeconds), none before `first`.
    // Invalid `first`: from the next tick's second on, as at a fresh start.
    // While it holds them, which table plays and the day-ahead findings are
    // not written to the duty log either: the program issuing the calls
    // writes them.
    // May be called before start(): the first tick then keeps to it.
    void resumeCallsFrom(const QDateTime &first);
    bool isHoldingCalls() const { return m_holdingCalls; }
    // The last second whose commands went out; invalid before the first.
    QDateTime lastIssuedSecond() const { return m_lastDue; }

    // The tickers, for tests that look at their timers.
    const ClockTicker &clockTicker() const { return m_clockTicker; }
    const ClockTicker &commandTicker() const { return m_commandTicker; }

signals:
    // The clock's second changed: what a clock label shows.
    void clockTextChanged(const QString &clockText);
    // The live weekday changed (a choice, or a new date).
    void liveWeekdayChanged(int weekday);
    // The editor's table was replaced as a whole (at start, a choice, a new
    // date): the view shows it again.
    void editorReplaced();
    // The next call or the last outcome may read differently now: a second's
    // commands went out, a play was written, the live table changed.
    void dutyStatusChanged();
    // The commands of second `clockText` have all gone out.
    void secondIssued(const QString &clockText);
    // Today's table was decided anew (start, a new date, today's exception
    // changed); liveWeekday() and the live reason say what it is.
    void todaysTableDecided();
    // The dates file changed on disk and was read again.
    void dateExceptionsChanged();
    // A day-ahead check ended: dayAheadFindings() holds what it found.
    void dayAheadFindingsChanged();

private:
    void loadDateExceptions();
    void noteTodaysTable();
    void checkDayAhead();
    void dayAheadChecked(const QList<DayAheadFinding> &findings);
    void commandsDue(const QString &clockText);
    void clockTicked(const QString &clockText);
    std::chrono::steady_clock::time_point soundMomentOf(const QString &clockText) const;
    QDateTime momentOf(const QDateTime &now, const QString &clockText) const;
    // Logs a step of the clock from the second due at the last tick to
    // `due`; returns why the seconds between were not caught up, empty when
    // they were (or none lay between).
    QString noteStep(const QDateTime &now, const QDateTime &lastDue, const QDateTime &due);
    // Logs as skipped the calls of the live table at the seconds after
    // `from` and before `to` on the date of the second after `from`.
    void noteSkipped(const QDateTime &now, const QDateTime &from, const QDateTime &to, const QString &why);
    void playLogged(const DutyEntry &play);
    void progressReported(const Player::Progress &progress);
    // The last play in today's duty log in the data folder, timed as
    // lastPlay() times a play.
    std::optional<DutyEntry> lastPlayInLog() const;

    const Clock &m_clock;
    Player &m_player;
    PlayJournal *m_journal = nullptr;
    std::chrono::milliseconds m_startDelay;
    QString m_dataFolder;
    ScheduleTable m_editor;
    LiveSchedule m_schedule;
    ScheduleRunner m_runner;
    PasswordCheck m_passwordCheck;
    // Ticks each second the start delay ahead, for its commands.
    ClockTicker m_commandTicker;
    // Ticks as each second begins, for its text.
    ClockTicker m_clockTicker;
    QString m_clockText;
    // The second due at the last command tick.
    QDateTime m_lastDue;
    DateExceptions m_dates;
    DateExceptions::FileStamp m_datesStamp;
    DayAheadChecker m_dayAhead;
    QList<DayAheadFinding> m_dayAheadFindings;
    // The findings already written to the duty log today.
    QSet<QString> m_warned;
    // The findings already shown as alerts today.
    QSet<QString> m_alerted;
    QDate m_warnedDate;
    QList<DutyAlert> m_alerts;
    Player::Progress m_progress;
    // The last play of today's log when the engine started.
    std::optional<DutyEntry> m_lastPlayAtStart;
    bool m_holdingCalls = false;
    QString m_quitDetail;
};

} // namespace corvane
