#include "dutyengine.h"

#include "clock.h"
#include "clocktext.h"
#include "dayaheadcheck.h"
#include "dutylogformat.h"
#include "matcher.h"
#include "player.h"
#include "playjournal.h"
#include "schedulefiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace corvane {

DutyEngine::DutyEngine(const Clock &clock, Player &player, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_player(player)
    , m_startDelay(player.startDelay())
    , m_schedule(clock, m_editor)
    , m_runner(m_schedule.live(), player)
    , m_commandTicker(clock)
    , m_clockTicker(clock)
{
    m_commandTicker.setLeadMs(int(m_startDelay.count()));
    connect(&m_commandTicker, &ClockTicker::tick, this, &DutyEngine::commandsDue);
    connect(&m_clockTicker, &ClockTicker::tick, this, &DutyEngine::clockTicked);
    // Each second's table is decided just before the second is matched: at
    // midnight the new day's table plays 00:00:00.
    m_runner.setBeforeEachSecond([this](const QString &second) { m_schedule.secondDue(second); });
    m_runner.setSoundMoment([this](const QString &second) { return soundMomentOf(second); });
    connect(&m_schedule, &LiveSchedule::editorReplaced, this, &DutyEngine::editorReplaced);
    connect(&m_schedule, &LiveSchedule::liveWeekdayChanged, this, &DutyEngine::liveWeekdayChanged);
    connect(&m_schedule, &LiveSchedule::liveWeekdayChanged, this, &DutyEngine::dutyStatusChanged);
    connect(&m_schedule, &LiveSchedule::todaysTableDecided, this, &DutyEngine::todaysTableDecided);
    // Whenever today's table is decided or saved, its files are looked for
    // before their calls come; a date's decision is also written down.
    connect(&m_schedule, &LiveSchedule::todaysTableDecided, this, [this] {
        noteTodaysTable();
        checkDayAhead();
    });
    connect(&m_schedule, &LiveSchedule::saved, this, &DutyEngine::checkDayAhead);
    connect(&m_dayAhead, &DayAheadChecker::checked, this, &DutyEngine::dayAheadChecked);
    m_player.setProgressListener([this](const Player::Progress &progress) { progressReported(progress); });
}

DutyEngine::~DutyEngine()
{
    stop();
    m_player.setProgressListener({});
}

void DutyEngine::start(const QString &dataFolder)
{
    m_dataFolder = dataFolder;
    const ScheduleFiles files(dataFolder);
    files.createSetupDir();
    loadDateExceptions();
    m_schedule.start(files);
    m_passwordCheck.setStored(files.readPassword());
    m_lastPlayAtStart = lastPlayInLog();
    m_commandTicker.start();
    m_clockTicker.start();
}

void DutyEngine::stop()
{
    m_commandTicker.stop();
    m_clockTicker.stop();
}

bool DutyEngine::isRunning() const
{
    return m_commandTicker.isActive() || m_clockTicker.isActive();
}

void DutyEngine::reportTo(PlayJournal &journal)
{
    m_journal = &journal;
    m_runner.reportTo(journal, m_clock);
    connect(&journal, &PlayJournal::playLogged, this, &DutyEngine::playLogged);
    emit dutyStatusChanged();
}

void DutyEngine::tickNow()
{
    tickCommands();
    tickClock();
}

void DutyEngine::tickCommands()
{
    m_commandTicker.tickNow();
}

void DutyEngine::tickClock()
{
    m_clockTicker.tickNow();
}

void DutyEngine::commandsDue(const QString &clockText)
{
    // Another program issues the calls meanwhile.
    if (m_holdingCalls)
        return;
    const QDateTime now = m_clock.now();
    const QDateTime due = momentOf(now, clockText);
    const QDateTime lastDue = std::exchange(m_lastDue, due);
    const QString skippedWhy = lastDue.isValid() && due.isValid() ? noteStep(now, lastDue, due) : QString();
    // The calls jumped over on the day before the jump come from its table,
    // which is live until the runner puts a new day's in place.
    if (!skippedWhy.isEmpty())
        noteSkipped(now, lastDue, due, skippedWhy);
    const QString before = m_runner.lastMatched();
    m_runner.clockChanged(clockText);
    if (!skippedWhy.isEmpty() && due.date() != lastDue.date()) {
        // Then those of the new day, from its start, in its table.
        QDateTime dayStart = due;
        dayStart.setTime(QTime(0, 0));
        noteSkipped(now, dayStart.addSecs(-1), due, skippedWhy);
    }
    if (m_runner.lastMatched() == before)
        return;
    emit secondIssued(m_runner.lastMatched());
    // After the second's commands went out: a view never delays a call.
    emit dutyStatusChanged();
}

QString DutyEngine::noteStep(const QDateTime &now, const QDateTime &lastDue, const QDateTime &due)
{
    // One second on from the last is the clock as it should run.
    const qint64 step = lastDue.secsTo(due) - 1;
    if (std::abs(step) <= LoggedStepSeconds || !m_journal)
        return {};
    const QString from = lastDue.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString to = due.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    DutyEntry entry;
    entry.when = now;
    entry.role = dutyrole::clock();
    entry.outcome = DutyOutcome::Stepped;
    entry.detail = step > 0 ? QStringLiteral("forward %1 s, from %2 to %3 (set forward, or the program held up)")
                                  .arg(step)
                                  .arg(from, to)
                            : QStringLiteral("back %1 s, from %2 to %3").arg(-step).arg(from, to);
    m_journal->note(entry);
    if (step <= CatchUpSeconds)
        return {};
    return QStringLiteral("its second passed unplayed: the clock jumped forward %1 s, from %2 to %3, more than the "
                          "%4 s caught up")
        .arg(step)
        .arg(from, to)
        .arg(CatchUpSeconds);
}

void DutyEngine::noteSkipped(const QDateTime &now, const QDateTime &from, const QDateTime &to, const QString &why)
{
    if (!m_journal)
        return;
    const ScheduleTable &table = m_schedule.live();
    // Only the seconds of one day, the date the live table is for: a jump
    // over whole days leaves those days' calls to the step's own line.
    const QDate date = from.addSecs(1).date();
    QList<int> seconds = firingSeconds(table);
    std::sort(seconds.begin(), seconds.end());
    for (const int second : std::as_const(seconds)) {
        QDateTime at = from;
        at.setDate(date);
        at.setTime(QTime(0, 0).addSecs(second));
        if (at <= from || at >= to)
            continue;
        const QString text = clockTextOfSecond(second);
        for (const int field : firingFields(table, text)) {
            DutyEntry entry;
            entry.when = now;
            entry.field = field;
            entry.role = ScheduleTable::fieldRole(field);
            entry.file = fileOfTimeField(table, field);
            entry.outcome = DutyOutcome::Skipped;
            entry.detail = text + QStringLiteral(": ") + why;
            m_journal->note(entry);
            raiseAlert({DutyAlert::Kind::NotSounded, now, notSoundedText(text, entry)});
        }
    }
}

void DutyEngine::clockTicked(const QString &clockText)
{
    if (clockText == m_clockText)
        return;
    m_clockText = clockText;
    emit clockTextChanged(clockText);
    // The dates file edited meanwhile (corvanectl dates, the window, an
    // editor) counts within a second or two; one stat a second tells.
    if (!m_dataFolder.isEmpty() && DateExceptions::stampOf(m_dataFolder) != m_datesStamp) {
        loadDateExceptions();
        m_schedule.setDateExceptions(m_dates);
        emit dateExceptionsChanged();
    }
}

void DutyEngine::loadDateExceptions()
{
    m_datesStamp = DateExceptions::stampOf(m_dataFolder);
    DateExceptions dates;
    if (!dates.load(m_dataFolder))
        qWarning("corvane: %s", qPrintable(dates.readError()));
    m_dates = dates;
    m_schedule.setDateExceptions(m_dates);
}

QString DutyEngine::todaysTableText() const
{
    const QDate date = m_schedule.date();
    const std::optional<DateException> &exception = m_schedule.todaysException();
    const QString comment =
        exception && !exception->comment.trimmed().isEmpty() ? QStringLiteral(" (%1)").arg(exception->comment.trimmed())
                                                            : QString();
    switch (m_schedule.liveReason()) {
    case LiveSchedule::Reason::Off:
        return QStringLiteral("no table: %1 is off in setup/dates.txt%2, nothing sounds today")
            .arg(DateExceptions::dateText(date), comment);
    case LiveSchedule::Reason::Exception:
        return QStringLiteral("table of weekday %1: %2 plays it by setup/dates.txt%3")
            .arg(m_schedule.liveWeekday())
            .arg(DateExceptions::dateText(date), comment);
    case LiveSchedule::Reason::Chosen:
        return QStringLiteral("table of weekday %1: chosen by the operator").arg(m_schedule.liveWeekday());
    case LiveSchedule::Reason::Today:
        break;
    }
    return QStringLiteral("table of weekday %1: %2's own").arg(m_schedule.liveWeekday()).arg(DateExceptions::dateText(date));
}

void DutyEngine::noteTodaysTable()
{
    // While another program issues the calls, it writes these lines.
    if (!m_journal || m_holdingCalls)
        return;
    DutyEntry entry;
    entry.when = m_clock.now();
    entry.role = dutyrole::table();
    entry.outcome = DutyOutcome::Table;
    entry.detail = todaysTableText();
    m_journal->note(entry);
}

void DutyEngine::checkDayAhead()
{
    if (m_dataFolder.isEmpty())
        return;
    // Off the clock's thread: a slow or hanging path holds up no call.
    m_dayAhead.check(m_schedule.live(), m_dataFolder);
}

void DutyEngine::dayAheadChecked(const QList<DayAheadFinding> &findings)
{
    m_dayAheadFindings = findings;
    // Each finding is written once a day, however often it is found again.
    const QDate today = m_schedule.date();
    if (today != m_warnedDate) {
        m_warnedDate = today;
        m_warned.clear();
        m_alerted.clear();
    }
    if (m_journal && !m_holdingCalls) {
        for (const DayAheadFinding &finding : findings) {
            const QString key = finding.text();
            if (m_warned.contains(key))
                continue;
            m_warned.insert(key);
            DutyEntry entry;
            entry.when = m_clock.now();
            entry.field = finding.field;
            entry.role = ScheduleTable::fieldRole(finding.field);
            entry.file = finding.file;
            entry.outcome = DutyOutcome::Warning;
            entry.detail = finding.time + QStringLiteral(": ") + finding.reason;
            if (!finding.location.isEmpty() && finding.location != finding.file)
                entry.detail += QStringLiteral(" (looked for at %1)").arg(finding.location);
            if (finding.playlistLine > 0)
                entry.detail += QStringLiteral(", line %1 of its playlist").arg(finding.playlistLine);
            entry.detail += QStringLiteral(", found before its time");
            m_journal->note(entry);
        }
    }
    // The window shows each new finding where a failed call shows, until
    // the operator has seen it.
    for (const DayAheadFinding &finding : findings) {
        if (m_alerted.contains(finding.text()))
            continue;
        m_alerted.insert(finding.text());
        DutyAlert alert;
        alert.kind = DutyAlert::Kind::Warning;
        alert.text = finding.text();
        raiseAlert(alert);
    }
    emit dayAheadFindingsChanged();
}

QDateTime DutyEngine::momentOf(const QDateTime &now, const QString &clockText) const
{
    const int second = secondOfDay(clockText);
    if (second < 0)
        return {};
    QDateTime moment = now; // in the clock's own time zone
    moment.setDate(dateOfClockText(now, clockText));
    moment.setTime(QTime::fromMSecsSinceStartOfDay(second * 1000));
    return moment;
}

std::chrono::steady_clock::time_point DutyEngine::soundMomentOf(const QString &clockText) const
{
    // The second's start on the clock, carried over to the monotonic clock
    // the player times by; a second already past sounds at once.
    const QDateTime now = m_clock.now();
    const QDateTime due = momentOf(now, clockText);
    if (!due.isValid())
        return {};
    return m_clock.steadyNow() + std::chrono::milliseconds(now.msecsTo(due));
}

std::optional<NextCall> DutyEngine::nextCall() const
{
    const QString &after = m_runner.lastMatched();
    return corvane::nextCall(m_schedule.live(), after.isEmpty() ? corvane::clockText(m_clock.now().time()) : after);
}

bool DutyEngine::liveTableIsTodays() const
{
    switch (liveReason()) {
    case LiveSchedule::Reason::Today:
        return true;
    case LiveSchedule::Reason::Chosen:
        return liveWeekday() == m_clock.now().date().dayOfWeek() % 7 + 1;
    case LiveSchedule::Reason::Exception:
    case LiveSchedule::Reason::Off:
        // A date exception decides: not the weekday's own table.
        return false;
    }
    return false;
}

std::optional<DutyEntry> DutyEngine::lastPlay() const
{
    std::optional<DutyEntry> last = m_journal ? m_journal->lastPlay() : std::nullopt;
    if (!last)
        return m_lastPlayAtStart;
    last->when = last->when.addMSecs(m_startDelay.count());
    return last;
}

std::optional<DutyEntry> DutyEngine::lastPlayInLog() const
{
    const QDateTime now = m_clock.now();
    QFile file(dutylogformat::filePath(m_dataFolder, now.date()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<DutyEntry> last;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const std::optional<dutylogformat::Line> line = dutylogformat::parseLine(bytes);
        if (!line)
            continue;
        const std::optional<DutyOutcome> outcome = outcomeFromName(line->outcome);
        // A play of a call, an item, by hand or the emergency call; not the
        // line of 停号 itself, nor the recorder's, the clock's or 退出.
        const bool play = outcome
                          && (*outcome == DutyOutcome::Played || *outcome == DutyOutcome::Missing
                              || *outcome == DutyOutcome::Failed || *outcome == DutyOutcome::Skipped
                              || (*outcome == DutyOutcome::Stopped && line->role != dutyrole::stop()));
        if (!play)
            continue;
        if (line->field == DutyEntry::NoField && !line->role.startsWith(dutyrole::manual(QString()).trimmed())
            && line->role != dutyrole::emergency())
            continue;
        DutyEntry entry;
        entry.when = now;
        entry.when.setTime(line->time);
        entry.field = line->field;
        entry.role = line->role;
        entry.file = line->file;
        entry.outcome = *outcome;
        entry.detail = line->detail;
        // A skipped call's line is written when the jump was seen; its own
        // second leads the detail ("08:00:00: ...").
        if (*outcome == DutyOutcome::Skipped) {
            const QTime second = QTime::fromString(entry.detail.left(8), QStringLiteral("HH:mm:ss"));
            if (second.isValid())
                entry.when.setTime(second);
        } else {
            entry.when = entry.when.addMSecs(m_startDelay.count());
        }
        last = entry;
    }
    return last;
}

void DutyEngine::playLogged(const DutyEntry &play)
{
    if (!notSoundedReason(play.outcome).isEmpty()) {
        const QDateTime due = play.when.addMSecs(m_startDelay.count());
        raiseAlert({DutyAlert::Kind::NotSounded, m_clock.now(),
                    notSoundedText(corvane::clockText(due.time()), play)});
    }
    emit dutyStatusChanged();
}

void DutyEngine::raiseAlert(DutyAlert alert)
{
    if (!alert.raised.isValid())
        alert.raised = m_clock.now();
    m_alerts.prepend(alert);
    emit dutyStatusChanged();
}

void DutyEngine::acknowledgeAlerts()
{
    if (m_alerts.isEmpty())
        return;
    m_alerts.clear();
    emit dutyStatusChanged();
}

void DutyEngine::progressReported(const Player::Progress &progress)
{
    m_progress = progress;
    emit dutyStatusChanged();
}

std::optional<DutyEngine::NowPlaying> DutyEngine::nowPlaying() const
{
    if (m_progress.entry.isEmpty())
        return std::nullopt;
    NowPlaying now;
    if (m_journal) {
        if (const std::optional<DutyEntry> opened = m_journal->lastOpened())
            now.name = playName(*opened);
    }
    // A URL's or a path's last part alike.
    now.file = QFileInfo(m_progress.entry).fileName();
    if (now.file.isEmpty())
        now.file = m_progress.entry;
    now.position = m_progress.position;
    now.duration = m_progress.duration;
    return now;
}

void DutyEngine::playByHand(const QString &role, const QString &file)
{
    issue({PlayerCommand::stop(), PlayerCommand::open(file)}, m_player, [this, &role, &file](const PlayerCommand &) {
        if (m_journal)
            m_journal->opened(m_clock.now(), DutyEntry::NoField, role, file);
    });
}

void DutyEngine::stopByHand()
{
    const QDateTime when = m_clock.now();
    issue({PlayerCommand::stop()}, m_player);
    if (m_journal)
        m_journal->stopped(when);
    // Nothing plays now, whether or not the player says so.
    progressReported({});
}

void DutyEngine::quitByOperator()
{
    if (m_journal)
        m_journal->quit(m_clock.now(), m_quitDetail);
}

QDateTime DutyEngine::holdCalls()
{
    m_holdingCalls = true;
    if (m_lastDue.isValid())
        return m_lastDue.addSecs(1);
    const QDateTime now = m_clock.now();
    QDateTime next = now;
    next.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return next.addSecs(1);
}

void DutyEngine::resumeCallsFrom(const QDateTime &first)
{
    m_holdingCalls = false;
    if (!first.isValid()) {
        m_lastDue = QDateTime();
        m_runner.setLastMatched(QString());
        return;
    }
    // As if the second before `first` had just gone out: the next tick
    // matches from `first` on, and a step from it is logged as usual.
    const QDateTime before = first.addSecs(-1);
    m_lastDue = before;
    m_runner.setLastMatched(corvane::clockText(before.time()));
}

} // namespace corvane
