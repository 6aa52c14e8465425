// corvanectl's part in unattended duty: log over duty-log files written by
// the real writer, read back through the program, and the widths it aligns
// by; check's word on the system clock, with the clock's state faked
// in-process and real through the program; and whether the login
// autostart starts corvane again after a crash.
#include "ctltestsupport.h"

#include "autostart.h"
#include "clocksync.h"
#include "dutylogfile.h"
#include "playjournal.h"
#include "scheduletable.h"
#include "textwidth.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace corvane;
using namespace corvane::ctltest;

namespace {
// The day that most tests fill with writeDay; log_showsTheDaysUpToTheDate also writes 2026-12-31,
// so ranges can include or skip a logged day.
const QDate Day(2026, 12, 14); // a Monday

// Builds a local date-time to the millisecond; the time must match "HH:mm:ss.zzz" exactly, or
// QTime::fromString gives an invalid time and so an invalid date-time.
QDateTime at(const QDate &date, const QString &time)
{
    return QDateTime(date, QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz")));
}

// Puts --dir before the command, as the usage line "corvanectl [--dir DIR] log" has it; with
// `rest` left empty the command is a bare "log".
QStringList logArgs(const QString &dir, const QStringList &rest = {})
{
    return QStringList{QStringLiteral("--dir"), dir, QStringLiteral("log")} + rest;
}

// A day as corvane logs it: a call with its file, one whose file is
// missing, a call cut off by another in the same second, 停号, a manual play
// and the recorder.
void writeDay(const QString &dir, const QDate &date)
{
    // Calls go through PlayJournal, which pairs each opened call with what happened next; the
    // expected table in log_printsTheDayAlignedWithItsOutcomes shows the outcome each pairing
    // gives.
    DutyLogFile file(dir);
    PlayJournal journal(file);
    journal.opened(at(date, QStringLiteral("06:30:00.002")), 0, ScheduleTable::fieldRole(0),
                   QStringLiteral("起床号.mp3"));
    journal.soundReachedOutput();
    // Followed by fileMissing, so this call is logged as "missing" with the reason as its detail.
    journal.opened(at(date, QStringLiteral("07:00:00.001")), 35, ScheduleTable::fieldRole(35),
                   QStringLiteral("/home/值班室/音乐/军歌联唱.mp3"));
    journal.fileMissing(QStringLiteral("no such file"));
    // Nothing is reported for this call before the next one opens a millisecond later, so the log
    // marks it "stopped" because a later call stopped it before its first sound.
    journal.opened(at(date, QStringLiteral("12:00:00.001")), 3, ScheduleTable::fieldRole(3),
                   QStringLiteral("起床号.mp3"));
    journal.opened(at(date, QStringLiteral("12:00:00.002")), 40, ScheduleTable::fieldRole(40),
                   QStringLiteral("D:\\news\tnoon.mp3"));
    journal.playFailed(QStringLiteral("not a sound file"));
    journal.opened(at(date, QStringLiteral("15:10:00.500")), DutyEntry::NoField, dutyrole::manual(QStringLiteral("开饭号")),
                   QStringLiteral("开饭号.mp3"));
    journal.soundReachedOutput();
    // A stop after the manual play becomes its own 停号 line with "-" in place of field and file.
    journal.stopped(at(date, QStringLiteral("15:10:03.000")));
    // The recorder entry bypasses the journal and is written straight to the file with its own
    // outcome and detail.
    file.write({at(date, QStringLiteral("19:30:00.004")), DutyEntry::NoField, dutyrole::recorder(QStringLiteral("新闻联播")),
                QStringLiteral("/srv/rec/新闻联播2.wav"), DutyOutcome::Saved, QStringLiteral("length 00:30:00")});
    // A failed QVERIFY here records the failure but returns only from writeDay; the calling test
    // goes on.
    QVERIFY(file.flush());
}

// corvanectl autostart ACTION with its entries below `configHome`.
Result autostartIn(const QString &configHome, const QString &action)
{
    // Runs the autostart command in-process, with the Console's output and error streams writing
    // into the Result strings and its other members left empty.
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    ctl::Console console{out, err, nullptr, {}, nullptr};
    r.exitCode = ctl::autostart(action, configHome, {}, console);
    // QTextStream buffers its text; without these flushes the Result could come back with empty or
    // partial out and err.
    out.flush();
    err.flush();
    return r;
}

// Like runCtl, but the Console carries `clock`, so check reads the faked clock state instead of
// the system's.
Result runWithClock(const QStringList &args, const ClockSyncSource &clock)
{
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    ctl::Console console{out, err, nullptr, {}, &clock};
    r.exitCode = ctl::run(args, console);
    out.flush();
    err.flush();
    return r;
}
} // namespace

class TestCtlDuty : public QObject
{
    Q_OBJECT
private slots:
    // The day heading names the file in native separators, then a header row and one row per
    // entry, padded by display width.
    void log_printsTheDayAlignedWithItsOutcomes()
    {
        QTemporaryDir dir;
        writeDay(dir.path(), Day);
        const Result r = runProgram(logArgs(dir.path(), {QStringLiteral("--date"), QStringLiteral("2026-12-14")}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("log/2026-12-14.tsv")));
        // Chinese characters take two columns: the columns after them line up
        // on a terminal.
        const QString expected = QStringLiteral(
            "2026-12-14 星期一: %1\n"
            "time          field  role           file                            outcome  detail\n"
            "06:30:00.002  0      起床号 时间1   起床号.mp3                      played\n"
            "07:00:00.001  35     音乐一 时间    /home/值班室/音乐/军歌联唱.mp3  missing  no such file\n"
            "12:00:00.001  3      起床号 时间4   起床号.mp3                      stopped  a later call stopped it before its first sound\n"
            "12:00:00.002  40     新闻一 时间    D:\\\\news\\tnoon.mp3              failed   not a sound file\n"
            "15:10:00.500  -      手动 开饭号    开饭号.mp3                      played\n"
            "15:10:03.000  -      停号           -                               stopped\n"
            "19:30:00.004  -      录音 新闻联播  /srv/rec/新闻联播2.wav          saved    length 00:30:00\n")
                                     .arg(path);
        // An exact compare: any change to a column width, an outcome word or the order of entries
        // fails here.
        QCOMPARE(r.out, expected);
    }

    // --days counts back from --date, that date included; a logged day's heading goes on with the
    // file path, so its expected text is only the prefix "DATE WEEKDAY: ".
    void log_showsTheDaysUpToTheDate_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("headings"); // the day lines, in order
        QTest::newRow("one day")
            << QStringList{QStringLiteral("--date"), QStringLiteral("2026-12-15")}
            << QStringList{QStringLiteral("2026-12-15 星期二: nothing logged")};
        // With 2026-12-31 written, this range crosses into 2027 and includes exactly one logged
        // day.
        QTest::newRow("three days, oldest first, across a month")
            << QStringList{QStringLiteral("--date=2027-01-01"), QStringLiteral("--days"), QStringLiteral("3")}
            << QStringList{QStringLiteral("2026-12-30 星期三: nothing logged"), QStringLiteral("2026-12-31 星期四: "),
                           QStringLiteral("2027-01-01 星期五: nothing logged")};
        QTest::newRow("the logged day among others")
            << QStringList{QStringLiteral("--date"), QStringLiteral("2026-12-15"), QStringLiteral("--days=2")}
            << QStringList{QStringLiteral("2026-12-14 星期一: "), QStringLiteral("2026-12-15 星期二: nothing logged")};
    }
    void log_showsTheDaysUpToTheDate()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, headings);
        QTemporaryDir dir;
        writeDay(dir.path(), Day);
        writeDay(dir.path(), QDate(2026, 12, 31));
        const Result r = runCtl(logArgs(dir.path(), args));
        QCOMPARE(r.exitCode, 0);
        QStringList shown;
        for (const QString &line : r.out.split(u'\n')) {
            // A day heading is the only kind of line with the shape "YYYY-MM-DD ": dashes at 4 and
            // 7 and a space at 10. Entry rows begin with a time such as "06:30:00.002", whose
            // character 4 is a digit.
            if (line.size() > 10 && line[4] == u'-' && line[7] == u'-' && line[10] == u' ')
                shown << line;
        }
        // Counting first makes a missing or extra day fail here, before any prefix is compared.
        QCOMPARE(shown.size(), headings.size());
        for (int k = 0; k < headings.size(); ++k)
            QVERIFY2(shown[k].startsWith(headings[k]), qPrintable(shown[k]));
    }

    void log_marksLinesThatAreNoLogLines()
    {
        QTemporaryDir dir;
        writeDay(dir.path(), Day);
        QFile file(dir.filePath(QStringLiteral("log/2026-12-14.tsv")));
        QVERIFY(file.open(QIODevice::Append));
        // Two foreign lines: free text with a tab, and a line with only a time, a field and a
        // role. Both are shown after "?  ", tabs escaped, and the command still exits 0.
        file.write("written by hand\twith a tab\n20:00:00.000\t0\tx\n");
        file.close();
        const Result r = runCtl(logArgs(dir.path(), {QStringLiteral("--date"), QStringLiteral("2026-12-14")}));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("\n?  written by hand\\twith a tab\n")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("\n?  20:00:00.000\\t0\\tx\n")), qPrintable(r.out));
        QVERIFY2(r.err.contains(QStringLiteral("2 line(s) are not lines of the duty log")), qPrintable(r.err));
    }

    void log_failsWhenADaysFileCannotBeRead()
    {
        QTemporaryDir dir;
        // A directory with the day file's name: the day's file exists but cannot be read as a
        // file, which makes the command exit 1.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("log/2026-12-14.tsv")));
        const Result r = runCtl(logArgs(dir.path(), {QStringLiteral("--date"), QStringLiteral("2026-12-14")}));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.contains(QStringLiteral("2026-12-14 星期一: cannot be read")), qPrintable(r.out));
    }

    void log_refusesAWrongCommandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The rows cover a month that does not exist, unpadded numbers, --days outside 1 to 366 (0
        // and 367 are refused), a stray argument, and the log options given to another command.
        QTest::newRow("no such month") << logArgs(QStringLiteral("."), {QStringLiteral("--date"), QStringLiteral("2026-13-01")})
                                       << QStringLiteral("--date wants a date");
        QTest::newRow("no leading zeros") << logArgs(QStringLiteral("."), {QStringLiteral("--date"), QStringLiteral("2026-1-1")})
                                          << QStringLiteral("--date wants a date");
        QTest::newRow("no days") << logArgs(QStringLiteral("."), {QStringLiteral("--days"), QStringLiteral("0")})
                                 << QStringLiteral("--days wants a number");
        QTest::newRow("more than a year") << logArgs(QStringLiteral("."), {QStringLiteral("--days"), QStringLiteral("367")})
                                          << QStringLiteral("--days wants a number");
        QTest::newRow("days not a number") << logArgs(QStringLiteral("."), {QStringLiteral("--days"), QStringLiteral("x")})
                                           << QStringLiteral("--days wants a number");
        QTest::newRow("an argument") << logArgs(QStringLiteral("."), {QStringLiteral("today")})
                                     << QStringLiteral("log takes no arguments");
        QTest::newRow("--date on another command")
            << QStringList{QStringLiteral("show"), QStringLiteral("--date"), QStringLiteral("2026-12-14")}
            << QStringLiteral("show takes no --date or --days");
    }
    void log_refusesAWrongCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Result r = runCtl(args);
        // Exit status 2 is used for a wrong command line, unlike the 1 of a failed run.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    void log_isInTheHelp()
    {
        const Result main = runProgram({QStringLiteral("--help")});
        QVERIFY(main.out.contains(QStringLiteral("log [--date DATE] [--days N]")));
        const Result own = runProgram({QStringLiteral("log"), QStringLiteral("--help")});
        QCOMPARE(own.exitCode, 0);
        // Each command has its own help, which exits 0 and starts with the usage line.
        QVERIFY(own.out.startsWith(QStringLiteral("Usage: corvanectl [--dir DIR] log")));
    }

    void displayWidth_countsWideCharactersTwice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("ASCII") << QStringLiteral("played") << 6;
        QTest::newRow("Chinese") << QStringLiteral("起床号") << 6;
        // Width 13 comes from three Chinese characters at 2 each (6), the ideographic space at 2
        // (8), two more Chinese characters (12) and the digit 1 (13).
        QTest::newRow("mixed, with an ideographic space") << QStringLiteral("起床号　时间1") << 13;
        QTest::newRow("full-width digits") << QStringLiteral("０６") << 4;
        // The combining accent adds no column, so e plus accent is 1.
        QTest::newRow("combining accent") << QStringLiteral("e\u0301") << 1;
        // U+20000 is one character stored as two UTF-16 units; it counts as 2 for the character,
        // not once per unit.
        QTest::newRow("outside the basic plane") << QString::fromUcs4(U"\U00020000") << 2;
        QTest::newRow("empty") << QString() << 0;
    }
    void displayWidth_countsWideCharactersTwice()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QCOMPARE(ctl::displayWidth(text), width);
        // Padding to 20 always gives a display width of 20, the empty string included.
        QCOMPARE(ctl::displayWidth(ctl::padToWidth(text, 20)), 20);
    }

    void check_warnsOfTheClock_withoutChangingTheExitStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("warning"); // empty: none
        QTest::newRow("synchronised") << int(ClockSyncState::Synchronised) << QString();
        QTest::newRow("not synchronised") << int(ClockSyncState::Unsynchronised)
                                          << QStringLiteral("corvanectl: warning: clock: the system clock is not synchronised");
        QTest::newRow("cannot tell") << int(ClockSyncState::Unknown)
                                     << QStringLiteral("cannot tell whether the system clock is synchronised (no adjtimex)");
    }
    void check_warnsOfTheClock_withoutChangingTheExitStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        // Creates an empty file for every bugle call and one for the emergency, so the only thing
        // check can report is the clock; each QFile temporary closes when the statement ends.
        for (int row = 0; row < ScheduleTable::BugleCallCount; ++row)
            QFile(dir.filePath(ScheduleTable::bugleCallFile(row))).open(QIODevice::WriteOnly);
        QFile(dir.filePath(ScheduleTable::emergencyFile())).open(QIODevice::WriteOnly);
        // The third field is the reason that the "cannot tell" warning quotes in parentheses.
        const FixedClockSync clock({ClockSyncState::Status(status), 0, QStringLiteral("no adjtimex")});
        const Result r = runWithClock({QStringLiteral("--dir"), dir.path(), QStringLiteral("check")}, clock);
        // Any clock warning goes to err only: the exit status stays 0 and out still says no
        // problems.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("no problems found\n"));
        if (warning.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QVERIFY2(r.err.contains(warning), qPrintable(r.err));
    }

    void autostartStatus_saysWhetherACrashIsFollowedByARestart_data()
    {
        QTest::addColumn<QByteArray>("entry"); // empty: written by autostart on
        QTest::addColumn<QString>("status");
        QTest::newRow("written by autostart on")
            << QByteArray() << QStringLiteral("which starts corvane again 2 s after it ends abnormally");
        // An entry without --restart on the launcher line starts corvane at login but not again
        // after a crash.
        QTest::newRow("an entry from before the restart")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Corvane\nExec=corvane-launcher corvane\n")
            << QStringLiteral("but corvane is not started again after a crash");
        // "--restartx" inside a quoted env argument must not count as the option.
        QTest::newRow("the option only as a folder name")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Corvane\n"
                          "Exec=env \"CORVANE_DATA_DIR=/srv/--restartx\" corvane-launcher corvane\n")
            << QStringLiteral("but corvane is not started again after a crash");
        // Hidden=true overrides the rest of the entry, so the status is "off" even with --restart
        // present.
        QTest::newRow("switched off inside")
            << QByteArray("[Desktop Entry]\nType=Application\nExec=corvane-launcher --restart corvane\nHidden=true\n")
            << QStringLiteral("autostart is off");
    }
    void autostartStatus_saysWhetherACrashIsFollowedByARestart()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, status);
        QTemporaryDir config;
        // An empty entry lets "autostart on" write it; that command must succeed before status is
        // asked.
        if (entry.isEmpty()) {
            QCOMPARE(autostartIn(config.path(), QStringLiteral("on")).exitCode, 0);
        } else {
            // A hand-written entry goes where the command itself would put it; the parent folders
            // are created first. The QFile closes at the end of this block, so the bytes are on
            // disk before status reads them.
            const QString path = ctl::Autostart::entryPath(config.path());
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(entry);
        }
        const Result r = autostartIn(config.path(), QStringLiteral("status"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(status), qPrintable(r.out));
    }

    void check_inTheProgram_tellsTheKernelsClockState()
    {
        QTemporaryDir dir;
        const Result r = runProgram({QStringLiteral("--dir"), dir.path(), QStringLiteral("check")});
        QCOMPARE(r.exitCode, 1); // the bugle-call files are missing
        // The warning must appear exactly when the kernel reports anything other than
        // Synchronised, Unknown included, so the result holds on a clock in either state.
        const bool unsynchronised = KernelClockSync().read().status != ClockSyncState::Synchronised;
        QCOMPARE(r.err.contains(QStringLiteral("corvanectl: warning: clock:")), unsynchronised);
    }
};

// A QCoreApplication-based main: the tests need an event loop for the autostart and clock code,
// but no GUI.
QTEST_GUILESS_MAIN(TestCtlDuty)
#include "tst_ctlduty.moc"
