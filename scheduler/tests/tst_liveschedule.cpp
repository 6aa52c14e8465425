// Which weekday's table is live, over real schedule files and a virtual
// clock: the ticker, the clock label, the runner and the live schedule
// wired as the main window wires them, with a player that writes down each
// command with the clock text of its moment.

#include "clockpath.h"
#include "fieldfile.h"
#include "liveschedule.h"
#include "schedulefiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;

namespace {

constexpr int Sunday = 1;
constexpr int Monday = 2;
constexpr int Thursday = 5;
constexpr int Friday = 6;

using namespace corvane::test;

// Day 0 is Sunday 13 December 2026.
QDateTime at(int day, int h, int m, int s, int ms = 0)
{
    return dayAndTime(QDate(2026, 12, 13), day, h, m, s, ms);
}

// A data folder with schedule files, and corvane's clock path over it.
struct Run
{
    Run()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setup")));
    }
    ScheduleFiles files() const { return ScheduleFiles(dir.path()); }
    void write(int index, int weekday, const QString &text)
    {
        QVERIFY(FieldFile::save(files().fieldPath(index, weekday), text));
    }
    std::optional<QString> onDisk(int index, int weekday) const
    {
        return FieldFile::load(files().fieldPath(index, weekday));
    }

    // Starts at `start` as the main window does: today's table is loaded,
    // then the clock ticks.
    void start(const QDateTime &start)
    {
        clock.setNow(start);
        runner.setBeforeEachSecond([this](const QString &text) { live.secondDue(text); });
        connectClockLabel(ticker, runner, label);
        live.start(files());
        ticker.tickNow();
    }
    void runUntil(const QDateTime &end, int stepMs = 500) { test::runUntil(clock, ticker, end, stepMs); }
    void setClock(const QDateTime &now)
    {
        clock.setNow(now);
        ticker.tickNow();
    }
    // Writes the editor's time fields to its weekday, as "存储时间表" does.
    void saveTimes()
    {
        const WriteResult saved =
            files().saveFields(editor, 0, ScheduleTable::TimeFieldCount - 1, live.editorWeekday());
        QVERIFY2(saved, qPrintable(saved.message()));
        live.timesSaved();
    }
    void savePaths()
    {
        const WriteResult saved = files().saveFields(editor, ScheduleTable::FirstMusicPath,
                                                     ScheduleTable::FieldCount - 1, live.editorWeekday());
        QVERIFY2(saved, qPrintable(saved.message()));
        live.pathsSaved();
    }

    QTemporaryDir dir;
    VirtualClock clock;
    ScheduleTable editor;
    LiveSchedule live{clock, editor};
    test::RecordingPlayer player{&clock};
    ScheduleRunner runner{live.live(), player};
    ClockTicker ticker{clock};
    QString label;
};

} // namespace

class TestLiveSchedule : public QObject
{
    Q_OBJECT
private slots:
    void start_todaysTableIsInTheEditorAndLive()
    {
        Run r;
        r.write(0, Monday, "06:00:00");
        r.write(1, Sunday, "06:10:00");
        QSignalSpy replaced(&r.live, &LiveSchedule::editorReplaced);
        r.start(at(1, 5, 59, 58));
        QCOMPARE(r.live.liveWeekday(), Monday);
        QCOMPARE(r.live.editorWeekday(), Monday);
        QVERIFY(r.live.editorIsLive());
        QVERIFY(!r.live.hasUnsavedEdits());
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(r.editor.field(0), QStringLiteral("06:00:00"));
        QCOMPARE(r.editor.field(1), ScheduleTable::placeholder());
        r.runUntil(at(1, 6, 0, 1));
        QVERIFY(test::sameCommands(r.player.commands, bugle("06:00:00", Reveille)));
    }

    // Started on a Sunday evening and left running: Monday's calls sound
    // from its first second on, Sunday's times after midnight do not.
    void midnight_theNewDaysTableIsLiveFromItsFirstSecond()
    {
        Run r;
        r.write(30, Sunday, "23:59:50");
        r.write(5, Sunday, "00:00:00");
        r.write(6, Sunday, "00:00:10");
        r.write(45, Sunday, "/sunday.mp3");
        r.write(0, Monday, "00:00:00");
        r.write(1, Monday, "00:00:10");
        QSignalSpy weekdays(&r.live, &LiveSchedule::liveWeekdayChanged);
        QSignalSpy replaced(&r.live, &LiveSchedule::editorReplaced);
        r.start(at(0, 23, 59, 30));
        r.runUntil(at(1, 0, 0, 20));

        QVERIFY(test::sameCommands(r.player.commands, bugle("23:59:50", LightsOut)
                                                          + bugle("00:00:00", Reveille)
                                                          + bugle("00:00:10", Reveille)));
        QCOMPARE(weekdays.size(), 1);
        QCOMPARE(weekdays.at(0).at(0).toInt(), Monday);
        QCOMPARE(replaced.size(), 2); // at start, and at midnight
        QCOMPARE(r.live.liveWeekday(), Monday);
        QCOMPARE(r.live.editorWeekday(), Monday);
        QVERIFY(r.live.editorIsLive());
        // The editor shows Monday as its files hold it: a field Monday has
        // no file for is not set, whatever Sunday held there.
        QCOMPARE(r.editor.field(0), QStringLiteral("00:00:00"));
        QCOMPARE(r.editor.field(5), ScheduleTable::placeholder());
        QCOMPARE(r.editor.field(45), ScheduleTable::placeholder());
    }

    // The event loop stalls over midnight: each second caught up is matched
    // against the table of its own day.
    void stallOverMidnight_eachSecondUsesItsOwnDaysTable()
    {
        Run r;
        r.write(34, Sunday, "23:59:59");
        r.write(4, Sunday, "00:00:00");
        r.write(34, Monday, "23:59:59");
        r.write(9, Monday, "00:00:00");
        r.write(14, Monday, "00:00:01");
        r.start(at(0, 23, 59, 57, 300));
        r.runUntil(at(0, 23, 59, 58, 800));
        r.clock.advance(2500); // 23:59:58.8 to 00:00:01.3 in one tick
        r.ticker.tickNow();
        QVERIFY(test::sameCommands(r.player.commands,
                                   bugle("00:00:01", LightsOut) // Sunday's 23:59:59
                                       + bugle("00:00:01", Drill) // Monday's 00:00:00
                                       + play("00:00:01", ScheduleTable::bugleCallFile(2))));
        QCOMPARE(r.live.liveWeekday(), Monday);
    }

    // A time sync sets the clock back over midnight: no second sounds twice
    // and Monday's table stays live.
    void clockSetBackOverMidnight_keepsTheNewDay()
    {
        Run r;
        r.write(30, Sunday, "23:59:58");
        r.write(0, Monday, "00:00:02");
        r.write(1, Monday, "00:00:08");
        r.start(at(0, 23, 59, 55, 300));
        r.runUntil(at(1, 0, 0, 5, 300));
        r.setClock(at(0, 23, 59, 57, 300));
        r.runUntil(at(1, 0, 0, 9));
        QVERIFY(test::sameCommands(r.player.commands, bugle("23:59:58", LightsOut)
                                                          + bugle("00:00:02", Reveille)
                                                          + bugle("00:00:08", Reveille)));
        QCOMPARE(r.live.liveWeekday(), Monday);
    }

    // The clock is corrected by days (a PC started with a wrong date): the
    // weekday follows the date, not only midnight.
    void clockSetToAnotherDate_weekdayFollows()
    {
        Run r;
        r.write(0, Thursday, "10:00:05");
        r.write(0, Monday, "10:00:05");
        QSignalSpy weekdays(&r.live, &LiveSchedule::liveWeekdayChanged);
        r.start(at(1, 10, 0, 0));
        r.setClock(at(4, 10, 0, 1));
        r.runUntil(at(4, 10, 0, 6));
        QCOMPARE(r.live.liveWeekday(), Thursday);
        QCOMPARE(r.live.editorWeekday(), Thursday);
        QCOMPARE(weekdays.size(), 1);
        QVERIFY(test::sameCommands(r.player.commands, bugle("10:00:05", Reveille)));
    }

    void choose_makesTheDayLiveUntilTheDateChanges()
    {
        Run r;
        r.write(0, Sunday, "23:59:52");
        r.write(0, Friday, "23:59:54");
        r.write(1, Friday, "00:00:02");
        r.write(1, Monday, "00:00:03");
        QSignalSpy weekdays(&r.live, &LiveSchedule::liveWeekdayChanged);
        r.start(at(0, 23, 59, 50));
        r.live.choose(Friday);
        QCOMPARE(r.live.liveWeekday(), Friday);
        QCOMPARE(r.live.editorWeekday(), Friday);
        QCOMPARE(r.editor.field(0), QStringLiteral("23:59:54"));
        r.runUntil(at(1, 0, 0, 4));
        // Friday's call before midnight, Monday's after it; a clean editor
        // follows the date.
        QVERIFY(test::sameCommands(r.player.commands,
                                   bugle("23:59:54", Reveille) + bugle("00:00:03", Reveille)));
        QCOMPARE(r.live.editorWeekday(), Monday);
        QCOMPARE(r.editor.field(1), QStringLiteral("00:00:03"));
        QCOMPARE(weekdays.size(), 2);
    }

    // A weekday chosen shows and plays its own table: a field it has no
    // file for is unset, whatever the editor held for the day before, and a
    // save writes it so.
    void choose_loadsTheDaysOwnTableAndIgnoresNoWeekday()
    {
        Run r;
        r.write(0, Sunday, "06:00:00");
        r.write(1, Sunday, "06:10:00");
        r.write(45, Sunday, "/sunday.mp3");
        r.write(1, Friday, "07:10:00");
        r.start(at(0, 12, 0, 0));
        r.editor.setTimesEditable(true);
        r.live.choose(Friday);
        QCOMPARE(r.editor.field(0), ScheduleTable::placeholder());
        QCOMPARE(r.editor.field(1), QStringLiteral("07:10:00"));
        QCOMPARE(r.editor.field(45), ScheduleTable::placeholder());
        QVERIFY2(r.editor.timesEditable(), "the editor lost its editable state");
        QVERIFY(!r.live.hasUnsavedEdits());
        r.saveTimes();
        r.savePaths();
        QCOMPARE(r.onDisk(0, Friday), std::optional<QString>(ScheduleTable::placeholder()));
        QCOMPARE(r.onDisk(45, Friday), std::optional<QString>(ScheduleTable::placeholder()));
        // Sunday's 06:00:00 does not sound on Friday's table.
        r.player.commands.clear();
        r.setClock(at(0, 6, 0, 0));
        QCOMPARE(r.player.commands, QStringList());
        r.setClock(at(0, 7, 10, 0));
        QCOMPARE(r.player.commands, bugle(QStringLiteral("07:10:00"), Reveille));
        r.live.choose(0);
        r.live.choose(8);
        QCOMPARE(r.live.editorWeekday(), Friday);
        QCOMPARE(r.live.liveWeekday(), Friday);
    }

    // The operator is editing Sunday's table at midnight and has not saved:
    // the edits stay in the editor for Sunday, Monday's table plays, and
    // once the edits are saved (to Sunday) the editor shows Monday again.
    void unsavedEditsOfAnotherDay_keptAndSavedToTheirDay()
    {
        Run r;
        r.write(0, Sunday, "06:00:00");
        r.write(46, Sunday, "/sunday.mp3");
        r.write(1, Monday, "00:00:05");
        QSignalSpy replaced(&r.live, &LiveSchedule::editorReplaced);
        r.start(at(0, 23, 59, 50));
        r.editor.setField(0, "06:30:00");
        r.editor.setField(46, "/edited.mp3");
        QVERIFY(r.live.hasUnsavedEdits());
        r.runUntil(at(1, 0, 0, 1));

        QCOMPARE(r.live.liveWeekday(), Monday);
        QCOMPARE(r.live.editorWeekday(), Sunday);
        QVERIFY(!r.live.editorIsLive());
        QCOMPARE(replaced.size(), 1); // only at start: the editor was left alone
        QCOMPARE(r.editor.field(0), QStringLiteral("06:30:00"));
        QCOMPARE(r.live.live().field(0), ScheduleTable::placeholder());
        QCOMPARE(r.live.live().field(1), QStringLiteral("00:00:05"));

        // Typed into Sunday's table now: not live.
        r.editor.setField(2, "00:00:07");
        r.runUntil(at(1, 0, 0, 9));
        QVERIFY(test::sameCommands(r.player.commands, bugle("00:00:05", Reveille)));

        // Saving the times alone leaves the music paths unsaved.
        r.saveTimes();
        QCOMPARE(r.onDisk(0, Sunday), std::optional<QString>("06:30:00"));
        QCOMPARE(r.onDisk(2, Sunday), std::optional<QString>("00:00:07"));
        QCOMPARE(r.live.editorWeekday(), Sunday);
        QVERIFY(!r.live.editorIsLive());

        r.savePaths();
        QCOMPARE(r.onDisk(46, Sunday), std::optional<QString>("/edited.mp3"));
        QVERIFY(!r.onDisk(0, Monday).has_value()); // nothing of Sunday's went to Monday
        QCOMPARE(r.live.editorWeekday(), Monday);
        QVERIFY(r.live.editorIsLive());
        QCOMPARE(replaced.size(), 2);
        QCOMPARE(r.editor.field(0), ScheduleTable::placeholder());
        QCOMPARE(r.editor.field(1), QStringLiteral("00:00:05"));

        // Joined again: what is typed plays.
        r.editor.setField(0, "00:00:12");
        r.runUntil(at(1, 0, 0, 13));
        QVERIFY(test::sameCommands(r.player.commands,
                                   bugle("00:00:05", Reveille) + bugle("00:00:12", Reveille)));
    }

    // Unsaved edits of the new day itself (chosen before midnight) are
    // what plays after it.
    void unsavedEditsOfTheNewDay_stayLive()
    {
        Run r;
        r.write(0, Monday, "00:00:03");
        r.start(at(0, 23, 59, 55));
        r.live.choose(Monday);
        r.editor.setField(0, "00:00:04");
        r.runUntil(at(1, 0, 0, 5));
        QVERIFY(r.live.editorIsLive());
        QCOMPARE(r.live.editorWeekday(), Monday);
        QCOMPARE(r.editor.field(0), QStringLiteral("00:00:04"));
        QVERIFY(test::sameCommands(r.player.commands, bugle("00:00:04", Reveille)));
    }

    // While the editor holds another day's edits, choosing a weekday is
    // the operator's decision: it loads and is live, as always.
    void choose_whileEditorHoldsAnotherDay_joinsAgain()
    {
        Run r;
        r.write(0, Monday, "00:00:03");
        r.write(0, Thursday, "00:00:06");
        r.start(at(0, 23, 59, 58));
        r.editor.setField(5, "12:00:00");
        r.runUntil(at(1, 0, 0, 1));
        QVERIFY(!r.live.editorIsLive());
        r.live.choose(Thursday);
        QVERIFY(r.live.editorIsLive());
        QVERIFY(!r.live.hasUnsavedEdits());
        r.runUntil(at(1, 0, 0, 7));
        QVERIFY(test::sameCommands(r.player.commands, bugle("00:00:06", Reveille)));
    }

    void unsavedEdits_emptiedFieldIsThePlaceholder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("unchanged") << ScheduleTable::placeholder() << false;
        QTest::newRow("emptied placeholder, as the fill rule saves it") << QString() << false;
        QTest::newRow("a blank") << QStringLiteral(" ") << true;
        QTest::newRow("a time") << QStringLiteral("06:00:00") << true;
    }
    void unsavedEdits_emptiedFieldIsThePlaceholder()
    {
        QFETCH(QString, text);
        QFETCH(bool, unsaved);
        Run r;
        r.start(at(0, 12, 0, 0));
        r.editor.setField(50, text);
        QCOMPARE(r.live.hasUnsavedEdits(), unsaved);
    }
};

QTEST_GUILESS_MAIN(TestLiveSchedule)
#include "tst_liveschedule.moc"
