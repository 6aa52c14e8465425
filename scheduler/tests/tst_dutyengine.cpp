// The duty engine alone, over a virtual clock and a player that writes down
// what it is told: no window, no widget library in the process. A whole day
// and the first seconds of the next are ticked second by second, as the
// engine's two tickers tick them: each second's commands the player's start
// delay ahead of it, its clock text as it begins.
#include "clock.h"
#include "clocktext.h"
#include "dateexceptions.h"
#include "dutyengine.h"
#include "dutylog.h"
#include "dutylogformat.h"
#include "fieldfile.h"
#include "player.h"
#include "playjournal.h"
#include "schedulefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>


using namespace corvane;
using namespace std::chrono_literals;

namespace {

constexpr int Sunday = 1;
constexpr int Monday = 2;
// Sunday 13 December 2026.
const QDate SundayDate(2026, 12, 13);

// The virtual clock runs in UTC: a day of local-time arithmetic would
// spend most of the test's time in time-zone look-ups.
QDateTime at(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, QTimeZone::utc());
}

QString timeText(const QDateTime &at)
{
    return at.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

// Writes each command as the virtual clock reads when it came, and for an
// open the moment it is to sound, on the same clock: "05:59:59.921 open
// 起床号.mp3 sounds 06:00:00.000", or "sounds soon" for an open without a
// moment. Every open's first sound reaches the output at once.
class DayPlayer final : public Player
{
public:
    DayPlayer(const VirtualClock &clock, std::chrono::milliseconds delay)
        : m_clock(clock)
        , m_delay(delay)
    {
    }
    void stop() override { commands << timeText(m_clock.now()) + QStringLiteral(" stop"); }
    void openAt(const QString &name, TimePoint soundAt) override
    {
        const QDateTime now = m_clock.now();
        QString sounds = QStringLiteral("soon");
        if (soundAt != TimePoint()) {
            const auto ahead = std::chrono::duration_cast<std::chrono::milliseconds>(soundAt - m_clock.steadyNow());
            sounds = timeText(now.addMSecs(ahead.count()));
        }
        commands << QStringLiteral("%1 open %2 sounds %3").arg(timeText(now), name, sounds);
        opened = true;
    }
    std::chrono::milliseconds startDelay() const override { return m_delay; }

    QStringList commands;
    bool opened = false;

private:
    const VirtualClock &m_clock;
    std::chrono::milliseconds m_delay;
};

// The lines of plays, calls skipped and clock steps: which table plays and
// the files found missing ahead (written as the day's table is decided,
// and from a check on a thread of its own) are tested on their own.
QList<DutyEntry> plays(const MemoryDutyLog &log)
{
    QList<DutyEntry> entries;
    for (const DutyEntry &entry : log.entries()) {
        if (entry.outcome != DutyOutcome::Table && entry.outcome != DutyOutcome::Warning)
            entries << entry;
    }
    return entries;
}

// A player that says how far what plays has got when the test says so.
class ReportingPlayer final : public Player
{
public:
    void stop() override { reportProgress({}); }
    void openAt(const QString &name, TimePoint) override { opened << name; }
    void say(const Progress &progress) { reportProgress(progress); }
    QStringList opened;
};

// A data folder whose tables are given field by field.
struct Folder
{
    Folder() { QVERIFY(dir.isValid()); }
    void write(int weekday, int index, const QString &text) const
    {
        const ScheduleFiles files(dir.path());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setup")));
        QVERIFY(FieldFile::save(files.fieldPath(index, weekday), text));
    }
    QTemporaryDir dir;
};

} // namespace

class tst_DutyEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wholeDay_callsAtTheirSecondsMidnightSwitchesJournalGetsEachPlay();
    void tickers_aimAtTheSecondAndTheDelayAheadOfIt_data();
    void tickers_aimAtTheSecondAndTheDelayAheadOfIt();
    void status_nextCallLiveWeekdayAndLastOutcome();
    void playByHand_soundsSoonAndIsReported();
    void clockSteps_loggedAndCallsJumpedOverSkipped_data();
    void clockSteps_loggedAndCallsJumpedOverSkipped();
    void dateExceptions_decideTodaysTable_data();
    void dateExceptions_decideTodaysTable();
    void dayAhead_missingFileLoggedOnceBeforeItsTime();
    void alerts_keptUntilAcknowledgedNewestFirst_data();
    void alerts_keptUntilAcknowledgedNewestFirst();
    void nowPlaying_followsThePlayersProgress();
    void lastPlay_afterARestartFromTodaysLog();
};

void tst_DutyEngine::initTestCase()
{
    // The engine is logic: the test process holds no widget library.
    QVERIFY(!QCoreApplication::instance()->inherits("QApplication"));
    QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
}

// Sunday and Monday each have calls, a music item and a call in the last
// and first second of the day. The engine runs from Sunday 00:00:00 to
// Monday 00:00:10, every second, each second's commands 80 ms ahead of it.
void tst_DutyEngine::wholeDay_callsAtTheirSecondsMidnightSwitchesJournalGetsEachPlay()
{
    Folder folder;
    folder.write(Sunday, ScheduleTable::bugleTimeIndex(0, 0), QStringLiteral("06:00:00"));
    folder.write(Sunday, ScheduleTable::bugleTimeIndex(6, 0), QStringLiteral("23:59:59"));
    folder.write(Sunday, ScheduleTable::musicTimeIndex(1), QStringLiteral("12:00:00"));
    folder.write(Sunday, ScheduleTable::musicPathIndex(1), QStringLiteral("D:\\音乐\\午休.mp3"));
    folder.write(Monday, ScheduleTable::bugleTimeIndex(0, 0), QStringLiteral("00:00:00"));
    folder.write(Monday, ScheduleTable::bugleTimeIndex(1, 0), QStringLiteral("00:00:07"));
    // Monday's table holds Sunday's music time too: it must not sound on
    // Sunday, nor Sunday's calls after midnight.
    folder.write(Monday, ScheduleTable::musicTimeIndex(2), QStringLiteral("12:00:01"));

    VirtualClock clock(at(SundayDate, QTime(0, 0, 0)));
    DayPlayer player(clock, 80ms);
    MemoryDutyLog log;
    PlayJournal journal(log);
    DutyEngine engine(clock, player);
    QCOMPARE(engine.startDelay(), 80ms);
    engine.reportTo(journal);
    QSignalSpy weekdays(&engine, &DutyEngine::liveWeekdayChanged);
    int shown = 0;
    QString wrongText;
    QDateTime second = clock.now();
    connect(&engine, &DutyEngine::clockTextChanged, this, [&](const QString &text) {
        ++shown;
        if (text != clockText(second.time()) && wrongText.isEmpty())
            wrongText = clock.now().toString(Qt::ISODateWithMs) + QStringLiteral(" shows ") + text;
    });
    engine.start(folder.dir.path());
    engine.stop(); // ticked by hand below
    QCOMPARE(engine.liveWeekday(), Sunday);

    QElapsedTimer took;
    took.start();
    const QDateTime end(SundayDate.addDays(1), QTime(0, 0, 10));
    for (second = second.addSecs(1); second <= end; second = second.addSecs(1)) {
        // The commands' tick: just past the start delay before the second.
        clock.setNow(second.addMSecs(-80 + ClockTicker::MarginMs));
        engine.tickCommands();
        if (std::exchange(player.opened, false))
            journal.soundReachedOutput();
        // The clock's tick: just past the second's start.
        clock.setNow(second.addMSecs(ClockTicker::MarginMs));
        engine.tickClock();
    }
    const qint64 elapsedMs = took.elapsed();

    QVERIFY2(wrongText.isEmpty(), qPrintable(wrongText));
    QCOMPARE(shown, 24 * 3600 + 11); // every second once, the first at start
    QCOMPARE(engine.clockText(), QStringLiteral("00:00:10"));
    QCOMPARE(player.commands, (QStringList{
        QStringLiteral("05:59:59.921 stop"),
        QStringLiteral("05:59:59.921 open 起床号.mp3 sounds 06:00:00.000"),
        QStringLiteral("11:59:59.921 stop"),
        QStringLiteral("11:59:59.921 open D:\\音乐\\午休.mp3 sounds 12:00:00.000"),
        QStringLiteral("23:59:58.921 stop"),
        QStringLiteral("23:59:58.921 open 熄灯号.mp3 sounds 23:59:59.000"),
        QStringLiteral("23:59:59.921 stop"),
        QStringLiteral("23:59:59.921 open 起床号.mp3 sounds 00:00:00.000"),
        QStringLiteral("00:00:06.921 stop"),
        QStringLiteral("00:00:06.921 open 出操号.mp3 sounds 00:00:07.000"),
    }));
    // Midnight's commands came from Monday's table: the switch came with them.
    QCOMPARE(weekdays.count(), 1);
    QCOMPARE(weekdays.at(0).at(0).toInt(), Monday);
    QCOMPARE(engine.liveWeekday(), Monday);
    QCOMPARE(engine.liveReason(), LiveSchedule::Reason::Today);

    // Each play is a line, at the clock's time its command went out.
    QStringList lines;
    for (const DutyEntry &entry : log.entries()) {
        // Which table plays, and the files found missing ahead, are lines
        // of their own (see dateExceptions_decideTodaysTable).
        if (entry.outcome == DutyOutcome::Table || entry.outcome == DutyOutcome::Warning)
            continue;
        lines << QStringLiteral("%1 %2 %3 %4").arg(entry.when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), entry.role, entry.file,
                                                   outcomeName(entry.outcome));
    }
    QCOMPARE(lines, (QStringList{
        QStringLiteral("2026-12-13T05:59:59.921 起床号 时间1 起床号.mp3 played"),
        QStringLiteral("2026-12-13T11:59:59.921 音乐一 时间 D:\\音乐\\午休.mp3 played"),
        QStringLiteral("2026-12-13T23:59:58.921 熄灯号 时间1 熄灯号.mp3 played"),
        QStringLiteral("2026-12-13T23:59:59.921 起床号 时间1 起床号.mp3 played"),
        QStringLiteral("2026-12-14T00:00:06.921 出操号 时间1 出操号.mp3 played"),
    }));
    // How fast is for the benchmarks to judge; the figure is shown.
    qInfo("a day and ten seconds in %lld ms", elapsedMs);
}

void tst_DutyEngine::tickers_aimAtTheSecondAndTheDelayAheadOfIt_data()
{
    QTest::addColumn<int>("msec");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("commandInterval");
    QTest::addColumn<int>("clockInterval");
    QTest::newRow("no delay: both at the second") << 500 << 0 << 501 << 501;
    QTest::newRow("mid-second") << 500 << 80 << 421 << 501;
    QTest::newRow("inside the delay: the next second's commands went out at start") << 950 << 80 << 971 << 51;
    QTest::newRow("just past the commands' tick") << 921 << 80 << 1000 << 80;
}

void tst_DutyEngine::tickers_aimAtTheSecondAndTheDelayAheadOfIt()
{
    QFETCH(int, msec);
    QFETCH(int, delay);
    QFETCH(int, commandInterval);
    QFETCH(int, clockInterval);
    Folder folder;
    VirtualClock clock(at(SundayDate, QTime(8, 0, 0, msec)));
    DayPlayer player(clock, std::chrono::milliseconds(delay));
    DutyEngine engine(clock, player);
    QSignalSpy issued(&engine, &DutyEngine::secondIssued);
    engine.start(folder.dir.path());
    QVERIFY(engine.isRunning());
    QCOMPARE(engine.commandTicker().armedInterval(), commandInterval);
    QCOMPARE(engine.clockTicker().armedInterval(), clockInterval);
    // The label shows the clock's own second; the commands went out for
    // the second due within the delay.
    QCOMPARE(engine.clockText(), QStringLiteral("08:00:00"));
    QCOMPARE(issued.count(), 1);
    QCOMPARE(issued.at(0).at(0).toString(), msec + delay >= 1000 ? QStringLiteral("08:00:01") : QStringLiteral("08:00:00"));
    engine.stop();
    QVERIFY(!engine.isRunning());
}

// What a view shows: the next call after the last second whose commands
// went out, the live weekday and why, the last play at the moment it was to
// sound.
void tst_DutyEngine::status_nextCallLiveWeekdayAndLastOutcome()
{
    Folder folder;
    folder.write(Sunday, ScheduleTable::bugleTimeIndex(0, 0), QStringLiteral("08:00:01"));
    folder.write(Sunday, ScheduleTable::bugleTimeIndex(1, 0), QStringLiteral("09:00:00"));
    folder.write(Monday, ScheduleTable::bugleTimeIndex(0, 0), QStringLiteral("07:00:00"));
    folder.write(Monday, ScheduleTable::bugleTimeIndex(1, 0), QStringLiteral("10:00:00"));
    VirtualClock clock(at(SundayDate, QTime(8, 0, 0, 500)));
    DayPlayer player(clock, 80ms);
    MemoryDutyLog log;
    PlayJournal journal(log);
    DutyEngine engine(clock, player);
    engine.reportTo(journal);
    QSignalSpy status(&engine, &DutyEngine::dutyStatusChanged);
    engine.start(folder.dir.path());
    QVERIFY(engine.nextCall());
    QCOMPARE(engine.nextCall()->time, QStringLiteral("08:00:01"));
    QVERIFY(!engine.lastPlay());

    clock.setNow(at(SundayDate, QTime(8, 0, 0, 921)));
    engine.tickNow();
    QCOMPARE(engine.clockText(), QStringLiteral("08:00:00"));
    QVERIFY(engine.nextCall());
    QCOMPARE(engine.nextCall()->time, QStringLiteral("09:00:00"));
    QCOMPARE(engine.nextCall()->caption, QStringLiteral("出操号"));
    journal.soundReachedOutput();
    QCOMPARE(plays(log).size(), 1);
    QCOMPARE(timeText(plays(log).at(0).when), QStringLiteral("08:00:00.921"));
    QVERIFY(engine.lastPlay());
    // The line of the last outcome names the second it sounded.
    QCOMPARE(timeText(engine.lastPlay()->when), QStringLiteral("08:00:01.001"));
    QVERIFY(status.count() >= 2);

    // The operator's choice of Monday: it plays, and says why.
    QSignalSpy weekdays(&engine, &DutyEngine::liveWeekdayChanged);
    engine.schedule().choose(Monday);
    QCOMPARE(weekdays.count(), 1);
    QCOMPARE(engine.liveWeekday(), Monday);
    QCOMPARE(engine.liveReason(), LiveSchedule::Reason::Chosen);
    QVERIFY(engine.nextCall()); // Monday's 07:00:00 is past
    QCOMPARE(engine.nextCall()->time, QStringLiteral("10:00:00"));
    // An edit of the editor's table counts from the next second on.
    engine.editor().setField(ScheduleTable::bugleTimeIndex(2, 0), QStringLiteral("08:00:03"));
    clock.setNow(at(SundayDate, QTime(8, 0, 2, 921)));
    engine.tickNow();
    QCOMPARE(player.commands.constLast(),
             QStringLiteral("08:00:02.921 open %1 sounds 08:00:03.000").arg(ScheduleTable::bugleCallFile(2)));
    engine.stop();
}

void tst_DutyEngine::playByHand_soundsSoonAndIsReported()
{
    Folder folder;
    VirtualClock clock(at(SundayDate, QTime(10, 15, 22, 600)));
    DayPlayer player(clock, 80ms);
    MemoryDutyLog log;
    PlayJournal journal(log);
    DutyEngine engine(clock, player);
    engine.reportTo(journal);
    engine.start(folder.dir.path());
    engine.stop();
    engine.playByHand(QStringLiteral("手动 音乐一"), QStringLiteral("/m/one.mp3"));
    engine.stopByHand();
    QCOMPARE(player.commands, (QStringList{
        QStringLiteral("10:15:22.600 stop"),
        QStringLiteral("10:15:22.600 open /m/one.mp3 sounds soon"),
        QStringLiteral("10:15:22.600 stop"),
    }));
    QCOMPARE(plays(log).size(), 2);
    QCOMPARE(plays(log).at(0).role, QStringLiteral("手动 音乐一"));
    QCOMPARE(plays(log).at(0).outcome, DutyOutcome::Stopped);
    QCOMPARE(plays(log).at(1).role, dutyrole::stop());
    QVERIFY(engine.lastPlay());
    QCOMPARE(timeText(engine.lastPlay()->when), QStringLiteral("10:15:22.680"));
}

// Each row ticks the engine at the clock times given ("HH:MM:SS" on the
// start's day, "+HH:MM:SS" on the day after), the commands going out with
// the second (no start delay), and lists the duty log's lines as "role
// outcome" with the step's size ("forward 3594 s") or the skipped call's
// second.
void tst_DutyEngine::clockSteps_loggedAndCallsJumpedOverSkipped_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("an hour forward: a line, and every call jumped over skipped")
        << QTime(8, 0, 9) << QStringList{"08:00:10", "09:00:05"}
        << QStringList{"时钟 stepped forward 3594 s", "起床号 时间1 skipped 08:00:30", "出操号 时间1 skipped 08:30:00",
                       "收操号 时间1 skipped 09:00:00"}
        << QStringList{};
    QTest::newRow("half a minute forward: a line, the call caught up")
        << QTime(8, 0, 9) << QStringList{"08:00:10", "08:00:41"} << QStringList{"时钟 stepped forward 30 s"}
        << QStringList{"起床号.mp3"};
    QTest::newRow("a minute and a half forward: not caught up")
        << QTime(8, 0, 9) << QStringList{"08:00:10", "08:01:41"}
        << QStringList{"时钟 stepped forward 90 s", "起床号 时间1 skipped 08:00:30"} << QStringList{};
    QTest::newRow("ten seconds back: a line, nothing sounds twice")
        << QTime(8, 0, 29) << QStringList{"08:00:30", "08:00:20", "08:00:25", "08:00:30", "08:00:31"}
        << QStringList{"时钟 stepped back 11 s"} << QStringList{"起床号.mp3"};
    QTest::newRow("two hours back: a line, the calls sound again")
        << QTime(10, 0) << QStringList{"10:00:01", "08:00:29", "08:00:30"}
        << QStringList{"时钟 stepped back 7173 s"} << QStringList{"起床号.mp3"};
    QTest::newRow("a few seconds either way: no line")
        << QTime(8, 0, 4) << QStringList{"08:00:05", "08:00:10", "08:00:06", "08:00:07"} << QStringList{}
        << QStringList{};
    QTest::newRow("over midnight: each day's calls from its own table")
        << QTime(23, 0) << QStringList{"23:00:01", "+01:00:00"}
        << QStringList{"时钟 stepped forward 7198 s", "熄灯号 时间1 skipped 23:30:00", "起床号 时间2 skipped 00:10:00"}
        << QStringList{};
}

void tst_DutyEngine::clockSteps_loggedAndCallsJumpedOverSkipped()
{
    QFETCH(QTime, start);
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, opened);
    Folder folder;
    folder.write(Sunday, ScheduleTable::bugleTimeIndex(0, 0), QStringLiteral("08:00:30"));
    folder.write(Sunday, ScheduleTable::bugleTimeIndex(1, 0), QStringLiteral("08:30:00"));
    folder.write(Sunday, ScheduleTable::bugleTimeIndex(2, 0), QStringLiteral("09:00:00"));
    folder.write(Sunday, ScheduleTable::bugleTimeIndex(6, 0), QStringLiteral("23:30:00"));
    folder.write(Monday, ScheduleTable::bugleTimeIndex(0, 1), QStringLiteral("00:10:00"));
    VirtualClock clock(at(SundayDate, start));
    DayPlayer player(clock, 0ms);
    MemoryDutyLog log;
    PlayJournal journal(log);
    DutyEngine engine(clock, player);
    engine.reportTo(journal);
    engine.start(folder.dir.path());
    engine.stop();
    for (const QString &tick : ticks) {
        const bool nextDay = tick.startsWith(u'+');
        clock.setNow(at(nextDay ? SundayDate.addDays(1) : SundayDate,
                        QTime::fromString(nextDay ? tick.mid(1) : tick, QStringLiteral("HH:mm:ss"))));
        engine.tickNow();
    }
    QStringList written;
    for (const DutyEntry &entry : plays(log)) {
        const QString detail =
            entry.outcome == DutyOutcome::Stepped ? entry.detail.section(u',', 0, 0) : entry.detail.left(8);
        written << QStringLiteral("%1 %2 %3").arg(entry.role, outcomeName(entry.outcome), detail);
    }
    QCOMPARE(written, lines);
    QStringList opens;
    for (const QString &command : std::as_const(player.commands)) {
        if (command.contains(QStringLiteral(" open ")))
            opens << command.section(u' ', 2, 2);
    }
    QCOMPARE(opens, opened);
}


namespace {

const QDate MondayDate(2026, 12, 14);
constexpr int Saturday = 7;

void writeDates(const QString &folder, const QByteArray &content)
{
    const QString path = DateExceptions::filePath(folder);
    if (content.isEmpty()) {
        QFile::remove(path);
        return;
    }
    const DateExceptions dates = DateExceptions::fromBytes(content);
    DateExceptions written = dates;
    written.setPath(path);
    QVERIFY(written.save());
}

} // namespace

void tst_DutyEngine::dateExceptions_decideTodaysTable_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QByteArray>("dates");
    QTest::addColumn<QTime>("changeAt");
    QTest::addColumn<QByteArray>("changedDates");
    QTest::addColumn<QStringList>("sounded");
    QTest::addColumn<QStringList>("tables");

    const QDateTime before7 = at(MondayDate, QTime(6, 59, 50));
    const QDateTime after7 = at(MondayDate, QTime(7, 0, 3));
    const QString own = QStringLiteral("table of weekday 2: 2026-12-14's own");
    const QString saturdays = QStringLiteral("table of weekday 7: 2026-12-14 plays it by setup/dates.txt");
    QTest::newRow("no exception: Monday's own")
        << before7 << after7 << QByteArray() << QTime() << QByteArray()
        << QStringList{"07:00:00 起床号.mp3"} << QStringList{own};
    QTest::newRow("Monday plays Saturday's table")
        << before7 << after7 << QByteArray("2026-12-14 7 # 调休\n") << QTime() << QByteArray()
        << QStringList{"07:00:01 出操号.mp3"} << QStringList{saturdays + QStringLiteral(" (调休)")};
    QTest::newRow("Monday off: nothing sounds")
        << before7 << after7 << QByteArray("2026-12-14 off\n") << QTime() << QByteArray() << QStringList()
        << QStringList{QStringLiteral("no table: 2026-12-14 is off in setup/dates.txt, nothing sounds today")};
    QTest::newRow("tomorrow's exception, across midnight")
        << at(SundayDate, QTime(23, 59, 57)) << at(MondayDate, QTime(0, 0, 7)) << QByteArray("2026-12-14 7\n")
        << QTime() << QByteArray() << QStringList{"00:00:05 出操号.mp3"}
        << QStringList{QStringLiteral("table of weekday 1: 2026-12-13's own"), saturdays};
    QTest::newRow("set for today while running")
        << before7 << after7 << QByteArray() << QTime(6, 59, 55) << QByteArray("2026-12-14 7\n")
        << QStringList{"07:00:01 出操号.mp3"} << QStringList{own, saturdays};
    QTest::newRow("removed for today while running")
        << before7 << after7 << QByteArray("2026-12-14 7\n") << QTime(6, 59, 55) << QByteArray()
        << QStringList{"07:00:00 起床号.mp3"} << QStringList{saturdays, own};
    QTest::newRow("another date's exception set while running changes nothing")
        << before7 << after7 << QByteArray() << QTime(6, 59, 55) << QByteArray("2026-12-15 off\n")
        << QStringList{"07:00:00 起床号.mp3"} << QStringList{own};
}

// A date exception decides which table the date plays: another weekday's,
// or none; at start, at midnight, and within a second or two of the dates
// file changing under the running engine. The duty log says which and why.
void tst_DutyEngine::dateExceptions_decideTodaysTable()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QByteArray, dates);
    QFETCH(QTime, changeAt);
    QFETCH(QByteArray, changedDates);
    QFETCH(QStringList, sounded);
    QFETCH(QStringList, tables);

    Folder folder;
    folder.write(Monday, ScheduleTable::bugleTimeIndex(0, 0), QStringLiteral("00:00:03"));
    folder.write(Monday, ScheduleTable::bugleTimeIndex(0, 1), QStringLiteral("07:00:00"));
    folder.write(Saturday, ScheduleTable::bugleTimeIndex(1, 0), QStringLiteral("00:00:05"));
    folder.write(Saturday, ScheduleTable::bugleTimeIndex(1, 1), QStringLiteral("07:00:01"));
    writeDates(folder.dir.path(), dates);

    VirtualClock clock(start);
    DayPlayer player(clock, 80ms);
    MemoryDutyLog log;
    PlayJournal journal(log);
    DutyEngine engine(clock, player);
    engine.reportTo(journal);
    engine.start(folder.dir.path());
    engine.stop(); // ticked by hand below
    for (QDateTime second = start.addSecs(1); second <= end; second = second.addSecs(1)) {
        if (changeAt.isValid() && second.time() == changeAt)
            writeDates(folder.dir.path(), changedDates);
        clock.setNow(second.addMSecs(-80 + ClockTicker::MarginMs));
        engine.tickCommands();
        clock.setNow(second.addMSecs(ClockTicker::MarginMs));
        engine.tickClock();
    }

    QStringList heard;
    for (const QString &command : std::as_const(player.commands)) {
        const QStringList words = command.split(u' ');
        if (words.value(1) == QLatin1String("open"))
            heard << words.value(4).left(8) + u' ' + words.value(2);
    }
    QCOMPARE(heard, sounded);
    QStringList decided;
    for (const DutyEntry &entry : log.entries()) {
        if (entry.outcome == DutyOutcome::Table) {
            QCOMPARE(entry.role, QStringLiteral("时间表"));
            decided << entry.detail;
        }
    }
    QCOMPARE(decided, tables);
}

// A file that today's table names and that is missing is found before its
// call comes, off the clock's thread, and logged once as a warning, however
// often the day is checked again (each save checks it).
void tst_DutyEngine::dayAhead_missingFileLoggedOnceBeforeItsTime()
{
    Folder folder;
    folder.write(Monday, ScheduleTable::musicTimeIndex(1), QStringLiteral("08:00:00"));
    folder.write(Monday, ScheduleTable::musicPathIndex(1), QStringLiteral("D:\\音乐\\军歌.mp3"));
    VirtualClock clock(at(MondayDate, QTime(7, 0, 0)));
    DayPlayer player(clock, 80ms);
    MemoryDutyLog log;
    PlayJournal journal(log);
    DutyEngine engine(clock, player);
    engine.reportTo(journal);
    QSignalSpy checked(&engine, &DutyEngine::dayAheadFindingsChanged);
    engine.start(folder.dir.path());
    engine.stop();
    QTRY_VERIFY(checked.count() >= 1);
    QCOMPARE(engine.dayAheadFindings().size(), 1);
    QCOMPARE(engine.dayAheadFindings().first().text(), QStringLiteral("08:00:00 音乐一 文件缺失"));
    engine.schedule().timesSaved(); // a save checks again
    QTRY_VERIFY(checked.count() >= 2);
    QList<DutyEntry> warnings;
    for (const DutyEntry &entry : log.entries()) {
        if (entry.outcome == DutyOutcome::Warning)
            warnings << entry;
    }
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().role, QStringLiteral("音乐一 时间"));
    QCOMPARE(warnings.first().file, QStringLiteral("D:\\音乐\\军歌.mp3"));
    QVERIFY2(warnings.first().detail.contains(QStringLiteral("D/音乐/军歌.mp3")), qPrintable(warnings.first().detail));
    // The window shows it where a failed call shows, once, until seen.
    QCOMPARE(engine.unacknowledgedAlerts().size(), 1);
    QCOMPARE(engine.unacknowledgedAlerts().first().kind, DutyAlert::Kind::Warning);
    QCOMPARE(engine.unacknowledgedAlerts().first().text, QStringLiteral("08:00:00 音乐一 文件缺失"));
}


void tst_DutyEngine::alerts_keptUntilAcknowledgedNewestFirst_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("alert");
    QTest::newRow("missing") << "missing" << QStringLiteral("08:00:01 起床号 文件缺失");
    QTest::newRow("failed") << "failed" << QStringLiteral("08:00:01 起床号 播放失败");
    QTest::newRow("skipped") << "skipped" << QStringLiteral("08:00:01 起床号 时钟跳过，未放");
    QTest::newRow("played") << "played" << QString();
    QTest::newRow("stopped by a later call") << "stopped" << QString();
}

// A call that did not sound stays an alert, whatever sounds later, until
// acknowledged; a warning from outside joins the same list.
void tst_DutyEngine::alerts_keptUntilAcknowledgedNewestFirst()
{
    QFETCH(QString, what);
    QFETCH(QString, alert);
    Folder folder;
    folder.write(Sunday, ScheduleTable::bugleTimeIndex(0, 0), QStringLiteral("08:00:01"));
    folder.write(Sunday, ScheduleTable::bugleTimeIndex(1, 0), QStringLiteral("08:20:00"));
    VirtualClock clock(at(SundayDate, QTime(7, 59, 0, 921)));
    DayPlayer player(clock, 80ms);
    MemoryDutyLog log;
    PlayJournal journal(log);
    DutyEngine engine(clock, player);
    engine.reportTo(journal);
    engine.start(folder.dir.path());
    engine.tickNow();
    QSignalSpy status(&engine, &DutyEngine::dutyStatusChanged);

    if (what == QLatin1String("skipped")) {
        clock.setNow(at(SundayDate, QTime(8, 10, 0, 921)));
        engine.tickNow();
    } else {
        clock.setNow(at(SundayDate, QTime(8, 0, 0, 921)));
        engine.tickNow();
        if (what == QLatin1String("missing")) {
            journal.fileMissing();
            journal.playerFinished();
        } else if (what == QLatin1String("failed")) {
            journal.playFailed();
            journal.playerFinished();
        } else if (what == QLatin1String("played")) {
            journal.soundReachedOutput();
        }
    }
    // The next call sounds.
    clock.setNow(at(SundayDate, QTime(8, 19, 59, 921)));
    engine.tickNow();
    journal.soundReachedOutput();

    const QList<DutyAlert> alerts = engine.unacknowledgedAlerts();
    if (alert.isEmpty()) {
        QVERIFY2(alerts.isEmpty(), qPrintable(alerts.isEmpty() ? QString() : alerts.first().text));
    } else {
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().kind, DutyAlert::Kind::NotSounded);
        QCOMPARE(alerts.first().text, alert);
        QVERIFY(status.count() >= 1);
    }

    engine.raiseAlert({DutyAlert::Kind::Warning, {}, QStringLiteral("09:00:00 音乐一 文件缺失")});
    QCOMPARE(engine.unacknowledgedAlerts().size(), alert.isEmpty() ? 1 : 2);
    QCOMPARE(engine.unacknowledgedAlerts().first().kind, DutyAlert::Kind::Warning);
    QCOMPARE(engine.unacknowledgedAlerts().first().raised, clock.now());
    status.clear();
    engine.acknowledgeAlerts();
    QVERIFY(engine.unacknowledgedAlerts().isEmpty());
    QCOMPARE(status.count(), 1);
    engine.stop();
}

// What plays now is the newest open's call or item and the file the player
// says sounds, as far as it says it has got; 停号 or the player's word that
// nothing plays ends it.
void tst_DutyEngine::nowPlaying_followsThePlayersProgress()
{
    Folder folder;
    folder.write(Sunday, ScheduleTable::musicTimeIndex(1), QStringLiteral("08:00:01"));
    folder.write(Sunday, ScheduleTable::musicPathIndex(1), QStringLiteral("/music/军歌联唱.m3u"));
    // The player has no start delay: a second's commands go out as it begins.
    VirtualClock clock(at(SundayDate, QTime(8, 0, 0, 500)));
    ReportingPlayer player;
    MemoryDutyLog log;
    PlayJournal journal(log);
    DutyEngine engine(clock, player);
    engine.reportTo(journal);
    engine.start(folder.dir.path());
    QVERIFY(!engine.nowPlaying());

    engine.tickNow();
    clock.setNow(at(SundayDate, QTime(8, 0, 1)));
    engine.tickNow();
    QCOMPARE(player.opened, QStringList{QStringLiteral("/music/军歌联唱.m3u")});
    QSignalSpy status(&engine, &DutyEngine::dutyStatusChanged);
    player.say({QStringLiteral("/music/歌/军歌联唱.mp3"), 83s, 220s});
    QCOMPARE(status.count(), 1);
    QVERIFY(engine.nowPlaying());
    QCOMPARE(engine.nowPlaying()->name, QStringLiteral("音乐一"));
    QCOMPARE(engine.nowPlaying()->file, QStringLiteral("军歌联唱.mp3"));
    QCOMPARE(engine.nowPlaying()->position, 83s);
    QCOMPARE(engine.nowPlaying()->duration, 220s);
    player.say({});
    QVERIFY(!engine.nowPlaying());

    engine.playByHand(dutyrole::manual(QStringLiteral("音乐二")), QStringLiteral("b.mp3"));
    player.say({QStringLiteral("b.mp3"), 1s, 0s});
    QCOMPARE(engine.nowPlaying()->name, QStringLiteral("手动 音乐二"));
    QCOMPARE(engine.nowPlaying()->duration, 0s);
    engine.stopByHand();
    QVERIFY(!engine.nowPlaying());
    engine.stop();
}

// After a restart the last outcome is the last play in today's log: not a
// line of 停号, the clock, 退出 or the recorder, and not yesterday's file.
void tst_DutyEngine::lastPlay_afterARestartFromTodaysLog()
{
    Folder folder;
    QVERIFY(QDir(folder.dir.path()).mkpath(dutylogformat::folderName()));
    auto line = [](const QTime &time, int field, const QString &role, DutyOutcome outcome, const QString &detail = {}) {
        DutyEntry entry;
        entry.when = at(SundayDate, time);
        entry.field = field;
        entry.role = role;
        entry.file = QStringLiteral("a.mp3");
        entry.outcome = outcome;
        entry.detail = detail;
        return dutylogformat::formatLine(entry);
    };
    QFile today(dutylogformat::filePath(folder.dir.path(), SundayDate));
    QVERIFY(today.open(QIODevice::WriteOnly));
    today.write(line(QTime(6, 29, 59, 920), 0, QStringLiteral("起床号 时间1"), DutyOutcome::Played));
    today.write(line(QTime(7, 59, 59, 920), 1, QStringLiteral("开饭号 时间1"), DutyOutcome::Missing));
    today.write(line(QTime(8, 0, 30), DutyEntry::NoField, dutyrole::stop(), DutyOutcome::Stopped));
    today.write(line(QTime(8, 1, 0), DutyEntry::NoField, dutyrole::clock(), DutyOutcome::Stepped));
    today.write(line(QTime(8, 2, 0), DutyEntry::NoField, dutyrole::recorder(), DutyOutcome::Saved));
    today.write(line(QTime(8, 3, 0), DutyEntry::NoField, dutyrole::quit(), DutyOutcome::Quit));
    today.close();

    VirtualClock clock(at(SundayDate, QTime(9, 0, 0)));
    DayPlayer player(clock, 80ms);
    DutyEngine engine(clock, player);
    engine.start(folder.dir.path());
    QVERIFY(engine.lastPlay());
    QCOMPARE(engine.lastPlay()->role, QStringLiteral("开饭号 时间1"));
    QCOMPARE(engine.lastPlay()->outcome, DutyOutcome::Missing);
    QCOMPARE(timeText(engine.lastPlay()->when), QStringLiteral("08:00:00.000"));
    engine.stop();

    // The next day has no line yet.
    VirtualClock nextDay(at(SundayDate.addDays(1), QTime(9, 0, 0)));
    DayPlayer other(nextDay, 80ms);
    DutyEngine later(nextDay, other);
    later.start(folder.dir.path());
    QVERIFY(!later.lastPlay());
    later.stop();
}

QTEST_GUILESS_MAIN(tst_DutyEngine)
#include "tst_dutyengine.moc"
