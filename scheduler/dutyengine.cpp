#include "dutyengine.h"

#include "clock.h"
#include "clocktext.h"
#include "matcher.h"
#include "player.h"
#include "playjournal.h"
#include "schedulefiles.h"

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
}

DutyEngine::~DutyEngine()
{
    stop();
}

void DutyEngine::start(const QString &dataFolder)
{
    m_dataFolder = dataFolder;
    const ScheduleFiles files(dataFolder);
    files.createSetupDir();
    m_schedule.start(files);
    m_passwordCheck.setStored(files.readPassword());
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
    connect(&journal, &PlayJournal::playLogged, this, &DutyEngine::dutyStatusChanged);
    emit dutyStatusChanged();
}

void DutyEngine::tickNow()
{
    m_commandTicker.tickNow();
    m_clockTicker.tickNow();
}

void DutyEngine::commandsDue(const QString &clockText)
{
    const QString before = m_runner.lastMatched();
    m_runner.clockChanged(clockText);
    if (m_runner.lastMatched() == before)
        return;
    emit secondIssued(m_runner.lastMatched());
    // After the second's commands went out: a view never delays a call.
    emit dutyStatusChanged();
}

void DutyEngine::clockTicked(const QString &clockText)
{
    if (clockText == m_clockText)
        return;
    m_clockText = clockText;
    emit clockTextChanged(clockText);
}

std::chrono::steady_clock::time_point DutyEngine::soundMomentOf(const QString &clockText) const
{
    // The second's start on the clock, carried over to the monotonic clock
    // the player times by; a second already past sounds at once.
    const QDateTime now = m_clock.now();
    QDateTime due = now; // in the clock's own time spec
    due.setDate(dateOfClockText(now, clockText));
    due.setTime(QTime::fromString(clockText, QStringLiteral("HH:mm:ss")));
    if (!due.isValid())
        return {};
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(now.msecsTo(due));
}

std::optional<NextCall> DutyEngine::nextCall() const
{
    const QString &after = m_runner.lastMatched();
    return corvane::nextCall(m_schedule.live(), after.isEmpty() ? corvane::clockText(m_clock.now().time()) : after);
}

std::optional<DutyEntry> DutyEngine::lastPlay() const
{
    if (!m_journal)
        return std::nullopt;
    std::optional<DutyEntry> last = m_journal->lastPlay();
    if (last)
        last->when = last->when.addMSecs(m_startDelay.count());
    return last;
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
}

} // namespace corvane
