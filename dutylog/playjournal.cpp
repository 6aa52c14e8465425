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
        finish(DutyOutcome::Failed,
               QStringLiteral("no sound reached the output within %1 s")
                   .arg(double(m_outcomeTimeout.count()) / 1000.0));
    });
}

void PlayJournal::opened(const QDateTime &when, int field, const QString &role, const QString &file)
{
    finish(DutyOutcome::Stopped, QStringLiteral("a later call stopped it before its first sound"));
    DutyEntry entry;
    entry.when = when;
    entry.field = field;
    entry.role = role;
    entry.file = file;
    m_pending = entry;
    m_timeout.start();
}

void PlayJournal::stopped(const QDateTime &when)
{
    finish(DutyOutcome::Stopped, QStringLiteral("停号 stopped it before its first sound"));
    DutyEntry entry;
    entry.when = when;
    entry.role = dutyrole::stop();
    entry.outcome = DutyOutcome::Stopped;
    m_log.write(entry);
}

void PlayJournal::soundReachedOutput()
{
    finish(DutyOutcome::Played, {});
}

void PlayJournal::fileMissing(const QString &reason)
{
    finish(DutyOutcome::Missing, reason);
}

void PlayJournal::playFailed(const QString &reason)
{
    finish(DutyOutcome::Failed, reason);
}

void PlayJournal::finish(DutyOutcome outcome, const QString &detail)
{
    if (!m_pending)
        return;
    m_timeout.stop();
    DutyEntry entry = *std::exchange(m_pending, std::nullopt);
    entry.outcome = outcome;
    entry.detail = detail;
    m_log.write(entry);
    m_lastPlay = entry;
    emit playLogged(entry);
}

} // namespace corvane
