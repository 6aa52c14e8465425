#pragma once

#include "dutyentry.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <utility>

namespace corvane {

class DutyLog;

// Turns each play and what the player later says about it into one line of
// the duty log.
//
// A play is a stop-and-open: the runner, manual play and the emergency call
// report it with opened() the moment the command went out. Its outcome comes
// a little later from the player: the first sound reached the output
// (soundReachedOutput), or the player finished without a sound
// (playerFinished), having said of an entry that there is no such file
// (fileMissing) or that it could not be played (playFailed). Only then is the
// line written, with the time the command went out, so each play is one
// line. A playlist goes on past an entry that is missing or unplayable, so
// such a word is only held: the play is missing or failed when nothing of
// it sounded, and the first such word is the one written.
//
// The player plays one open at a time, and every open replaces the one
// before; so the player's word always concerns the newest open, and a word
// that comes when no open waits (its line is already written) is ignored.
// An open still waiting when the next open or 停号 goes out never sounded:
// it is written as stopped (or missing or failed, when an entry was). An open that hears nothing within the outcome
// timeout is written as failed, so a silent player (no sound server) still
// leaves its line.
class PlayJournal : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultOutcomeTimeout{10000};

    explicit PlayJournal(DutyLog &log, std::chrono::milliseconds outcomeTimeout = DefaultOutcomeTimeout,
                         QObject *parent = nullptr);

    // A stop-and-open of `file` went out at `when`. `field` is the schedule
    // field whose time fired, DutyEntry::NoField for a manual play or the
    // emergency call; `role` its name ("起床号 时间1", dutyrole::manual(...),
    // dutyrole::emergency()).
    void opened(const QDateTime &when, int field, const QString &role, const QString &file);
    // 停号 went out at `when`: the open waiting is written as stopped, then
    // the line of 停号 itself.
    void stopped(const QDateTime &when);
    // The operator ended the program with 退出 at `when`: the open waiting
    // is written as stopped, then a line that says no call sounds until the
    // program is started again, so the log shows why the calls stopped
    // (or `detail`, when given: who plays the calls now).
    void quit(const QDateTime &when, const QString &detail = {});
    // A line of its own, written at once: a call that never sounded
    // (skipped), a step of the clock. Any open waiting goes on waiting.
    void note(const DutyEntry &entry);

    // The player's word about the newest open: its first sound reached the
    // output; an entry of it is missing or could not be played (held until
    // the player finishes); the player finished the open.
    void soundReachedOutput();
    void fileMissing(const QString &reason = {});
    void playFailed(const QString &reason = {});
    void playerFinished();

    bool waiting() const { return m_pending.has_value(); }
    // The last play written (not 停号): what the window shows as the last
    // outcome.
    std::optional<DutyEntry> lastPlay() const { return m_lastPlay; }
    // The newest open, as opened (no outcome), until 停号 or 退出: what
    // plays now when the player says something plays.
    std::optional<DutyEntry> lastOpened() const { return m_lastOpened; }

signals:
    // A play's line was written.
    void playLogged(const corvane::DutyEntry &entry);

private:
    void finish(DutyOutcome outcome, const QString &detail);
    // Writes the waiting play with the word held for it, else as `otherwise`.
    void finishWaiting(DutyOutcome otherwise, const QString &detail);

    DutyLog &m_log;
    std::chrono::milliseconds m_outcomeTimeout;
    QTimer m_timeout;
    std::optional<DutyEntry> m_pending;
    // The first entry of the waiting open that was missing or failed.
    std::optional<std::pair<DutyOutcome, QString>> m_held;
    std::optional<DutyEntry> m_lastPlay;
    std::optional<DutyEntry> m_lastOpened;
};

} // namespace corvane
