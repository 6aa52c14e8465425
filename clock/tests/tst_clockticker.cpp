#include "clock.h"
#include "clockticker.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace corvane;

namespace {
QDateTime at(int h, int m, int s, int ms)
{
    return QDateTime(QDate(2026, 12, 14), QTime(h, m, s, ms), QTimeZone::utc());
}
} // namespace

class TestClockTicker : public QObject
{
    Q_OBJECT
private slots:
    void msUntilNextTick_aimsJustPastTheNextSecond_data()
    {
        QTest::addColumn<int>("msec");
        QTest::addColumn<int>("interval");
        QTest::newRow("on the second") << 0 << 1001;
        QTest::newRow("on the tick itself") << 1 << 1000;
        QTest::newRow("a late tick") << 9 << 992;
        QTest::newRow("early in the second") << 123 << 878;
        QTest::newRow("on the half") << 500 << 501;
        QTest::newRow("late in the second") << 750 << 251;
        QTest::newRow("just before the second") << 999 << 2;
    }
    void msUntilNextTick_aimsJustPastTheNextSecond()
    {
        QFETCH(int, msec);
        QFETCH(int, interval);
        QCOMPARE(ClockTicker::msUntilNextTick(msec), interval);
        // Where the tick lands: always just past the start of a second.
        QCOMPARE((msec + interval) % ClockTicker::IntervalMs, ClockTicker::MarginMs);
    }

    void start_ticksAtOnceAndArmsAPreciseSingleShotTowardTheBoundary()
    {
        VirtualClock clock(at(8, 0, 0, 123));
        ClockTicker ticker(clock);
        QSignalSpy spy(&ticker, &ClockTicker::tick);
        QVERIFY(!ticker.isActive());
        ticker.start();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("08:00:00"));
        QVERIFY(ticker.isActive());
        QCOMPARE(ticker.armedInterval(), 878);
        const auto *timer = ticker.findChild<QTimer *>();
        QVERIFY(timer);
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QVERIFY(timer->isSingleShot());
        ticker.stop();
        QVERIFY(!ticker.isActive());
    }

    void tickNow_emitsTheClockTextOfTheClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << at(6, 30, 0, 2) << "06:30:00";
        QTest::newRow("end of a second") << at(6, 30, 0, 999) << "06:30:00";
        QTest::newRow("afternoon, 24-hour") << at(13, 5, 9, 500) << "13:05:09";
        QTest::newRow("last second of the day") << at(23, 59, 59, 999) << "23:59:59";
        QTest::newRow("midnight") << at(0, 0, 0, 0) << "00:00:00";
    }
    void tickNow_emitsTheClockTextOfTheClock()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        VirtualClock clock(now);
        ClockTicker ticker(clock);
        QSignalSpy spy(&ticker, &ClockTicker::tick);
        ticker.tickNow();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), text);
        QVERIFY(!ticker.isActive()); // a tick by hand arms nothing
    }

    // The real timer fires, ticks and re-arms from the clock as read after
    // the tick. Nothing here depends on how long the wait took.
    void timer_ticksAndReArmsFromTheClockAfterTheTick()
    {
        VirtualClock clock(at(8, 0, 0, 998));
        ClockTicker ticker(clock);
        QSignalSpy spy(&ticker, &ClockTicker::tick);
        ticker.start();
        QCOMPARE(ticker.armedInterval(), 3);
        // The handlers of the next tick take the clock past the boundary
        // and some way on; the re-arm must aim at the boundary after that.
        connect(&ticker, &ClockTicker::tick, this, [&clock] {
            clock.advance(400);
        });
        clock.setNow(at(8, 0, 1, 2));
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("08:00:01"));
        QVERIFY(ticker.isActive());
        QCOMPARE(ticker.armedInterval(), ClockTicker::msUntilNextTick(402));
        QCOMPARE(ticker.armedInterval(), 599);
        ticker.stop();
    }

    // With a lead, each second is ticked that much before it begins on the
    // clock, names the second about to begin, and the timer aims there. The
    // clock itself is not moved.
    void lead_ticksEachSecondThatMuchEarly_data()
    {
        QTest::addColumn<QDateTime>("wall");
        QTest::addColumn<int>("lead");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("interval");
        QTest::newRow("no lead") << at(7, 59, 59, 995) << 0 << "07:59:59" << 6;
        QTest::newRow("within the lead of the second") << at(7, 59, 59, 995) << 5 << "08:00:00" << 1001;
        QTest::newRow("just before the lead") << at(7, 59, 59, 990) << 5 << "07:59:59" << 6;
        QTest::newRow("into the next day") << at(23, 59, 59, 996) << 5 << "00:00:00" << 1000;
        QTest::newRow("the player's start delay") << at(8, 0, 0, 500) << 80 << "08:00:00" << 421;
    }
    void lead_ticksEachSecondThatMuchEarly()
    {
        QFETCH(QDateTime, wall);
        QFETCH(int, lead);
        QFETCH(QString, text);
        QFETCH(int, interval);
        VirtualClock clock(wall);
        ClockTicker ticker(clock);
        ticker.setLeadMs(lead);
        QCOMPARE(ticker.leadMs(), lead);
        QSignalSpy spy(&ticker, &ClockTicker::tick);
        ticker.start();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), text);
        QCOMPARE(clock.now(), wall);
        // The next tick lands just past a second's start less the lead.
        QCOMPARE(ticker.armedInterval(), interval);
        QCOMPARE(ClockTicker::msUntilNextTick(wall.time().msec(), lead), interval);
        QCOMPARE((wall.time().msec() + lead + interval) % ClockTicker::IntervalMs, ClockTicker::MarginMs);
        ticker.stop();
    }

    void stop_endsTheTicks()
    {
        VirtualClock clock(at(8, 0, 0, 499));
        ClockTicker ticker(clock);
        QSignalSpy spy(&ticker, &ClockTicker::tick);
        ticker.start();
        ticker.stop();
        QVERIFY(!ticker.isActive());
        QVERIFY(!spy.wait(50));
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestClockTicker)
#include "tst_clockticker.moc"
