#include "clocktext.h"

#include <QTest>

using namespace corvane;

class TestClockText : public QObject
{
    Q_OBJECT
private slots:
    void clockText_isTwoDigitsEach()
    {
        QCOMPARE(clockText(QTime(6, 30, 0)), QStringLiteral("06:30:00"));
        QCOMPARE(clockText(QTime(23, 59, 59)), QStringLiteral("23:59:59"));
        QCOMPARE(clockText(QTime(0, 0, 0)), QStringLiteral("00:00:00"));
    }

    void isClockText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("morning") << "06:30:00" << true;
        QTest::newRow("last second") << "23:59:59" << true;
        QTest::newRow("no leading zero") << "6:30:00" << false;
        QTest::newRow("no seconds") << "06:30" << false;
        QTest::newRow("trailing blank") << "06:30:00 " << false;
        QTest::newRow("hour 24") << "24:00:00" << false;
        QTest::newRow("minute 60") << "12:60:00" << false;
        QTest::newRow("placeholder") << QStringLiteral("未设定") << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("full-width digits") << QStringLiteral("０６:３０:００") << false;
        QTest::newRow("dots") << "06.30.00" << false;
    }
    void isClockText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(corvane::isClockText(text), valid);
    }

    void weekdayNumber_countsFromSunday_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("number");
        // 2026-12-13 is a Sunday.
        for (int i = 0; i < 7; ++i)
            QTest::addRow("day %d", i) << QDate(2026, 12, 13).addDays(i) << i + 1;
    }
    void weekdayNumber_countsFromSunday()
    {
        QFETCH(QDate, date);
        QFETCH(int, number);
        QCOMPARE(weekdayNumber(date), number);
    }

    void clockTextsToMatch_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first tick") << "" << "08:00:00" << QStringList{"08:00:00"};
        QTest::newRow("next second") << "08:00:00" << "08:00:01" << QStringList{"08:00:01"};
        QTest::newRow("one skipped") << "08:00:00" << "08:00:02"
                                     << QStringList{"08:00:01", "08:00:02"};
        QTest::newRow("stall of five") << "08:00:00" << "08:00:05"
                                       << QStringList{"08:00:01", "08:00:02", "08:00:03",
                                                      "08:00:04", "08:00:05"};
        QTest::newRow("across midnight") << "23:59:59" << "00:00:01"
                                         << QStringList{"00:00:00", "00:00:01"};
        QTest::newRow("backwards") << "08:00:10" << "08:00:05" << QStringList{"08:00:05"};
        QTest::newRow("over a minute") << "08:00:00" << "08:01:01" << QStringList{"08:01:01"};
        QTest::newRow("same text") << "08:00:00" << "08:00:00" << QStringList{"08:00:00"};
        QStringList minute;
        for (int s = 1; s <= 60; ++s)
            minute << clockTextOfSecond(8 * 3600 + s);
        QTest::newRow("stall of exactly a minute") << "08:00:00" << "08:01:00" << minute;
        QTest::newRow("61 s is no stall") << "08:00:00" << "08:01:01" << QStringList{"08:01:01"};
        QTest::newRow("backwards across midnight")
            << "00:00:05" << "23:59:50" << QStringList{"23:59:50"};
        QTest::newRow("one second back") << "08:00:01" << "08:00:00" << QStringList{"08:00:00"};
        QTest::newRow("invalid previous") << QStringLiteral("未设定") << "08:00:03"
                                          << QStringList{"08:00:03"};
    }
    void clockTextsToMatch()
    {
        QFETCH(QString, previous);
        QFETCH(QString, current);
        QFETCH(QStringList, expected);
        QCOMPARE(corvane::clockTextsToMatch(previous, current), expected);
    }

    void clockTextsToMatch_exactlySixtySecondsIsCaughtUp()
    {
        const QStringList texts = corvane::clockTextsToMatch("08:00:00", "08:01:00");
        QCOMPARE(texts.size(), 60);
        QCOMPARE(texts.first(), QStringLiteral("08:00:01"));
        QCOMPARE(texts.last(), QStringLiteral("08:01:00"));
    }
};

QTEST_APPLESS_MAIN(TestClockText)
#include "tst_clocktext.moc"
