/*
 * Decides whether the service or a window issues a data folder's calls, moving through Idle,
 * Playing, StandingBy, WaitingForLock and Ended. The service plays only while it holds the folder
 * lock. takeRequested releases the lock to a window, and windowGone or a retry tick takes it back
 * through retryLock and play. Every change of who plays writes one duty-log entry through note.
 */
#include "serviceduty.h"

#include "dutylog.h"

namespace corvane {

ServiceDuty::ServiceDuty(Now now, CallKeeper &keeper, FolderLock &lock, DutyLog &log, QObject *parent)
    : QObject(parent)
    , m_now(std::move(now))
    , m_keeper(keeper)
    , m_lock(lock)
    , m_log(log)
{
    m_retry.setInterval(LockRetry);
    connect(&m_retry, &QTimer::timeout, this, &ServiceDuty::retryLock);
}

QString ServiceDuty::secondText(const QDateTime &second)
{
    return second.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

void ServiceDuty::note(const QString &detail)
{
    DutyEntry entry;
    entry.when = m_now();
    entry.role = dutyrole::handover();
    entry.outcome = DutyOutcome::Handover;
    entry.detail = detail;
    m_log.write(entry);
}

void ServiceDuty::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void ServiceDuty::start()
{
    // Calls stop before the lock is tried, so nothing is issued while another process may hold it.
    m_keeper.holdCalls();
    m_resumeFrom = QDateTime();
    m_resumeWhy = QStringLiteral("started");
    setState(State::WaitingForLock);
    if (!m_lock.tryAcquire()) {
        note(QStringLiteral("corvane plays the calls still: it holds the folder's lock, started before corvaned, "
                            "which takes the calls once the lock is free"));
        m_resumeWhy = QStringLiteral("the folder's lock came free");
        m_retry.start();
        return;
    }
    play(QDateTime(), m_resumeWhy);
}

void ServiceDuty::play(const QDateTime &first, const QString &why)
{
    m_retry.stop();
    m_keeper.resumeCallsFrom(first);
    // This is for the log only: an invalid first reads as now plus one, so at 08:00:00 the entry
    // says 08:00:01.
    const QDateTime from = first.isValid() ? first : m_now().addSecs(1);
    note(QStringLiteral("corvaned plays the calls from %1 (%2)").arg(secondText(from), why));
    setState(State::Playing);
}

handover::Message ServiceDuty::takeRequested()
{
    if (m_state != State::Playing)
        return handover::Message::refused(QStringLiteral("the service does not hold the calls"));
    const QDateTime first = m_keeper.holdCalls();
    // The lock goes only after the calls have stopped at S, so the window can take it with no
    // second issued twice.
    m_lock.release();
    m_givenFrom = first;
    // Clears what an earlier window said, so it cannot move this hand-over's resume point.
    m_windowLast = QDateTime();
    m_windowEnding.clear();
    note(QStringLiteral("corvane plays the calls from %1 (its window took them; corvaned stands by)")
             .arg(secondText(first)));
    setState(State::StandingBy);
    return handover::Message::given(first);
}

void ServiceDuty::windowIssued(const QDateTime &second)
{
    if (m_state == State::StandingBy && second.isValid())
        m_windowLast = second;
}

void ServiceDuty::windowEnding(const QString &reason)
{
    if (m_state == State::StandingBy)
        m_windowEnding = reason;
}

void ServiceDuty::windowGone()
{
    if (m_state != State::StandingBy)
        return;
    // From the second after the window's last, or the one it was given.
    m_resumeFrom = m_windowLast.isValid() ? m_windowLast.addSecs(1) : m_givenFrom;
    m_resumeWhy = m_windowEnding.isEmpty() ? QStringLiteral("the window ended without a word: a crash or a kill")
                                           : QStringLiteral("the window ended: %1").arg(m_windowEnding);
    setState(State::WaitingForLock);
    // The lock is tried at once; the timer runs only if the window's process still holds it.
    retryLock();
    if (m_state == State::WaitingForLock)
        m_retry.start();
}

void ServiceDuty::retryLock()
{
    // A late timer tick after play or end does nothing.
    if (m_state != State::WaitingForLock)
        return;
    if (!m_lock.tryAcquire())
        return;
    play(m_resumeFrom, m_resumeWhy);
}

void ServiceDuty::end(const QString &why)
{
    m_retry.stop();
    const State was = m_state;
    setState(State::Ended);
    // Only a playing service holds the lock and issues calls, so only then are the calls stopped
    // and the lock freed. While standing by, the window keeps playing.
    if (was == State::Playing) {
        const QDateTime first = m_keeper.holdCalls();
        note(QStringLiteral("nobody plays the calls from %1: corvaned ended (%2)").arg(secondText(first), why));
        m_lock.release();
    } else if (was == State::StandingBy) {
        note(QStringLiteral("corvane plays the calls still: corvaned ended (%1) while its window had them").arg(why));
    }
}

} // namespace corvane
