/*
 * Holds each play until the player's word or a timeout decides its outcome, then writes it as one
 * entry to the duty log. opened() sets the pending entry and starts the single-shot timer.
 * finish() is the only place that writes a play: it clears the pending entry and held word, stops
 * the timer and emits playLogged. When finishWaiting closes a play, a held missing or failed word
 * wins over the stop or timeout reason.
 */
#include "playjournal.h"

#include "dutylog.h"

namespace corvane {

PlayJournal::PlayJournal(DutyLog &log, std::chrono::milliseconds outcomeTimeout, QObject *parent)
    : QObject(parent)
    , m_log(log)
    , m_outcomeTimeout(outcomeTimeout)
{
    // The timeout runs on the monotonic clock: a wall clock set back or
    // forward does not move it.
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(outcomeTimeout);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        // With the default 10000 ms the detail reads "within 10 s".
        finishWaiting(DutyOutcome::Failed,
                      QStringLiteral("no sound reached the output within %1 s")
                          .arg(double(m_outcomeTimeout.count()) / 1000.0));
    });
}

void PlayJournal::opened(const QDateTime &when, int field, const QString &role, const QString &file)
{
    // The previous open is closed before m_pending is replaced; otherwise it would be overwritten
    // without a line.
    finishWaiting(DutyOutcome::Stopped, QStringLiteral("a later call stopped it before its first sound"));
    DutyEntry entry;
    entry.when = when;
    entry.field = field;
    entry.role = role;
    entry.file = file;
    m_pending = entry;
    m_lastOpened = entry;
    m_timeout.start();
}

void PlayJournal::stopped(const QDateTime &when)
{
    // The waiting play is written before the 停号 line, so the file keeps them in that order.
    finishWaiting(DutyOutcome::Stopped, QStringLiteral("停号 stopped it before its first sound"));
    m_lastOpened.reset();
    DutyEntry entry;
    entry.when = when;
    entry.role = dutyrole::stop();
    entry.outcome = DutyOutcome::Stopped;
    m_log.write(entry);
}

void PlayJournal::quit(const QDateTime &when, const QString &detail)
{
    finishWaiting(DutyOutcome::Stopped, QStringLiteral("退出 ended the program before its first sound"));
    m_lastOpened.reset();
    DutyEntry entry;
    entry.when = when;
    entry.role = dutyrole::quit();
    entry.outcome = DutyOutcome::Quit;
    entry.detail = detail.isEmpty()
                       ? QStringLiteral("the operator quit the program: no call sounds until it is started again")
                       : detail;
    m_log.write(entry);
}

void PlayJournal::note(const DutyEntry &entry)
{
    m_log.write(entry);
}

void PlayJournal::soundReachedOutput()
{
    // A sound means played even when an entry was held as missing or failed; finish drops the held
    // word.
    finish(DutyOutcome::Played, {});
}

void PlayJournal::fileMissing(const QString &reason)
{
    // Only the first word for the waiting open is kept; with nothing pending, the word is dropped.
    if (m_pending && !m_held)
        m_held = {DutyOutcome::Missing, reason};
}

void PlayJournal::playFailed(const QString &reason)
{
    if (m_pending && !m_held)
        m_held = {DutyOutcome::Failed, reason};
}

void PlayJournal::playerFinished()
{
    finishWaiting(DutyOutcome::Failed, QStringLiteral("it ended without a sound reaching the output"));
}

void PlayJournal::finishWaiting(DutyOutcome otherwise, const QString &detail)
{
    // An entry that was missing or failed is the better account of a play
    // that never sounded than how it came to an end.
    if (m_held) {
        // finish() forgets the held word: take it out first.
        const auto [outcome, heldDetail] = *std::exchange(m_held, std::nullopt);
        finish(outcome, heldDetail);
    } else {
        finish(otherwise, detail);
    }
}

void PlayJournal::finish(DutyOutcome outcome, const QString &detail)
{
    // Words arriving after the line was written find nothing pending and do nothing.
    if (!m_pending)
        return;
    m_timeout.stop();
    m_held.reset();
    DutyEntry entry = *std::exchange(m_pending, std::nullopt);
    entry.outcome = outcome;
    entry.detail = detail;
    m_log.write(entry);
    m_lastPlay = entry;
    emit playLogged(entry);
}

} // namespace corvane
