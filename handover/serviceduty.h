#pragma once

#include "callkeeper.h"
#include "handovermessage.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace corvane {

class DutyLog;

// The service's side of the hand-over: whether corvaned issues the calls of
// its data folder now, or a window (corvane) does and the service stands by
// to take them back.
//
// - At start it plays when the folder's lock is free; when a window holds
//   it (a window started before the service), it waits and tries the lock
//   every LockRetry, and plays from the next second once it is free.
// - A window asks for the calls (take): the service stops at a whole
//   second S (it issued S-1 and nothing after), lets the lock go and answers
//   "given S"; the window issues from S on.
// - The window tells each second it issued. When its connection closes (退出,
//   the session's end, a crash), the service takes the lock back as soon as
//   it is free and issues from the second after the window's last one,
//   catching up the seconds between (none are missed, none sound twice), or
//   from S when the window issued none.
// - Its end (SIGTERM) stops the calls.
//
// Each change of who plays is one duty-log line, role 交接, outcome handover,
// whose detail starts with who plays from which second: "corvaned plays the
// calls from 08:00:01", "corvane plays the calls from 08:00:01", "nobody
// plays the calls from 08:00:01".
class ServiceDuty : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds LockRetry{100};

    enum class State {
        Idle,           // not started
        Playing,        // the service issues the calls
        StandingBy,     // a window issues them
        WaitingForLock, // nobody may issue until the lock is free
        Ended,
    };

    using Now = std::function<QDateTime()>;
    ServiceDuty(Now now, CallKeeper &keeper, FolderLock &lock, DutyLog &log, QObject *parent = nullptr);

    void start();
    State state() const { return m_state; }

    // The window asks for the calls: "given S", or "refused" when they are
    // not the service's to give.
    handover::Message takeRequested();
    // What the window says while it has the calls.
    void windowIssued(const QDateTime &second);
    void windowEnding(const QString &reason);
    // The window's connection closed.
    void windowGone();

    // The service ends (`why`: "SIGTERM"): its calls stop, the log says so.
    void end(const QString &why);

    // Tries the lock now, as the retry timer does.
    void retryLock();

signals:
    void stateChanged(corvane::ServiceDuty::State state);

private:
    void setState(State state);
    void play(const QDateTime &first, const QString &why);
    void note(const QString &detail);
    static QString secondText(const QDateTime &second);

    Now m_now;
    CallKeeper &m_keeper;
    FolderLock &m_lock;
    DutyLog &m_log;
    State m_state = State::Idle;
    QTimer m_retry;
    // While a window has the calls: the second it got them from, the last
    // second it issued, and what it said at its end.
    QDateTime m_givenFrom;
    QDateTime m_windowLast;
    QString m_windowEnding;
    // Waiting for the lock: the first second to issue once it is free
    // (invalid: the next second), and why the service plays again.
    QDateTime m_resumeFrom;
    QString m_resumeWhy;
};

} // namespace corvane
