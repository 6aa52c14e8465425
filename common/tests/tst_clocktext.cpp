/*
 * Checks the clock-text helpers with QTest cases, many of them data-driven. They cover zero-padded
 * HH:MM:SS formatting, telling valid clock texts from near misses, weekday numbers counted from
 * Sunday, the seconds a tick must match after a gap, the date a clock text belongs to relative to
 * now, and the time held in a field's text. QTEST_APPLESS_MAIN runs the cases without creating an
 * application object.
 */
#include "clocktext.h"

#include <QTest>

using namespace corvane;

class TestClockText : public QObject
{
    Q_OBJECT
private slots:
    // Padding is checked for one time of day and at the first and last second of the day.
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
        // A valid text is exactly two digits, a colon, two digits, a colon and two digits, all
        // ASCII. A missing zero, missing seconds, a trailing blank, full-width digits, dots, hour
        // 24 and minute 60 all fail.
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
        // Seven days in a row, starting on a Sunday, must number 1 through 7.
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
        QTest::addColumn<QString>("lastMatched");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("expected");
        // An empty lastMatched, as on the first tick, matches only the current second.
        QTest::newRow("first tick") << "" << "08:00:00" << QStringList{"08:00:00"};
        QTest::newRow("next second") << "08:00:00" << "08:00:01" << QStringList{"08:00:01"};
        // A gap of two to sixty seconds is caught up: every second after lastMatched up to current
        // is returned in order, across midnight too.
        QTest::newRow("one skipped") << "08:00:00" << "08:00:02"
                                     << QStringList{"08:00:01", "08:00:02"};
        QTest::newRow("stall of five") << "08:00:00" << "08:00:05"
                                       << QStringList{"08:00:01", "08:00:02", "08:00:03",
                                                      "08:00:04", "08:00:05"};
        QTest::newRow("across midnight") << "23:59:59" << "00:00:01"
                                         << QStringList{"00:00:00", "00:00:01"};
        // A gap longer than sixty seconds matches only the current second.
        QTest::newRow("over a minute") << "08:00:00" << "08:01:01" << QStringList{"08:01:01"};
        QTest::newRow("same second again") << "08:00:00" << "08:00:00" << QStringList{};
        // clockTextOfSecond takes seconds since midnight, so 8 * 3600 + 1 through 8 * 3600 + 60
        // give "08:00:01" through "08:01:00".
        QStringList minute;
        for (int s = 1; s <= 60; ++s)
            minute << clockTextOfSecond(8 * 3600 + s);
        QTest::newRow("stall of exactly a minute") << "08:00:00" << "08:01:00" << minute;
        QTest::newRow("61 s is no stall") << "08:00:00" << "08:01:01" << QStringList{"08:01:01"};
        // The clock set back by up to a minute: those seconds were matched.
        QTest::newRow("one second back") << "08:00:01" << "08:00:00" << QStringList{};
        QTest::newRow("five seconds back") << "08:00:10" << "08:00:05" << QStringList{};
        QTest::newRow("a minute back") << "08:01:00" << "08:00:00" << QStringList{};
        // From 00:00:05 back to 23:59:50 is fifteen seconds back across midnight, which is within
        // a minute, so nothing is matched.
        QTest::newRow("back across midnight") << "00:00:05" << "23:59:50" << QStringList{};
        // Set back further, the clock was changed on purpose: its second counts.
        QTest::newRow("61 s back") << "08:01:01" << "08:00:00" << QStringList{"08:00:00"};
        QTest::newRow("an hour back") << "09:00:00" << "08:00:00" << QStringList{"08:00:00"};
        // Twelve hours apart either way round is far more than a minute, so only the current
        // second counts.
        QTest::newRow("half a day round the clock")
            << "00:00:00" << "12:00:00" << QStringList{"12:00:00"};
        // A previous text that is not a clock text acts like no previous text.
        QTest::newRow("invalid previous") << QStringLiteral("未设定") << "08:00:03"
                                          << QStringList{"08:00:03"};
    }
    void clockTextsToMatch()
    {
        QFETCH(QString, lastMatched);
        QFETCH(QString, current);
        QFETCH(QStringList, expected);
        QCOMPARE(corvane::clockTextsToMatch(lastMatched, current), expected);
    }

    void clockTextsToMatch_exactlySixtySecondsIsCaughtUp()
    {
        // Checks the boundary directly: a gap of exactly sixty seconds yields sixty texts, from
        // the second after lastMatched through current.
        const QStringList texts = corvane::clockTextsToMatch("08:00:00", "08:01:00");
        QCOMPARE(texts.size(), 60);
        QCOMPARE(texts.first(), QStringLiteral("08:00:01"));
        QCOMPARE(texts.last(), QStringLiteral("08:01:00"));
    }

    void dateOfClockText_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        const QDate sunday(2026, 12, 13);
        const QDate monday(2026, 12, 14);
        // The chosen date puts the text's moment closest to now. 23:59:59 read just after midnight
        // belongs to the previous day, and 00:00:00 read just before midnight belongs to the next
        // day.
        QTest::newRow("the second shown now") << QDateTime(monday, QTime(8, 0, 0, 4)) << "08:00:00" << monday;
        QTest::newRow("a second caught up") << QDateTime(monday, QTime(8, 0, 5)) << "08:00:01" << monday;
        QTest::newRow("midnight itself") << QDateTime(monday, QTime(0, 0, 0, 1)) << "00:00:00" << monday;
        QTest::newRow("the last second before midnight, caught up after it")
            << QDateTime(monday, QTime(0, 0, 1)) << "23:59:59" << sunday;
        QTest::newRow("read just before midnight, shown just after")
            << QDateTime(sunday, QTime(23, 59, 59, 999)) << "00:00:00" << monday;
        // At noon, 00:00:00 is twelve hours away either way, and the current date is kept; text
        // that is not a clock text also gets the current date.
        QTest::newRow("noon") << QDateTime(monday, QTime(12, 0)) << "00:00:00" << monday;
        QTest::newRow("not a clock text") << QDateTime(monday, QTime(0, 0, 1)) << "" << monday;
    }
    void dateOfClockText()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(corvane::dateOfClockText(now, text), date);
    }

    void clockTextOfField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("time");
        // Blanks, CR, LF and the ideographic space after the time are removed. Anything before the
        // time, a tab, a second line or an invalid time gives an empty result.
        QTest::newRow("a clock text") << "06:30:00" << "06:30:00";
        QTest::newRow("CR LF after it") << "06:30:00\r\n" << "06:30:00";
        QTest::newRow("LF after it") << "06:30:00\n" << "06:30:00";
        QTest::newRow("blanks and paragraph ends") << "23:59:59 \r\n\r\n " << "23:59:59";
        QTest::newRow("ideographic space") << QStringLiteral("06:30:00\u3000") << "06:30:00";
        QTest::newRow("placeholder") << QStringLiteral("未设定") << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank in front") << " 06:30:00" << "";
        QTest::newRow("tab after") << "06:30:00\t" << "";
        QTest::newRow("text after the line break") << "06:30:00\r\n07:00:00" << "";
        QTest::newRow("no leading zero, line break") << "6:30:00\r\n" << "";
        QTest::newRow("hour 24, line break") << "24:00:00\r\n" << "";
    }
    void clockTextOfField()
    {
        QFETCH(QString, field);
        QFETCH(QString, time);
        QCOMPARE(corvane::clockTextOfField(field), time);
    }

    // One rule for every window that marks a time field that never sounds.
    void isUsableTimeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("usable");
        // The placeholder counts as usable, and so does a valid time followed by a line break. An
        // empty text or a malformed time does not.
        QTest::newRow("unset on purpose") << QStringLiteral("未设定") << true;
        QTest::newRow("valid time") << "06:30:00" << true;
        QTest::newRow("last second of the day") << "23:59:59" << true;
        QTest::newRow("trailing line break") << "06:30:00\r\n" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no seconds") << "18:12" << false;
        QTest::newRow("no leading zero") << "6:30:00" << false;
        QTest::newRow("leading blank") << " 06:30:00" << false;
        QTest::newRow("hour 24") << "24:00:00" << false;
    }
    void isUsableTimeText()
    {
        QFETCH(QString, text);
        QFETCH(bool, usable);
        QCOMPARE(corvane::isUsableTimeText(text), usable);
    }
};

QTEST_APPLESS_MAIN(TestClockText)
#include "tst_clocktext.moc"
