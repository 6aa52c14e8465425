// The dates file: what each line gives or why it counts for nothing, which
// table a date plays, and edits that keep the person's file as written.
#include "dateexceptions.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace corvane;
using corvane::testsupport::readBytes;
using corvane::testsupport::writeBytes;

namespace {

// "2027-02-06=2", "2027-10-01=off": a compact form of the exceptions.
QStringList summary(const QList<DateException> &list)
{
    // The weekday is rendered by weekdayText, so an off date reads "=off" rather than a number.
    QStringList out;
    for (const DateException &e : list)
        out << DateExceptions::dateText(e.date) + u'=' + DateExceptions::weekdayText(e.weekday);
    return out;
}

// p.line is 1-based, counting every line of the file, including comments and blank lines.
QStringList summary(const QList<DateProblem> &problems)
{
    QStringList out;
    for (const DateProblem &p : problems)
        out << QStringLiteral("%1: %2").arg(p.line).arg(p.reason);
    return out;
}

} // namespace

// Each test with a _data twin runs once per row added there, and QFETCH pulls that row's columns.
class TestDateExceptions : public QObject
{
    Q_OBJECT
private slots:
    void parse_eachLineGivesADateOrAProblem_data();
    void parse_eachLineGivesADateOrAProblem();
    void effectiveWeekday_followsTheException_data();
    void effectiveWeekday_followsTheException();
    void exceptionsFrom_startsAtTheDateGiven();
    void edit_keepsTheRestOfTheFileAsWritten_data();
    void edit_keepsTheRestOfTheFileAsWritten();
    void set_refusesWhatIsNoDateOrWeekday();
    void import_withAProblem_changesNothing();
    void load_missingFile_isNoExceptions();
    void load_fifo_isRefusedWithoutBlockingAndNeverWrittenOver();
    void save_writesTheFileThatLoadReads();
    void stamp_changesWithEverySave();
};

void TestDateExceptions::parse_eachLineGivesADateOrAProblem_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("exceptions");
    QTest::addColumn<QStringList>("problems");

    // Shows that leading blanks, a tab as separator, upper-case OFF and a trailing # comment are
    // all accepted, and that blank and comment lines give neither an exception nor a problem.
    QTest::newRow("weekday, off, comments and blank lines")
        << QByteArray("# holidays\n\n2027-02-06 2   # 春节调休\n2027-10-01 off\n  2027-10-02\tOFF  \n")
        << QStringList{"2027-02-06=2", "2027-10-01=off", "2027-10-02=off"} << QStringList{};
    // A UTF-8 byte order mark at the start is skipped, CR before LF is dropped, and a last line
    // with no line end still counts.
    QTest::newRow("CR LF, a byte order mark, no line end at the end")
        << QByteArray("\xEF\xBB\xBF" "2027-02-06 2\r\n2027-02-07 1") << QStringList{"2027-02-06=2", "2027-02-07=1"}
        << QStringList{};
    // The ideographic space (U+3000) counts as a separator between date and weekday.
    QTest::newRow("ideographic space between date and weekday")
        << QByteArray("2027-02-06\xE3\x80\x80" "7\n") << QStringList{"2027-02-06=7"} << QStringList{};
    // A bad line is reported under its own number while the good line after it is still taken.
    QTest::newRow("a date the calendar lacks")
        << QByteArray("2027-02-30 2\n2027-02-28 2\n") << QStringList{"2027-02-28=2"}
        << QStringList{"1: 2027-02-30 is not a date of the calendar"};
    QTest::newRow("29 February only in a leap year")
        << QByteArray("2028-02-29 1\n2027-02-29 1\n") << QStringList{"2028-02-29=1"}
        << QStringList{"2: 2027-02-29 is not a date of the calendar"};
    // The range check is numeric, so "12" fails just as "8" and "0" do.
    QTest::newRow("weekday outside 1..7")
        << QByteArray("2027-02-06 0\n2027-02-07 8\n2027-02-08 12\n") << QStringList{}
        << QStringList{"1: weekday \"0\" is not 1..7 (1 = Sunday) or off",
                       "2: weekday \"8\" is not 1..7 (1 = Sunday) or off",
                       "3: weekday \"12\" is not 1..7 (1 = Sunday) or off"};
    QTest::newRow("a weekday name is not guessed at")
        << QByteArray("2027-02-06 mon\n") << QStringList{}
        << QStringList{"1: weekday \"mon\" is not 1..7 (1 = Sunday) or off"};
    // The date must be exactly four, two and two ASCII digits: unpadded months and days, dotted
    // order and full-width digits are all refused.
    QTest::newRow("date written another way")
        << QByteArray("2027-2-6 2\n06.02.2027 2\n２０２７-02-06 2\n") << QStringList{}
        << QStringList{"1: \"2027-2-6\" is not a date written YYYY-MM-DD",
                       "2: \"06.02.2027\" is not a date written YYYY-MM-DD",
                       "3: \"２０２７-02-06\" is not a date written YYYY-MM-DD"};
    // A line must hold exactly two words before its comment; one word or three are both refused
    // with the same message.
    QTest::newRow("garbage, a date alone, three words")
        << QByteArray("hello\n2027-02-06\n2027-02-06 2 3\n") << QStringList{}
        << QStringList{"1: \"hello\" is not a date and a weekday: expected YYYY-MM-DD and 1..7 (1 = Sunday) or off",
                       "2: \"2027-02-06\" is not a date and a weekday: expected YYYY-MM-DD and 1..7 (1 = Sunday) or off",
                       "3: \"2027-02-06 2 3\" is not a date and a weekday: expected YYYY-MM-DD and 1..7 (1 = Sunday) "
                       "or off"};
    // A duplicated date drops both of its lines, each pointing at the other's line number, while
    // other dates stay.
    QTest::newRow("a date twice: neither line counts")
        << QByteArray("2027-02-06 2\n2027-02-07 1\n2027-02-06 off\n") << QStringList{"2027-02-07=1"}
        << QStringList{"1: 2027-02-06 is also given on line 3",
                       "3: 2027-02-06 is also given on line 1"};
    // Bytes that are not UTF-8 after # are ignored, because the comment is never read as a date or
    // a weekday.
    QTest::newRow("GBK bytes in a comment are no problem")
        << QByteArray("2027-02-06 2 # \xb4\xba\xbd\xda\n") << QStringList{"2027-02-06=2"} << QStringList{};
}

void TestDateExceptions::parse_eachLineGivesADateOrAProblem()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, exceptions);
    QFETCH(QStringList, problems);
    const DateExceptions dates = DateExceptions::fromBytes(file);
    QCOMPARE(summary(dates.exceptions()), exceptions);
    QCOMPARE(summary(dates.problems()), problems);
}

void TestDateExceptions::effectiveWeekday_followsTheException_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("weekday"); // -1: none, the date is off
    QTest::addColumn<bool>("hasException");

    // 2027-02-06 is a Saturday (7), 2027-10-01 a Friday (6).
    QTest::newRow("a Saturday worked plays Monday's table") << QDate(2027, 2, 6) << 2 << true;
    // An off date has an exception but no weekday, so effectiveWeekday gives nullopt and no table
    // plays.
    QTest::newRow("a date off plays none") << QDate(2027, 10, 1) << -1 << true;
    // 2027-02-08 has no line of its own, so its own weekday is used: Monday, which is 2 when 1 is
    // Sunday.
    QTest::newRow("no exception: the date's own weekday") << QDate(2027, 2, 8) << 2 << false;
    QTest::newRow("a Sunday without exception") << QDate(2027, 2, 7) << 1 << false;
    // 2027-03-06 is a Saturday; its line asks for weekday 9, so that line is a problem and the
    // date keeps 7.
    QTest::newRow("a line with a problem counts for nothing") << QDate(2027, 3, 6) << 7 << false;
}

void TestDateExceptions::effectiveWeekday_followsTheException()
{
    QFETCH(QDate, date);
    QFETCH(int, weekday);
    QFETCH(bool, hasException);
    const DateExceptions dates = DateExceptions::fromBytes("2027-02-06 2\n2027-10-01 off\n2027-03-06 9\n");
    // forDate tells whether a line applies to the date, which is separate from the weekday that
    // results.
    QCOMPARE(dates.forDate(date).has_value(), hasException);
    QCOMPARE(dates.effectiveWeekday(date), weekday < 0 ? std::nullopt : std::optional<int>(weekday));
}

void TestDateExceptions::exceptionsFrom_startsAtTheDateGiven()
{
    // The lines are deliberately out of date order: exceptions() comes back sorted, and
    // exceptionsFrom includes the date it is given.
    const DateExceptions dates = DateExceptions::fromBytes("2027-10-01 off\n2027-02-06 2\n2027-01-01 off\n");
    QCOMPARE(summary(dates.exceptionsFrom(QDate(2027, 2, 6))), (QStringList{"2027-02-06=2", "2027-10-01=off"}));
    QCOMPARE(summary(dates.exceptions()), (QStringList{"2027-01-01=off", "2027-02-06=2", "2027-10-01=off"}));
}

void TestDateExceptions::edit_keepsTheRestOfTheFileAsWritten_data()
{
    QTest::addColumn<QByteArray>("before");
    // "set DATE N|off [COMMENT]", "unset DATE", or "import" followed by a
    // line break and the lines to import.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QByteArray>("after");

    // Combines a leading comment, a commented date, a blank line, a bad line and a trailing
    // comment, so each edit shows which of these survive.
    const QByteArray file = "# 2027\n2027-02-06 2   # 春节调休\n\n2027-10-01 off\nbad line\n# end\n";
    // The new line goes straight after the last earlier date, ahead of the blank line that
    // followed it.
    QTest::newRow("set a new date in date order")
        << file << "set 2027-05-01 off"
        << QByteArray("# 2027\n2027-02-06 2   # 春节调休\n2027-05-01 off\n\n2027-10-01 off\nbad line\n# end\n");
    // A date later than all others goes after the last date line, not at the end of the file, so
    // the bad line and "# end" stay below it.
    QTest::newRow("set a date after every other: after the last date")
        << file << "set 2027-12-31 1"
        << QByteArray("# 2027\n2027-02-06 2   # 春节调休\n\n2027-10-01 off\n2027-12-31 1\nbad line\n# end\n");
    // The line is rewritten with its old comment; the weekday is padded so that "off" followed by
    // two spaces, like "2" followed by four, puts # in one column.
    QTest::newRow("set a date there already keeps its comment")
        << file << "set 2027-02-06 off"
        << QByteArray("# 2027\n2027-02-06 off  # 春节调休\n\n2027-10-01 off\nbad line\n# end\n");
    QTest::newRow("set with a comment of its own")
        << file << "set 2027-10-01 7 国庆调休"
        << QByteArray("# 2027\n2027-02-06 2   # 春节调休\n\n2027-10-01 7    # 国庆调休\nbad line\n# end\n");
    // Only the date's own line goes; the blank line and the bad line remain.
    QTest::newRow("unset removes the date's line only")
        << file << "unset 2027-02-06" << QByteArray("# 2027\n\n2027-10-01 off\nbad line\n# end\n");
    // Setting a date that appears twice rewrites the first line and removes the second.
    QTest::newRow("set a date given twice leaves one line")
        << QByteArray("2027-02-06 2\n2027-02-07 1\n2027-02-06 off\n") << "set 2027-02-06 3"
        << QByteArray("2027-02-06 3\n2027-02-07 1\n");
    // An empty file first gets the explanatory header, then the date.
    QTest::newRow("a new file starts with how to write it")
        << QByteArray() << "set 2027-02-06 2"
        << QByteArray("# Corvane: dates that play another weekday's table, or none.\n"
                      "# One date a line: YYYY-MM-DD, then the weekday whose table plays\n"
                      "# (1 = Sunday, 2 = Monday ... 7 = Saturday) or off (nothing sounds).\n"
                      "# Text after # is a comment. Edit here or with corvanectl dates.\n"
                      "#   2027-02-06 2     # a Saturday worked: Monday's table\n"
                      "#   2027-10-01 off   # 国庆节: no calls, no items\n"
                      "2027-02-06 2\n");
    // A byte order mark and CR LF line ends carry over, and the inserted line is given CR LF too.
    QTest::newRow("CR LF and the byte order mark stay")
        << QByteArray("\xEF\xBB\xBF# x\r\n2027-02-06 2\r\n") << "set 2027-01-01 off"
        << QByteArray("\xEF\xBB\xBF# x\r\n2027-01-01 off\r\n2027-02-06 2\r\n");
    // Imported dates replace or join the existing ones. 2027-02-06 is imported without a comment
    // and keeps its old one. The "# 国庆" line of the import is not carried into the file.
    QTest::newRow("import sets every date with its comment")
        << file << "import\n# 国庆\n2027-10-01 off # 国庆节\n2027-10-09 7 # 调休上班\n2027-02-06 1\n"
        << QByteArray("# 2027\n2027-02-06 1    # 春节调休\n\n2027-10-01 off  # 国庆节\n2027-10-09 7    # 调休上班\n"
                      "bad line\n# end\n");
}

void TestDateExceptions::edit_keepsTheRestOfTheFileAsWritten()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, edit);
    QFETCH(QByteArray, after);
    DateExceptions dates = DateExceptions::fromBytes(before);
    // mid(7) drops the seven characters "import\n", leaving only the lines to import.
    if (edit.startsWith(QLatin1String("import\n"))) {
        QCOMPARE(summary(dates.import(edit.mid(7).toUtf8())), QStringList{});
    } else {
        // Splitting on single spaces means a comment must be one word; words.value(3) gives an
        // empty comment when there is none.
        const QStringList words = edit.split(u' ');
        const QDate date = DateExceptions::parseDate(words[1]);
        QVERIFY(date.isValid());
        if (words[0] == QLatin1String("unset")) {
            QVERIFY(dates.unset(date));
        } else {
            const int weekday = DateExceptions::parseWeekday(words[2]);
            QCOMPARE(dates.set(date, weekday, words.value(3)), QString());
        }
    }
    // The text comparison shows a readable difference; the byte comparison then checks the byte
    // order mark and line ends exactly.
    QCOMPARE(QString::fromUtf8(dates.toBytes()), QString::fromUtf8(after));
    QCOMPARE(dates.toBytes(), after);
    // What was written reads back as what was set.
    QCOMPARE(summary(DateExceptions::fromBytes(after).exceptions()), summary(dates.exceptions()));
}

void TestDateExceptions::set_refusesWhatIsNoDateOrWeekday()
{
    const QByteArray file = "2027-02-06 2\n";
    DateExceptions dates = DateExceptions::fromBytes(file);
    // A default-constructed QDate is invalid and is refused before the weekday is looked at.
    QCOMPARE(dates.set(QDate(), 2), QStringLiteral("not a date of the calendar"));
    QCOMPARE(dates.set(QDate(2027, 2, 7), 8), QStringLiteral("weekday 8 is not 1..7 (1 = Sunday) or off"));
    // Weekday 0 stands for off, as the save test shows, so only values outside 0..7 are refused
    // here.
    QCOMPARE(dates.set(QDate(2027, 2, 7), -1), QStringLiteral("weekday -1 is not 1..7 (1 = Sunday) or off"));
    // Unsetting a date that has no line returns false.
    QVERIFY(!dates.unset(QDate(2027, 2, 7)));
    // Refused edits leave the bytes exactly as they were loaded.
    QCOMPARE(dates.toBytes(), file);
}

void TestDateExceptions::import_withAProblem_changesNothing()
{
    const QByteArray file = "2027-02-06 2\n";
    DateExceptions dates = DateExceptions::fromBytes(file);
    // The import clashes with itself (2027-10-01 twice) and holds an impossible date; line numbers
    // count within the imported text.
    const QList<DateProblem> problems = dates.import("2027-10-01 off\n2027-02-30 1\n2027-10-02 off\n2027-10-01 7\n");
    QCOMPARE(summary(problems), (QStringList{"1: 2027-10-01 is also given on line 4",
                                             "2: 2027-02-30 is not a date of the calendar",
                                             "4: 2027-10-01 is also given on line 1"}));
    // One problem rejects the whole import: neither 2027-10-02, which is valid, nor anything else
    // is added.
    QCOMPARE(dates.toBytes(), file);
    QCOMPARE(summary(dates.exceptions()), QStringList{"2027-02-06=2"});
}

void TestDateExceptions::load_missingFile_isNoExceptions()
{
    QTemporaryDir dir;
    DateExceptions dates;
    // A missing file loads successfully, with no exceptions and no read error.
    QVERIFY(dates.load(dir.path()));
    QVERIFY(dates.exceptions().isEmpty());
    QVERIFY(dates.readError().isEmpty());
    // The file lives at setup/dates.txt below the folder given to load.
    QCOMPARE(dates.path(), dir.filePath(QStringLiteral("setup/dates.txt")));
    // With nothing loaded, 2027-02-06 keeps its own weekday, Saturday, which is 7.
    QCOMPARE(dates.effectiveWeekday(QDate(2027, 2, 6)), std::optional<int>(7));
}

void TestDateExceptions::load_fifo_isRefusedWithoutBlockingAndNeverWrittenOver()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("setup")));
    const QString path = DateExceptions::filePath(dir.path());
    // mkfifo returns 0 when it has created the named pipe at the file's path.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    DateExceptions dates;
    // A FIFO opened for reading would wait for a writer: load must return.
    QVERIFY(!dates.load(dir.path()));
    QCOMPARE(dates.readError(), QStringLiteral("not a regular file but a FIFO (named pipe)"));
    QVERIFY(dates.exceptions().isEmpty());
    // A failed load still allows edits in memory.
    QCOMPARE(dates.set(QDate(2027, 2, 6), 2), QString());
    const WriteResult written = dates.save();
    // Saving after a failed read is refused, and the message says the file could not be read.
    QVERIFY(!written.ok());
    QVERIFY2(written.message().contains(QLatin1String("could not be read")), qPrintable(written.message()));
    // The FIFO is still there, not replaced by a regular file.
    QVERIFY(QFileInfo(path).isFile() == false);
}

void TestDateExceptions::save_writesTheFileThatLoadReads()
{
    QTemporaryDir dir;
    DateExceptions dates;
    // No setup folder exists, yet the load succeeds and the save below creates the file.
    QVERIFY(dates.load(dir.path())); // no setup folder yet
    // Weekday 0 is stored as off, and the comment is passed along with it.
    QCOMPARE(dates.set(QDate(2027, 10, 1), 0, QStringLiteral("国庆节")), QString());
    QVERIFY(dates.save().ok());

    DateExceptions again;
    QVERIFY(again.load(dir.path()));
    QCOMPARE(summary(again.exceptions()), QStringList{"2027-10-01=off"});
    // The comment survives the round trip through the file.
    QCOMPARE(again.forDate(QDate(2027, 10, 1))->comment, QStringLiteral("国庆节"));
    QCOMPARE(readBytes(DateExceptions::filePath(dir.path())), dates.toBytes());

    // A line with a problem written by hand is kept through a save.
    QVERIFY(writeBytes(DateExceptions::filePath(dir.path()), "2027-02-30 2\n2027-10-01 off\n"));
    QVERIFY(again.load(dir.path()));
    QCOMPARE(summary(again.problems()), QStringList{"1: 2027-02-30 is not a date of the calendar"});
    QVERIFY(again.unset(QDate(2027, 10, 1)));
    QVERIFY(again.save().ok());
    // The problem line written by hand stays after the save, while the unset date's line is gone.
    QCOMPARE(readBytes(DateExceptions::filePath(dir.path())), QByteArray("2027-02-30 2\n"));
}

void TestDateExceptions::stamp_changesWithEverySave()
{
    QTemporaryDir dir;
    // A missing file gives a stamp with exists false.
    const DateExceptions::FileStamp none = DateExceptions::stampOf(dir.path());
    QVERIFY(!none.exists);
    DateExceptions dates;
    QVERIFY(dates.load(dir.path()));
    QCOMPARE(dates.set(QDate(2027, 10, 1), 0), QString());
    QVERIFY(dates.save().ok());
    const DateExceptions::FileStamp first = DateExceptions::stampOf(dir.path());
    QVERIFY(first.exists);
    QVERIFY(first != none);
    // Taking the stamp again without writing gives an equal stamp.
    QCOMPARE(DateExceptions::stampOf(dir.path()), first);
    // The same length written again, within the same second: still another stamp.
    QCOMPARE(dates.set(QDate(2027, 10, 1), 1), QString());
    // The two sets return the file to identical bytes and length, yet the save must still yield a
    // new stamp.
    QCOMPARE(dates.set(QDate(2027, 10, 1), 0), QString());
    QVERIFY(dates.save().ok());
    QVERIFY(DateExceptions::stampOf(dir.path()) != first);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDateExceptions)
#include "tst_dateexceptions.moc"
