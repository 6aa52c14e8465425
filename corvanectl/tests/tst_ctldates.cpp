// corvanectl dates: listing, set, unset and import with good input (the
// file as expected, byte for byte) and bad input (a message naming the
// date or line, a non-zero exit, and the data folder unchanged, byte for
// byte); check naming the dates file's bad lines; the program itself.
#include "ctltestsupport.h"
#include "testfiles.h"

#include "datescommand.h"
#include "dateexceptions.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace corvane;
using corvane::testsupport::readBytes;
using corvane::testsupport::writeBytes;
using namespace corvane::ctltest;

namespace {

// A data folder with `dates` as its dates file (none when null) and one
// field file, so a snapshot shows any other file touched.
void makeFolder(const QString &dir, const QByteArray &dates)
{
    QVERIFY(writeBytes(dir + QStringLiteral("/setup/timer0_2.time"), "06:30:00"));
    // The field file is written whatever `dates` holds, so every folder has one other file that
    // the tests can check for unchanged bytes or include in a snapshot.
    if (!dates.isNull())
        QVERIFY(writeBytes(DateExceptions::filePath(dir), dates));
}

// Calendar mixes a comment line, a padded entry with a trailing comment, a blank line and an off
// entry, so the good-input rows can show that an edit rewrites only its own line and leaves every
// other byte in place.
const QByteArray Calendar = "# 2027\n2027-02-06 2   # 春节调休\n\n2027-10-01 off\n";

} // namespace

// Each slot makes its own QTemporaryDir, so no test sees another's files. Most slots go through
// runCtl, one uses runProgram, and the list test calls ctl::listDates directly so that it can
// choose the day.
class TestCtlDates : public QObject
{
    Q_OBJECT
private slots:
    void edit_goodInput_writesTheFile_data();
    void edit_goodInput_writesTheFile();
    void edit_badInput_changesNothing_data();
    void edit_badInput_changesNothing();
    void list_showsTodayAndLaterWithWhatTheyPlay();
    void list_warnsAboutLinesThatCountForNothing();
    void check_namesTheBadLinesOfTheDatesFile();
    void program_exitStatusAndMessages();
    void help_describesTheCommand();
};

void TestCtlDates::edit_goodInput_writesTheFile_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no dates file
    QTest::addColumn<QStringList>("args");  // after "dates"
    QTest::addColumn<QByteArray>("input");  // standard input
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("out");

    // The temporary folder's path is only known when a row runs, so the expected text holds @FILE@
    // and the test function puts the dates file's path in its place.
    const QString file = QStringLiteral("(written to @FILE@)\n");
    // Weekdays count from Sunday = 1, so 2 is shown as 星期一. The new line goes after 2027-02-06 and
    // before the blank line, in date order among the existing entries.
    QTest::newRow("set a weekday by number")
        << Calendar << QStringList{"set", "2027-09-26", "2"} << QByteArray()
        << QByteArray("# 2027\n2027-02-06 2   # 春节调休\n2027-09-26 2\n\n2027-10-01 off\n")
        << "2027-09-26 星期日 plays the table of 星期一 (2) " + file;
    // The Chinese name is stored as a number: with Sunday = 1, 星期五 (Friday) is written as 6.
    QTest::newRow("set a weekday by its Chinese name")
        << Calendar << QStringList{"set", "2027-09-26", "星期五"} << QByteArray()
        << QByteArray("# 2027\n2027-02-06 2   # 春节调休\n2027-09-26 6\n\n2027-10-01 off\n")
        << "2027-09-26 星期日 plays the table of 星期五 (6) " + file;
    // "Sat" is stored as 7, the last of 1..7, and is echoed back under its Chinese name.
    QTest::newRow("set a weekday by its English abbreviation")
        << Calendar << QStringList{"set", "2027-09-26", "Sat"} << QByteArray()
        << QByteArray("# 2027\n2027-02-06 2   # 春节调休\n2027-09-26 7\n\n2027-10-01 off\n")
        << "2027-09-26 星期日 plays the table of 星期六 (7) " + file;
    // "OFF" in capitals is accepted and written as "off". The existing line keeps its trailing
    // comment, and the value is padded as in the import row ("off  #").
    QTest::newRow("set off over an existing date keeps its comment")
        << Calendar << QStringList{"set", "2027-02-06", "OFF"} << QByteArray()
        << QByteArray("# 2027\n2027-02-06 off  # 春节调休\n\n2027-10-01 off\n")
        << "2027-02-06 星期六 off: no table, nothing sounds " + file;
    // The expected bytes are built from what an empty DateExceptions writes, plus the new line.
    // The row then holds whatever an empty file starts with rather than a literal.
    QTest::newRow("set in a folder without a dates file")
        << QByteArray() << QStringList{"set", "2027-10-01", "off"} << QByteArray()
        << DateExceptions::fromBytes({}).toBytes().append("2027-10-01 off\n")
        << "2027-10-01 星期五 off: no table, nothing sounds " + file;
    // Only the entry's own line goes; the blank line before it stays, so the file ends in "\n\n".
    QTest::newRow("unset")
        << Calendar << QStringList{"unset", "2027-10-01"} << QByteArray()
        << QByteArray("# 2027\n2027-02-06 2   # 春节调休\n\n")
        << "2027-10-01 星期五 plays its own weekday's table again " + file;
    // The after column equals before: the file is left as it was, and the command still exits Ok
    // with a message saying so.
    QTest::newRow("unset a date without exception writes nothing")
        << Calendar << QStringList{"unset", "2027-10-02"} << QByteArray() << Calendar
        << QStringLiteral("2027-10-02 星期六 had no exception; nothing was changed\n");
    // "-" reads standard input. An existing date (2027-02-06) takes the imported line and comment,
    // and new dates fall in date order before the blank line. The import's own comment line is not
    // copied, so 4 dates are counted.
    QTest::newRow("import a year's calendar from standard input")
        << Calendar << QStringList{"import", "-"}
        << QByteArray("# 2027 public holidays\n2027-02-06 2 # 调休上班\n2027-02-11 off # 春节\n2027-02-12 off\n"
                      "2027-02-20 6 # 调休上班\n")
        << QByteArray("# 2027\n2027-02-06 2    # 调休上班\n2027-02-11 off  # 春节\n2027-02-12 off\n"
                      "2027-02-20 6    # 调休上班\n\n2027-10-01 off\n")
        << QStringLiteral("imported 4 date(s) into @FILE@\n");
    // Comments and blank lines count as no dates, so nothing is written. The source is named
    // "<stdin>" in the message.
    QTest::newRow("import of comments only writes nothing")
        << Calendar << QStringList{"import", "-"} << QByteArray("# nothing yet\n\n") << Calendar
        << QStringLiteral("no dates in <stdin>; nothing was changed\n");
}

void TestCtlDates::edit_goodInput_writesTheFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, after);
    QFETCH(QString, out);

    QTemporaryDir dir;
    makeFolder(dir.path(), before);
    const QString path = DateExceptions::filePath(dir.path());
    // input is handed to the command as standard input; rows other than the import ones pass an
    // empty array.
    const Result r = runCtl(QStringList{"--dir", dir.path(), "dates"} + args, input);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, int(ctl::Ok));
    // @FILE@ is replaced in a copy, so the fetched value stays as the row gave it.
    QCOMPARE(r.out, QString(out).replace(QStringLiteral("@FILE@"), path));
    // Comparing as decoded text first gives a readable diff of the Chinese lines. The byte
    // comparison after it still catches differences that decoding would blur.
    QCOMPARE(QString::fromUtf8(readBytes(path)), QString::fromUtf8(after));
    QCOMPARE(readBytes(path), after);
    // The field file's bytes prove that the edit wrote no other file.
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("setup/timer0_2.time"))), QByteArray("06:30:00"));
}

void TestCtlDates::edit_badInput_changesNothing_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input"); // the import file's bytes
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");

    // Rows exiting with ctl::Usage end with this pointer to the help; the ctl::Failed rows (import
    // and the unreadable file) do not.
    const QString tryHelp = QStringLiteral("Try corvanectl dates --help.\n");
    // The text is well formed, but February has no 30th, so it is refused as a calendar date and
    // not as a format.
    QTest::newRow("a date the calendar lacks")
        << Calendar << QStringList{"set", "2027-02-30", "2"} << QByteArray() << int(ctl::Usage)
        << "corvanectl: 2027-02-30 is not a date of the calendar; nothing was changed\n" + tryHelp;
    // An unpadded month and day fail the YYYY-MM-DD format check. The message quotes the argument,
    // unlike the calendar case, which prints the date bare.
    QTest::newRow("a date written another way")
        << Calendar << QStringList{"set", "2027-2-6", "2"} << QByteArray() << int(ctl::Usage)
        << "corvanectl: \"2027-2-6\" is not a date written YYYY-MM-DD; nothing was changed\n" + tryHelp;
    // 8 is one past the top of 1..7 and the next row's 0 is one below the bottom, so both ends of
    // the range are tested.
    QTest::newRow("weekday 8")
        << Calendar << QStringList{"set", "2027-02-06", "8"} << QByteArray() << int(ctl::Usage)
        << "corvanectl: \"8\" is not a weekday 1..7 (Sunday = 1), a weekday's name, or off; nothing was changed\n"
               + tryHelp;
    QTest::newRow("weekday 0")
        << Calendar << QStringList{"set", "2027-02-06", "0"} << QByteArray() << int(ctl::Usage)
        << "corvanectl: \"0\" is not a weekday 1..7 (Sunday = 1), a weekday's name, or off; nothing was changed\n"
               + tryHelp;
    // A word that names a day but is not a weekday is refused with the same message as a bad
    // number.
    QTest::newRow("today is no weekday of a date")
        << Calendar << QStringList{"set", "2027-02-06", "today"} << QByteArray() << int(ctl::Usage)
        << "corvanectl: \"today\" is not a weekday 1..7 (Sunday = 1), a weekday's name, or off; nothing was changed\n"
               + tryHelp;
    // Month 13 makes unset fail like set does: with Usage and nothing written.
    QTest::newRow("unset of no date")
        << Calendar << QStringList{"unset", "2027-13-01"} << QByteArray() << int(ctl::Usage)
        << "corvanectl: 2027-13-01 is not a date of the calendar; nothing was changed\n" + tryHelp;
    // A missing argument gives the general usage line listing all four forms, not a message about
    // the weekday.
    QTest::newRow("set without a weekday")
        << Calendar << QStringList{"set", "2027-02-06"} << QByteArray() << int(ctl::Usage)
        << "corvanectl: expected dates, dates set YYYY-MM-DD N|off, dates unset YYYY-MM-DD or dates import FILE\n"
               + tryHelp;
    QTest::newRow("import: every bad line by FILE:LINE, nothing imported")
        << Calendar << QStringList{"import", "@IMPORT@"}
        << QByteArray("2027-02-11 off\n2027-02-30 off\n2027-02-12 9\nholiday\n2027-02-11 1\n") << int(ctl::Failed)
        << QStringLiteral("@IMPORT@:1: 2027-02-11 is also given on line 5\n"
                          "@IMPORT@:2: 2027-02-30 is not a date of the calendar\n"
                          "@IMPORT@:3: weekday \"9\" is not 1..7 (1 = Sunday) or off\n"
                          "@IMPORT@:4: \"holiday\" is not a date and a weekday: expected YYYY-MM-DD and 1..7 "
                          "(1 = Sunday) or off\n"
                          "@IMPORT@:5: 2027-02-11 is also given on line 1\n"
                          "corvanectl: 5 bad line(s); nothing was imported\n");
    // No input is given, and the ".missing" name is never created, so the message carries the
    // system's error text for that path.
    QTest::newRow("import of a file that is not there")
        << Calendar << QStringList{"import", "@IMPORT@.missing"} << QByteArray() << int(ctl::Failed)
        << QStringLiteral("corvanectl: @IMPORT@.missing: No such file or directory; nothing was changed\n");
    // "<folder>" is a marker for the test function, which puts a directory where the dates file
    // belongs.
    QTest::newRow("dates file that cannot be read is never written over")
        << QByteArray("<folder>") << QStringList{"set", "2027-02-06", "2"} << QByteArray() << int(ctl::Failed)
        << QStringLiteral("corvanectl: @FILE@ cannot be read: not a regular file but a folder; nothing was changed\n");
}

void TestCtlDates::edit_badInput_changesNothing()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, err);

    QTemporaryDir dir;
    const QString path = DateExceptions::filePath(dir.path());
    // The marker case writes no dates file and then makes a folder at the dates file's path, so
    // reading it fails.
    if (before == "<folder>") {
        makeFolder(dir.path(), {});
        QVERIFY(QDir().mkpath(path));
    } else {
        makeFolder(dir.path(), before);
    }
    // The import file lives in a second temporary folder so it stays out of the data folder's
    // snapshot.
    QTemporaryDir inputs;
    const QString importFile = inputs.filePath(QStringLiteral("holidays.txt"));
    // A null input leaves the import file absent.
    if (!input.isNull())
        QVERIFY(writeBytes(importFile, input));
    // args is a fetched copy, so replacing the placeholder in place changes no other row.
    args.replaceInStrings(QStringLiteral("@IMPORT@"), importFile);
    err.replace(QStringLiteral("@IMPORT@"), importFile).replace(QStringLiteral("@FILE@"), path);

    // The snapshot is taken after all setup, including the folder case, so only the command's own
    // effects could change it.
    const auto snapshotBefore = snapshot(dir.path());
    const Result r = runCtl(QStringList{"--dir", dir.path(), "dates"} + args);
    QCOMPARE(r.err, err);
    QCOMPARE(r.exitCode, exitCode);
    // A failing command must print nothing on standard output; all its messages go to standard
    // error.
    QCOMPARE(r.out, QString());
    QCOMPARE(snapshot(dir.path()), snapshotBefore);
}

void TestCtlDates::list_showsTodayAndLaterWithWhatTheyPlay()
{
    QTemporaryDir dir;
    // 2027-01-01 lies before the day passed below, so the listing must leave it out.
    makeFolder(dir.path(), "2027-01-01 off  # 元旦\n2027-02-06 2   # 春节调休\n2027-02-11 off\n2027-10-01 off # 国庆节\n");
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    ctl::Console console{o, e};
    // The given day is marked "(today)". Comments are echoed after two spaces, and lines without
    // one end right after the value.
    QCOMPARE(ctl::listDates(dir.path(), QDate(2027, 2, 6), console), int(ctl::Ok));
    // The QTextStreams buffer their output, so they are flushed before the strings are compared.
    o.flush();
    e.flush();
    QCOMPARE(err, QString());
    QCOMPARE(out, QStringLiteral("2027-02-06 星期六 (today)  plays the table of 星期一 (2)  # 春节调休\n"
                                 "2027-02-11 星期四  off: no table, nothing sounds\n"
                                 "2027-10-01 星期五  off: no table, nothing sounds  # 国庆节\n"));

    // The second call uses a day after the last entry, so the listing reports that no date plays
    // another table and names the file.
    out.clear();
    QCOMPARE(ctl::listDates(dir.path(), QDate(2027, 10, 2), console), int(ctl::Ok));
    o.flush();
    QCOMPARE(out, QStringLiteral("no date from 2027-10-02 on plays another table than its own (%1)\n")
                      .arg(DateExceptions::filePath(dir.path())));
}

void TestCtlDates::list_warnsAboutLinesThatCountForNothing()
{
    QTemporaryDir dir;
    // A line whose date does not exist only warns while listing: the exit code stays Ok, and the
    // warning names the file and line.
    makeFolder(dir.path(), "2027-02-30 2\n2027-10-01 off\n");
    const Result r = runCtl({"--dir", dir.path(), "dates"});
    QCOMPARE(r.exitCode, int(ctl::Ok));
    QCOMPARE(r.err, QStringLiteral("corvanectl: warning: %1:1: 2027-02-30 is not a date of the calendar; the line "
                                   "counts for nothing\n")
                        .arg(DateExceptions::filePath(dir.path())));
}

void TestCtlDates::check_namesTheBadLinesOfTheDatesFile()
{
    QTemporaryDir dir;
    makeFolder(dir.path(), "# 2027\n2027-02-06 2\n2027-02-30 2\n2027-10-01 9\n2027-02-06 3\n");
    const QString file = DateExceptions::filePath(dir.path());
    // Each expected line only has to appear somewhere in the output, so the order of the lines and
    // any other check output do not matter. The bad dates file alone makes the run exit Failed.
    const Result r = runCtl({"--dir", dir.path(), "check", "--day", "mon"});
    QCOMPARE(r.exitCode, int(ctl::Failed));
    const QStringList expected{
        QStringLiteral("dates: %1:2: 2027-02-06 is also given on line 5; the line counts for nothing").arg(file),
        QStringLiteral("dates: %1:3: 2027-02-30 is not a date of the calendar; the line counts for nothing").arg(file),
        QStringLiteral("dates: %1:4: weekday \"9\" is not 1..7 (1 = Sunday) or off; the line counts for nothing").arg(file),
        QStringLiteral("dates: %1:5: 2027-02-06 is also given on line 2; the line counts for nothing").arg(file),
    };
    const QStringList lines = r.out.split(u'\n');
    for (const QString &line : expected)
        QVERIFY2(lines.contains(line), qPrintable(r.out));

    // A good file adds nothing to check.
    QVERIFY(writeBytes(file, "2027-02-06 2\n"));
    QVERIFY(!runCtl({"--dir", dir.path(), "check", "--day", "mon"}).out.contains(QLatin1String("dates:")));
}

void TestCtlDates::program_exitStatusAndMessages()
{
    QTemporaryDir dir;
    makeFolder(dir.path(), Calendar);
    // This snapshot is compared only after the two failing calls; the later set is meant to change
    // the folder.
    const auto before = snapshot(dir.path());

    Result r = runProgram({"--dir", dir.path(), "dates", "set", "2027-02-30", "2"});
    QCOMPARE(r.exitCode, int(ctl::Usage));
    QVERIFY2(r.err.contains(QLatin1String("2027-02-30 is not a date of the calendar")), qPrintable(r.err));

    // The good first line is not written either, since the second line fails. Errors read from
    // standard input name the source "<stdin>".
    r = runProgram({"--dir", dir.path(), "dates", "import", "-"}, "2027-05-01 off\n2027-05-02 8\n");
    QCOMPARE(r.exitCode, int(ctl::Failed));
    QVERIFY2(r.err.startsWith(QLatin1String("<stdin>:2: weekday \"8\" is not 1..7")), qPrintable(r.err));
    QCOMPARE(snapshot(dir.path()), before);

    // The short name 周一 is accepted as Monday, which is stored as 2.
    r = runProgram({"--dir", dir.path(), "dates", "set", "2027-05-01", "周一"});
    QCOMPARE(r.exitCode, int(ctl::Ok));
    QCOMPARE(r.err, QString());
    // Without a day the listing uses the machine's current date, hence the guard on the check
    // below.
    r = runProgram({"--dir", dir.path(), "dates"});
    QCOMPARE(r.exitCode, int(ctl::Ok));
    // Today is later than 2027 only on a machine whose clock is far off.
    if (QDate::currentDate() <= QDate(2027, 2, 6))
        QVERIFY2(r.out.contains(QStringLiteral("2027-05-01 星期六  plays the table of 星期一 (2)\n")), qPrintable(r.out));
}

void TestCtlDates::help_describesTheCommand()
{
    Result r = runCtl({"--help"});
    // The general help must list the dates command with its forms.
    QVERIFY(r.out.contains(QLatin1String("  dates [set DATE N|off | unset DATE | import FILE]")));
    r = runCtl({"dates", "--help"});
    QCOMPARE(r.exitCode, int(ctl::Ok));
    // "dates --help" and "help dates" must both print exactly ctl::DatesHelp.
    QCOMPARE(r.out, QString::fromUtf8(ctl::DatesHelp));
    r = runCtl({"help", "dates"});
    QCOMPARE(r.out, QString::fromUtf8(ctl::DatesHelp));
}

// The test needs no GUI. The .moc include is needed because the Q_OBJECT class is declared in this
// .cpp file.
QTEST_GUILESS_MAIN(TestCtlDates)
#include "tst_ctldates.moc"
