// The hand-over between the service and a window, as logic: two duty
// engines on one virtual clock, ticked second by second as their command
// tickers tick (the start delay ahead of each second), the service's side
// (ServiceDuty) over the real engine and a lock the test frees when it
// says. A call at every second; each must be opened exactly once, by the
// program that holds the calls at that second, whatever way the window ends.
#include "callkeeper.h"
#include "clock.h"
#include "clocktext.h"
#include "dutyengine.h"
#include "dutylog.h"
#include "fieldfile.h"
#include "handovermessage.h"
#include "player.h"
#include "playjournal.h"
#include "schedulefiles.h"
#include "scheduletable.h"
#include "serviceduty.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

const QDate Day(2026, 12, 13); // a Sunday: weekday 1

QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(Day, QTime(h, m, s, ms), QTimeZone::utc());
}

// Writes down the second each open is to sound at, as "08:00:05", and
// whether it went out late (after that second began).
class SecondsPlayer final : public Player
{
public:
    explicit SecondsPlayer(const VirtualClock &clock)
        : m_clock(clock)
    {
    }
    void stop() override {}
    void openAt(const QString &, TimePoint soundAt) override
    {
        const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(soundAt.time_since_epoch()).count();
        const QDateTime second = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        seconds << clockText(second.time());
        if (m_clock.now() > second)
            late << clockText(second.time());
    }
    std::chrono::milliseconds startDelay() const override { return 80ms; }
    QStringList seconds;
    QStringList late;

private:
    const VirtualClock &m_clock;
};

class EngineKeeper final : public CallKeeper
{
public:
    explicit EngineKeeper(DutyEngine &engine)
        : m_engine(engine)
    {
    }
    QDateTime holdCalls() override { return m_engine.holdCalls(); }
    void resumeCallsFrom(const QDateTime &first) override { m_engine.resumeCallsFrom(first); }

private:
    DutyEngine &m_engine;
};

// The folder's lock between the two: the window holds it from the hand-over
// until it ends and the test frees it.
class SharedLock final : public FolderLock
{
public:
    bool tryAcquire() override
    {
        if (heldByWindow)
            return false;
        heldByService = true;
        return true;
    }
    void release() override { heldByService = false; }
    bool heldByService = false;
    bool heldByWindow = false;
};

QStringList handoverDetails(const MemoryDutyLog &log)
{
    QStringList details;
    for (const DutyEntry &entry : log.entries()) {
        if (entry.outcome == DutyOutcome::Handover) {
            details << entry.detail;
            if (entry.role != dutyrole::handover())
                details << QStringLiteral("wrong role ") + entry.role;
        }
    }
    return details;
}

QStringList secondsFrom(int first, int last)
{
    QStringList seconds;
    for (int s = first; s <= last; ++s)
        seconds << clockText(at(8, 0, s).time());
    return seconds;
}

enum class WindowEnd { Clean, Crash };

} // namespace

Q_DECLARE_METATYPE(WindowEnd)

class tst_ServiceDuty : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowTakesAndEnds_everySecondOnceByItsHolder_data();
    void windowTakesAndEnds_everySecondOnceByItsHolder();
    void lockHeldAtStart_servicePlaysOnceItIsFree();
    void takeRefusedUnlessTheServicePlays();
    void end_whilePlaying_stopsAndFreesTheLock();
    void messages_roundTrip();

private:
    QTemporaryDir m_folder;
};

void tst_ServiceDuty::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // A call at every second from 08:00:01 to 08:00:30 on Sunday.
    const ScheduleFiles files(m_folder.path());
    QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("setup")));
    for (int i = 0; i < 30; ++i)
        QVERIFY(FieldFile::save(files.fieldPath(i, 1), clockText(at(8, 0, 1 + i).time())));
}

void tst_ServiceDuty::windowTakesAndEnds_everySecondOnceByItsHolder_data()
{
    QTest::addColumn<WindowEnd>("end");
    QTest::addColumn<int>("endAfter");    // the window ends after issuing up to this second (0: none)
    QTest::addColumn<int>("lockFreeMs");  // how long after its end the lock comes free
    QTest::addColumn<QString>("backWhy"); // what the service's line says of the end

    QTest::newRow("退出, the lock free at once") << WindowEnd::Clean << 12 << 0 << "the window ended: 退出";
    QTest::newRow("a crash, the lock free at once") << WindowEnd::Crash << 12 << 0 << "a crash";
    QTest::newRow("a crash, the lock free 1.5 s later: caught up late") << WindowEnd::Crash << 12 << 1500 << "a crash";
    QTest::newRow("ended before it issued any second") << WindowEnd::Clean << 0 << 0 << "the window ended: 退出";
}

void tst_ServiceDuty::windowTakesAndEnds_everySecondOnceByItsHolder()
{
    QFETCH(WindowEnd, end);
    QFETCH(int, endAfter);
    QFETCH(int, lockFreeMs);
    QFETCH(QString, backWhy);

    VirtualClock clock(at(8, 0, 0, 500));
    SecondsPlayer servicePlayer(clock);
    SecondsPlayer windowPlayer(clock);
    MemoryDutyLog log;
    PlayJournal journal(log);
    DutyEngine service(clock, servicePlayer);
    DutyEngine window(clock, windowPlayer);
    service.reportTo(journal);
    EngineKeeper keeper(service);
    SharedLock lock;
    ServiceDuty duty([&clock] { return clock.now(); }, keeper, lock, log);
    duty.start();
    service.start(m_folder.path());
    service.stop(); // ticked by hand
    QCOMPARE(duty.state(), ServiceDuty::State::Playing);
    QVERIFY(lock.heldByService);

    bool windowRuns = false;
    QDateTime given;
    const auto tick = [&](int second) {
        clock.setNow(at(8, 0, second).addMSecs(-80 + ClockTicker::MarginMs));
        service.tickCommands();
        if (windowRuns) {
            const QDateTime before = window.lastIssuedSecond();
            window.tickCommands();
            if (window.lastIssuedSecond() != before)
                duty.windowIssued(window.lastIssuedSecond());
        }
    };
    for (int s = 1; s <= 4; ++s)
        tick(s);

    // 0.3 s into 08:00:04 the window asks for the calls.
    clock.setNow(at(8, 0, 4, 300));
    const handover::Message answer = duty.takeRequested();
    QCOMPARE(answer.kind, handover::Message::Kind::Given);
    QCOMPARE(answer.second, at(8, 0, 5));
    QVERIFY(!lock.heldByService);
    lock.heldByWindow = true;
    given = answer.second;
    window.resumeCallsFrom(given);
    window.start(m_folder.path()); // its first tick at once, in 08:00:04
    window.stop();
    windowRuns = true;
    QCOMPARE(duty.state(), ServiceDuty::State::StandingBy);

    const int lastOfWindow = endAfter == 0 ? 4 : endAfter;
    for (int s = 5; s <= lastOfWindow; ++s)
        tick(s);
    // It ends 0.3 s into its last second.
    clock.setNow(at(8, 0, lastOfWindow, 300));
    windowRuns = false;
    if (end == WindowEnd::Clean)
        duty.windowEnding(QStringLiteral("退出"));
    duty.windowGone();
    if (lockFreeMs > 0) {
        QCOMPARE(duty.state(), ServiceDuty::State::WaitingForLock);
        clock.advance(lockFreeMs);
        // The service's own ticks meanwhile issue nothing.
        const int waitedTo = clock.now().time().second();
        if (clock.now().time().msec() > 1000 - 80)
            tick(waitedTo + 1);
        QVERIFY(servicePlayer.seconds.size() == 4);
    }
    lock.heldByWindow = false;
    duty.retryLock();
    QCOMPARE(duty.state(), ServiceDuty::State::Playing);
    QVERIFY(lock.heldByService);
    const int from = clock.now().addMSecs(80).time().second() + 1;
    for (int s = from; s <= 20; ++s)
        tick(s);

    // Every second once, by the one that held the calls then.
    QCOMPARE(windowPlayer.seconds, endAfter == 0 ? QStringList() : secondsFrom(5, endAfter));
    QCOMPARE(servicePlayer.seconds, secondsFrom(1, 4) + secondsFrom(lastOfWindow + 1, 20));
    QCOMPARE(windowPlayer.late, QStringList());
    // Only what the service caught up after the lock came late is late.
    QCOMPARE(servicePlayer.late, lockFreeMs > 0 ? secondsFrom(lastOfWindow + 1, lastOfWindow + 1) : QStringList());

    int tables = 0;
    for (const DutyEntry &entry : log.entries())
        tables += entry.outcome == DutyOutcome::Table ? 1 : 0;
    QCOMPARE(tables, 1); // at the service's start, which played at once
    const QStringList details = handoverDetails(log);
    QCOMPARE(details.size(), 3);
    QCOMPARE(details[0], QStringLiteral("corvaned plays the calls from 08:00:01 (started)"));
    QCOMPARE(details[1], QStringLiteral("corvane plays the calls from 08:00:05 (its window took them; corvaned stands by)"));
    QVERIFY2(details[2].startsWith(QStringLiteral("corvaned plays the calls from %1 (")
                                       .arg(clockText(at(8, 0, lastOfWindow + 1).time()))),
             qPrintable(details[2]));
    QVERIFY2(details[2].contains(backWhy), qPrintable(details[2]));
}

void tst_ServiceDuty::lockHeldAtStart_servicePlaysOnceItIsFree()
{
    VirtualClock clock(at(8, 0, 0, 500));
    SecondsPlayer player(clock);
    MemoryDutyLog log;
    PlayJournal journal(log);
    DutyEngine service(clock, player);
    service.reportTo(journal);
    EngineKeeper keeper(service);
    SharedLock lock;
    lock.heldByWindow = true; // a window started before the service
    ServiceDuty duty([&clock] { return clock.now(); }, keeper, lock, log);
    duty.start();
    service.start(m_folder.path());
    service.stop();
    QCOMPARE(duty.state(), ServiceDuty::State::WaitingForLock);
    for (int s = 1; s <= 5; ++s) {
        clock.setNow(at(8, 0, s).addMSecs(-79));
        service.tickCommands();
        duty.retryLock();
    }
    QVERIFY(player.seconds.isEmpty());
    // The window ends at 08:00:05.5: the service plays from the next
    // second, catching up nothing of the window's time.
    clock.setNow(at(8, 0, 5, 500));
    lock.heldByWindow = false;
    duty.retryLock();
    QCOMPARE(duty.state(), ServiceDuty::State::Playing);
    for (int s = 6; s <= 8; ++s) {
        clock.setNow(at(8, 0, s).addMSecs(-79));
        service.tickCommands();
    }
    QCOMPARE(player.seconds, secondsFrom(6, 8));
    // Which table plays is the window's to write while it has the calls.
    for (const DutyEntry &entry : log.entries())
        QVERIFY2(entry.outcome != DutyOutcome::Table, qPrintable(entry.detail));
    const QStringList details = handoverDetails(log);
    QCOMPARE(details.size(), 2);
    QVERIFY2(details[0].startsWith(QStringLiteral("corvane plays the calls still")), qPrintable(details[0]));
    QVERIFY2(details[1].startsWith(QStringLiteral("corvaned plays the calls from 08:00:06 (the folder's lock came free)")),
             qPrintable(details[1]));
}

void tst_ServiceDuty::takeRefusedUnlessTheServicePlays()
{
    VirtualClock clock(at(8, 0, 0, 500));
    SecondsPlayer player(clock);
    MemoryDutyLog log;
    DutyEngine service(clock, player);
    EngineKeeper keeper(service);
    SharedLock lock;
    ServiceDuty duty([&clock] { return clock.now(); }, keeper, lock, log);
    duty.start();
    QCOMPARE(duty.takeRequested().kind, handover::Message::Kind::Given);
    lock.heldByWindow = true;
    // A second window while the first has them: refused, nothing changes.
    QCOMPARE(duty.takeRequested().kind, handover::Message::Kind::Refused);
    QCOMPARE(duty.state(), ServiceDuty::State::StandingBy);
    QVERIFY(service.isHoldingCalls());
}

void tst_ServiceDuty::end_whilePlaying_stopsAndFreesTheLock()
{
    VirtualClock clock(at(8, 0, 0, 500));
    SecondsPlayer player(clock);
    MemoryDutyLog log;
    DutyEngine service(clock, player);
    EngineKeeper keeper(service);
    SharedLock lock;
    ServiceDuty duty([&clock] { return clock.now(); }, keeper, lock, log);
    duty.start();
    service.start(m_folder.path());
    service.stop();
    for (int s = 1; s <= 2; ++s) {
        clock.setNow(at(8, 0, s).addMSecs(-79));
        service.tickCommands();
    }
    clock.setNow(at(8, 0, 2, 400));
    duty.end(QStringLiteral("SIGTERM"));
    QVERIFY(!lock.heldByService);
    clock.setNow(at(8, 0, 3).addMSecs(-79));
    service.tickCommands();
    QCOMPARE(player.seconds, secondsFrom(1, 2));
    QCOMPARE(handoverDetails(log).last(), QStringLiteral("nobody plays the calls from 08:00:03: corvaned ended (SIGTERM)"));
}

void tst_ServiceDuty::messages_roundTrip()
{
    using handover::Message;
    const QDateTime second = QDateTime(QDate(2026, 12, 13), QTime(8, 0, 5));
    for (const Message &message : {Message::take(), Message::given(second), Message::issued(second),
                                   Message::refused(QStringLiteral("not mine")), Message::ending(QStringLiteral("退出"))}) {
        QByteArray line = handover::encode(message);
        QVERIFY(line.endsWith('\n'));
        line.chop(1);
        const std::optional<Message> back = handover::decode(line);
        QVERIFY2(back, line.constData());
        QCOMPARE(int(back->kind), int(message.kind));
        QCOMPARE(back->second, message.second);
        QCOMPARE(back->reason, message.reason);
    }
    QVERIFY(!handover::decode("given soon"));
    QVERIFY(!handover::decode("take now"));
    QVERIFY(!handover::decode(QByteArray(handover::MaxLineBytes + 1, 'x')));
    // A reason cannot break the line.
    QCOMPARE(handover::encode(Message::ending(QStringLiteral("a\nb"))), QByteArray("ending a b\n"));
}

QTEST_GUILESS_MAIN(tst_ServiceDuty)
#include "tst_serviceduty.moc"
