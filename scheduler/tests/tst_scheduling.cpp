// A simulated day: the ticker over a virtual clock, a clock label that passes
// on only changed texts, the schedule runner and a player that writes down
// every command with the clock text of the moment it was given.

#include "clockpath.h"

#include <QTest>

using namespace corvane;

namespace {

using namespace corvane::test;

// Day 0 is Monday 14 December 2026.
QDateTime at(int day, int h, int m, int s, int ms = 0)
{
    return dayAndTime(QDate(2026, 12, 14), day, h, m, s, ms);
}

struct Simulation
{
    explicit Simulation(const QDateTime &start)
        : clock(start)
    {
        connectClockLabel(ticker, runner, label);
        ticker.tickNow();
    }

    void step(qint64 ms) { test::step(clock, ticker, ms); }
    void runUntil(const QDateTime &end, int stepMs = 500) { test::runUntil(clock, ticker, end, stepMs); }

    VirtualClock clock;
    ScheduleTable table;
    test::RecordingPlayer player{&clock};
    ScheduleRunner runner{table, player};
    ClockTicker ticker{clock};
    QString label;
};

} // namespace

class TestScheduling : public QObject
{
    Q_OBJECT
private slots:
    void wholeDay_issuesExactlyTheScheduledCommands()
    {
        Simulation sim(at(0, 5, 59, 58, 300));
        ScheduleTable &t = sim.table;
        // Morning: equal times in one column and in two columns.
        t.setField(0, "06:00:00");  // reveille, column 0
        t.setField(5, "06:00:00");  // drill, column 0: reveille is above it
        t.setField(6, "06:00:00");  // drill, column 1: sounds after reveille
        t.setField(11, "07:15:00"); // end of drill
        t.setField(17, "08:00:00"); // work call, then music 1 in phase 2
        t.setField(35, "08:00:00");
        t.setField(45, QStringLiteral("/srv/音乐/早操.mp3"));
        t.setField(25, "11:45:00"); // mess call
        t.setField(36, "12:00:00"); // music 2 wins over news 1
        t.setField(41, "12:00:00");
        t.setField(46, QStringLiteral("/srv/音乐/午间.mp3"));
        t.setField(51, QStringLiteral("/srv/新闻/午间.mp3"));
        // Seconds inside the 5 s stall.
        t.setField(19, "14:00:02");
        t.setField(42, "14:00:03");
        t.setField(52, QStringLiteral("/srv/新闻/下午.wav"));
        t.setField(24, "14:00:04");
        t.setField(28, "14:00:06");
        // Around the backward jump.
        t.setField(22, "16:00:00");
        t.setField(26, "16:00:05");
        // A jump of 90 s skips 20:01:00 for good; a stall of exactly 60 s
        // still catches up 21:00:30.
        t.setField(31, "20:01:00");
        t.setField(32, "20:01:30");
        t.setField(43, "21:00:30");
        t.setField(53, QStringLiteral("/srv/新闻/晚间.mp3"));
        t.setField(33, "21:01:00");
        // Evening and midnight.
        t.setField(30, "22:00:00");
        t.setField(34, "23:59:59");
        t.setField(44, "23:59:59");
        t.setField(54, QStringLiteral("D:\\新闻\\{晚安}.mp3"));
        t.setField(9, "00:00:00");
        t.setField(14, "00:00:01");
        // Times written in ways that never match.
        t.setField(1, "6:00:00");
        t.setField(2, "06:00");
        t.setField(3, "");
        t.setField(7, " 07:15:00");
        t.setField(13, "07:15:00\t");
        // An Enter typed after a time: it sounds at that time.
        t.setField(12, "07:15:00\r\n");
        t.setField(38, "");
        t.setField(48, "");

        sim.runUntil(at(0, 14, 0, 0, 300));
        sim.step(5500); // the event loop stalls for 5.5 s
        sim.runUntil(at(0, 16, 0, 10, 300));
        sim.clock.setNow(at(0, 16, 0, 0, 300)); // the clock is set back by 10 s
        sim.ticker.tickNow();
        sim.runUntil(at(0, 20, 0, 0, 300));
        sim.step(90'000); // suspended for 90 s
        sim.runUntil(at(0, 21, 0, 0, 300));
        sim.step(60'000); // a stall of a whole minute
        sim.runUntil(at(1, 6, 0, 1));

        const QStringList expected = QStringList()
            + bugle("06:00:00", Reveille) + bugle("06:00:00", Drill)
            + bugle("07:15:00", EndOfDrill) + bugle("07:15:00", EndOfDrill)
            + bugle("08:00:00", WorkCall) + play("08:00:00", QStringLiteral("/srv/音乐/早操.mp3"))
            + bugle("11:45:00", MessCall)
            + play("12:00:00", QStringLiteral("/srv/音乐/午间.mp3"))
            // 14:00:01 to 14:00:04 were skipped and are caught up at 14:00:05.
            + bugle("14:00:05", WorkCall) + play("14:00:05", QStringLiteral("/srv/新闻/下午.wav"))
            + bugle("14:00:05", Rest)
            + bugle("14:00:06", MessCall)
            + bugle("16:00:00", Rest) + bugle("16:00:05", MessCall)
            // Set back to 16:00:00: those seconds sounded already and stay quiet.
            + bugle("20:01:30", LightsOut)
            + play("21:01:00", QStringLiteral("/srv/新闻/晚间.mp3")) + bugle("21:01:00", LightsOut)
            + bugle("22:00:00", LightsOut)
            + bugle("23:59:59", LightsOut) + play("23:59:59", QStringLiteral("D:\\新闻\\{晚安}.mp3"))
            // The same table goes on past midnight.
            + bugle("00:00:00", Drill) + bugle("00:00:01", EndOfDrill)
            + bugle("06:00:00", Reveille) + bugle("06:00:00", Drill);
        QVERIFY(test::sameCommands(sim.player.commands, expected));
        QCOMPARE(sim.label, QStringLiteral("06:00:01"));
    }

    void stallAcrossMidnight_catchesUpEverySecondInOrder()
    {
        Simulation sim(at(0, 23, 59, 57, 300));
        sim.table.setField(34, "23:59:59");
        sim.table.setField(9, "00:00:00");
        sim.table.setField(14, "00:00:01");
        sim.table.setField(0, "00:00:02");
        sim.runUntil(at(0, 23, 59, 58, 800));
        sim.step(2500); // 23:59:58 to 00:00:01
        sim.runUntil(at(1, 0, 0, 3));
        QVERIFY(test::sameCommands(sim.player.commands,
                                   QStringList() + bugle("00:00:01", LightsOut)
                                       + bugle("00:00:01", Drill) + bugle("00:00:01", EndOfDrill)
                                       + bugle("00:00:02", Reveille)));
    }

    void slowTicks_neverPlayASecondTwice_data()
    {
        QTest::addColumn<int>("stepMs");
        QTest::newRow("ten ticks a second") << 100;
        QTest::newRow("half-second ticks") << 500;
        QTest::newRow("ticks of 900 ms") << 900;
        QTest::newRow("ticks of 1.7 s") << 1700;
    }
    void slowTicks_neverPlayASecondTwice()
    {
        QFETCH(int, stepMs);
        Simulation sim(at(0, 9, 59, 59, 950));
        QStringList expected;
        for (int s = 0; s < 30; ++s) {
            const QString time = QStringLiteral("10:00:%1").arg(s, 2, 10, QLatin1Char('0'));
            sim.table.setField(ScheduleTable::bugleTimeIndex(s % 7, s % 5), time);
        }
        sim.runUntil(at(0, 10, 0, 29, 999), stepMs);
        // Every second sounds once, in order, whatever the tick rate.
        QCOMPARE(sim.player.commands.size(), 2 * 30);
        for (int s = 0; s < 30; ++s) {
            const QString open = sim.player.commands.at(2 * s + 1);
            QVERIFY2(open.endsWith(ScheduleTable::bugleCallFile(s % 7)), qPrintable(open));
        }
    }

    void editBetweenTicks_isInForceAtTheNextSecond()
    {
        Simulation sim(at(0, 10, 0, 0, 300));
        // Typed between two ticks, not saved.
        sim.table.setField(10, "10:00:01");
        sim.step(500);
        QVERIFY(sim.player.commands.isEmpty());
        sim.step(500);
        QCOMPARE(sim.player.commands, bugle("10:00:01", EndOfDrill));

        // A path changed after its time was typed: the new path plays.
        sim.player.commands.clear();
        sim.table.setField(35, "10:00:03");
        sim.table.setField(45, "/m/first.mp3");
        sim.step(500); // 10:00:01.800
        sim.step(500); // 10:00:02.300
        sim.table.setField(45, "/m/second.mp3");
        sim.step(500); // 10:00:02.800
        sim.step(500); // 10:00:03.300
        QCOMPARE(sim.player.commands, play("10:00:03", "/m/second.mp3"));

        // A time typed for the second already shown does not fire late, and
        // a time cleared before its second never fires.
        sim.player.commands.clear();
        sim.table.setField(0, "10:00:03");
        sim.table.setField(20, "10:00:04");
        sim.step(500); // 10:00:03.800
        sim.table.setField(20, "");
        sim.step(500); // 10:00:04.300
        sim.step(500);
        QVERIFY(sim.player.commands.isEmpty());
    }

    // The hint names what the nearest of the next three seconds would open
    // (the last open of that second, the one heard), is given again every
    // second with the table as it then stands, and never decides what plays.
    void prepare_hintsWhatTheComingSecondsOpen_data()
    {
        // The table is filled after the first tick at 10:00:00.300 (or
        // 23:59:58.300), so the first hint can come one second later.
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QStringList>("fields"); // "index=text"
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("three seconds ahead, then every second until it plays")
            << QTime(10, 0, 0, 300) << QStringList{"0=10:00:05"} << 7
            << QStringList{"10:00:02 prepare 起床号.mp3", "10:00:03 prepare 起床号.mp3",
                           "10:00:04 prepare 起床号.mp3"};
        QTest::newRow("the nearest coming second wins")
            << QTime(10, 0, 0, 300) << QStringList{"10=10:00:03", "20=10:00:04"} << 4
            << QStringList{"10:00:01 prepare 收操号.mp3", "10:00:02 prepare 收操号.mp3",
                           "10:00:03 prepare 休息号.mp3"};
        QTest::newRow("two columns in one second: the later call is heard")
            << QTime(10, 0, 0, 300) << QStringList{"0=10:00:03", "6=10:00:03"} << 1
            << QStringList{"10:00:01 prepare 出操号.mp3"};
        QTest::newRow("music after a call in the same second")
            << QTime(10, 0, 0, 300) << QStringList{"3=10:00:02", "35=10:00:02", "45=/m/noon.mp3"} << 1
            << QStringList{"10:00:01 prepare /m/noon.mp3"};
        QTest::newRow("across midnight")
            << QTime(23, 59, 58, 300) << QStringList{"9=00:00:00"} << 1
            << QStringList{"23:59:59 prepare 出操号.mp3"};
        QTest::newRow("nothing in the next three seconds")
            << QTime(10, 0, 0, 300) << QStringList{"0=10:00:09", "1=6:00:00", "2=10:00:03.0"} << 4
            << QStringList{};
    }
    void prepare_hintsWhatTheComingSecondsOpen()
    {
        QFETCH(QTime, start);
        QFETCH(QStringList, fields);
        QFETCH(int, seconds);
        QFETCH(QStringList, expected);
        Simulation sim(at(0, start.hour(), start.minute(), start.second(), start.msec()));
        for (const QString &field : fields) {
            const qsizetype eq = field.indexOf(u'=');
            sim.table.setField(field.left(eq).toInt(), field.mid(eq + 1));
        }
        sim.runUntil(sim.clock.now().addSecs(seconds));
        QVERIFY(test::sameCommands(sim.player.preparations, expected));
    }

    void prepare_followsEditsAndLeavesOpenToDecide()
    {
        Simulation sim(at(0, 10, 0, 0, 300));
        sim.table.setField(35, "10:00:03");
        sim.table.setField(45, "/m/first.mp3");
        sim.step(500); // 10:00:00.800
        sim.step(500); // 10:00:01.300: hints the first path
        sim.table.setField(45, "/m/second.mp3");
        sim.step(500); // 10:00:01.800
        sim.step(500); // 10:00:02.300: hints the edited path
        sim.table.setField(45, "/m/third.mp3"); // changed after the last hint
        sim.runUntil(at(0, 10, 0, 4));
        QVERIFY(test::sameCommands(sim.player.preparations,
                                   {"10:00:01 prepare /m/first.mp3", "10:00:02 prepare /m/second.mp3"}));
        QCOMPARE(sim.player.commands, play("10:00:03", "/m/third.mp3"));
    }

    // The wall clock is stepped while corvane runs: at 10:00:20.3 it jumps
    // by `stepSeconds`, and ticks go on every half second until 10:03:00.
    // Calls are set at 10:00:05, 10:00:15, 10:00:20 and 10:00:45.
    void clockStep_eachSecondSoundsOnce_data()
    {
        QTest::addColumn<int>("stepSeconds");
        QTest::addColumn<QStringList>("expected");
        const QStringList before = bugle("10:00:05", Reveille) + bugle("10:00:15", Drill)
                                   + bugle("10:00:20", EndOfDrill);
        QTest::newRow("no step") << 0 << before + bugle("10:00:45", WorkCall);
        QTest::newRow("back 1 s: 10:00:20 does not sound again")
            << -1 << before + bugle("10:00:45", WorkCall);
        QTest::newRow("back 10 s: 10:00:15 and 10:00:20 do not sound again")
            << -10 << before + bugle("10:00:45", WorkCall);
        QTest::newRow("back 60 s: the whole minute was matched")
            << -60 << before + bugle("10:00:45", WorkCall);
        QTest::newRow("back 61 s: set back on purpose, the seconds sound again")
            << -61 << before + bugle("10:00:05", Reveille) + bugle("10:00:15", Drill)
                   + bugle("10:00:20", EndOfDrill) + bugle("10:00:45", WorkCall);
        QTest::newRow("forward 30 s: 10:00:45 is caught up at 10:00:50")
            << 30 << before + bugle("10:00:50", WorkCall);
        QTest::newRow("forward 60 s: still caught up")
            << 60 << before + bugle("10:01:20", WorkCall);
        QTest::newRow("forward 90 s: a jump, 10:00:45 is skipped") << 90 << before;
    }
    void clockStep_eachSecondSoundsOnce()
    {
        QFETCH(int, stepSeconds);
        QFETCH(QStringList, expected);
        Simulation sim(at(0, 10, 0, 0, 300));
        sim.table.setField(0, "10:00:05");
        sim.table.setField(5, "10:00:15");
        sim.table.setField(10, "10:00:20");
        sim.table.setField(15, "10:00:45");
        sim.runUntil(at(0, 10, 0, 20, 300));
        sim.clock.advance(stepSeconds * 1000LL);
        sim.ticker.tickNow();
        sim.runUntil(at(0, 10, 3, 0));
        QVERIFY(test::sameCommands(sim.player.commands, expected));
    }

    void clockSetBackTwice_matchesFromTheLatestSecondOn()
    {
        // Two steps back in a row do not lose the high mark: 10:00:20 was
        // matched, so nothing sounds until the clock passes it.
        Simulation sim(at(0, 10, 0, 19, 300));
        sim.table.setField(0, "10:00:18");
        sim.table.setField(1, "10:00:21");
        sim.runUntil(at(0, 10, 0, 20, 300));
        sim.clock.setNow(at(0, 10, 0, 15, 300));
        sim.ticker.tickNow();
        sim.runUntil(at(0, 10, 0, 17, 300));
        sim.clock.setNow(at(0, 10, 0, 12, 300));
        sim.ticker.tickNow();
        sim.runUntil(at(0, 10, 0, 22));
        QVERIFY(test::sameCommands(sim.player.commands, bugle("10:00:21", Reveille)));
    }

    void runner_sameTextTwice_runsOnce()
    {
        ScheduleTable table;
        table.setField(0, "06:30:00");
        test::RecordingPlayer player;
        ScheduleRunner runner(table, player);
        runner.clockChanged("06:30:00");
        runner.clockChanged("06:30:00");
        QCOMPARE(player.commands, (QStringList{"stop", QStringLiteral("open 起床号.mp3")}));
    }
};

QTEST_GUILESS_MAIN(TestScheduling)
#include "tst_scheduling.moc"
