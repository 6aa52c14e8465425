// corvanectl's schedule commands on real field files in temporary folders.

#include "ctltestsupport.h"

#include "autostart.h"
#include "fieldfile.h"
#include "schedulefiles.h"
#include "scheduletable.h"
#include "scheduletsv.h"
#include "textwidth.h"
#include "weekdays.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace corvane;
using namespace corvane::ctltest;

namespace {

// Writes one field the way the application stores it: it makes the setup folder, then saves
// through FieldFile::save. fieldPath takes the index first and the weekday second, the reverse of
// this helper's parameters. QVERIFY2 here returns only from this helper, so a failed save is
// recorded while the calling test goes on.
void writeField(const QString &dir, int weekday, int index, const QString &text)
{
    ScheduleFiles files(dir);
    files.createSetupDir();
    QVERIFY2(FieldFile::save(files.fieldPath(index, weekday), text), "FieldFile::save failed");
}

// Loads one weekday into a fresh table, so tests compare what the application reads rather than
// raw bytes.
ScheduleTable loadTable(const QString &dir, int weekday)
{
    ScheduleTable table;
    ScheduleFiles(dir).loadDay(table, weekday);
    return table;
}

// Creates or truncates `path` with exactly `bytes`. It is used for files that only need to exist,
// and for bytes FieldFile::save is not asked to produce, such as oversized field files.
void touch(const QString &path, const QByteArray &bytes = "ID3")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A folder with every bugle-call file, so check has nothing to say about them.
void addBugleFiles(const QString &dir)
{
    // Makes all BugleCallCount call files plus the emergency file; tests then delete one of them
    // when they want exactly one finding about it.
    for (int row = 0; row < ScheduleTable::BugleCallCount; ++row)
        touch(dir + u'/' + ScheduleTable::bugleCallFile(row));
    touch(dir + u'/' + ScheduleTable::emergencyFile());
}

// --dir goes before the command as a global option, so each test points corvanectl at its own
// temporary folder.
QStringList dirArgs(const QString &dir, const QStringList &rest)
{
    return QStringList{QStringLiteral("--dir"), dir} + rest;
}

} // namespace

// Each private slot is a test. A slot ending in _data fills the table that QFETCH reads in the
// slot of the same name, which then runs once per row.
class TestCorvanectl : public QObject
{
    Q_OBJECT

private slots:
    void exportImportExport_roundTripsEveryField();
    void export_fieldWithLineBreak_staysOneRow();
    void import_writesOnlyTheGivenFields();
    void import_acceptsSpreadsheetForms_data();
    void import_acceptsSpreadsheetForms();
    void import_badRowRejectsEverything_data();
    void import_badRowRejectsEverything();
    void import_fromStandardInputOfTheProgram();
    void copyDay_copiesAll55Fields();
    void copyDay_unreadableSourceWritesNothing();
    void check_findsEachKindOfProblem_data();
    void check_findsEachKindOfProblem();
    void check_cleanFolderPasses();
    void check_groupsAFindingRepeatedOverWeekdays_data();
    void check_groupsAFindingRepeatedOverWeekdays();
    void check_recordingFolderOfPathDat_data();
    void check_recordingFolderOfPathDat();
    void show_printsTimesAndPaths();
    void showWeek_putsTheDaysSideBySideAligned();
    void parseWeekday_acceptsNumbersAndNames_data();
    void parseWeekday_acceptsNumbersAndNames();
    void fieldfile_writeThenReadThroughTheProgram();
    void fieldfile_readFailureExitsOne_data();
    void fieldfile_readFailureExitsOne();
    void check_reportsUnusablePasswordFile_data();
    void check_reportsUnusablePasswordFile();
    void autostart_onStatusOffRoundTrip();
    void dataFolder_withoutDirIsTheLaunchers_data();
    void dataFolder_withoutDirIsTheLaunchers();
    void autostart_defaultsToHomeConfigAndHonoursDir();
    void language_followsTheLocale_data();
    void language_followsTheLocale();
    void help_forTheToolAndEachCommand_data();
    void help_forTheToolAndEachCommand();
    void commandLineErrors_exitTwo_data();
    void commandLineErrors_exitTwo();
};

void TestCorvanectl::exportImportExport_roundTripsEveryField()
{
    // a is the source; b starts empty, so whatever b holds afterwards came from the import alone.
    QTemporaryDir a;
    QTemporaryDir b;
    QVERIFY(a.isValid() && b.isValid());
    // Texts that stress the format: Chinese paths with backslashes and
    // braces, a tab, leading and trailing blanks, the empty text.
    writeField(a.path(), 2, 0, QStringLiteral("06:30:00"));
    writeField(a.path(), 2, 35, QStringLiteral("07:00:00"));
    writeField(a.path(), 2, 45, QStringLiteral("D:\\音乐\\{晨曲}\\早操.mp3"));
    writeField(a.path(), 1, 54, QStringLiteral("/srv/新闻/a\tb.wav"));
    writeField(a.path(), 7, 34, QStringLiteral(" 22:00:00 "));
    writeField(a.path(), 4, 12, QString());

    const Result first = runCtl(dirArgs(a.path(), {QStringLiteral("export")}));
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.err, QString());
    // Export writes one row for every field of every weekday, set or not: with FieldCount 55 that
    // is 7 × 55 = 385 lines.
    QCOMPARE(first.out.count(u'\n'), 7 * ScheduleTable::FieldCount);
    // Weekday 2, index 45, its role caption, then the text with its backslashes and braces left as
    // they are.
    QVERIFY(first.out.contains(QStringLiteral("2\t45\t音乐一 文件\tD:\\音乐\\{晨曲}\\早操.mp3\n")));

    // The export output is fed back as standard input, named by "-".
    const Result imported = runCtl(dirArgs(b.path(), {QStringLiteral("import"), QStringLiteral("-")}), first.out.toUtf8());
    QCOMPARE(imported.exitCode, 0);
    // Every exported row, unset fields included, becomes a file in b, so b holds 385 files.
    QCOMPARE(snapshot(b.path()).size(), 7 * ScheduleTable::FieldCount);

    const Result second = runCtl(dirArgs(b.path(), {QStringLiteral("export")}));
    QCOMPARE(second.exitCode, 0);
    // A byte-equal second export shows that nothing was trimmed, escaped or reordered on the way.
    QCOMPARE(second.out, first.out);
    for (int day = 1; day <= 7; ++day)
        QCOMPARE(loadTable(b.path(), day), loadTable(a.path(), day));
    // The tab survives because the text column is the rest of the line.
    QCOMPARE(loadTable(b.path(), 1).field(54), QStringLiteral("/srv/新闻/a\tb.wav"));
    // The empty text comes back empty, not as the placeholder.
    QCOMPARE(loadTable(b.path(), 4).field(12), QString());
}

void TestCorvanectl::export_fieldWithLineBreak_staysOneRow()
{
    // A word processor's file with two paragraphs reads as two lines; a row
    // of the TSV holds one, so the break is exported as a blank and said so.
    QTemporaryDir dir;
    // touch makes no folders, so the setup folder must exist first.
    ScheduleFiles(dir.path()).createSetupDir();
    // Written with touch so the field file holds these exact bytes; by the expected output they
    // read as the two lines "line one" and "line two".
    touch(ScheduleFiles(dir.path()).fieldPath(47, 3), "{\\rtf1\\ansi line one\\par line two\\par}");
    const Result r = runCtl(dirArgs(dir.path(), {QStringLiteral("export"), QStringLiteral("--day"), QStringLiteral("3")}));
    QCOMPARE(r.exitCode, 0);
    // With --day, only the 55 rows of that weekday are exported.
    QCOMPARE(r.out.count(u'\n'), ScheduleTable::FieldCount);
    QVERIFY2(r.out.contains(QStringLiteral("3\t47\t音乐三 文件\tline one line two\n")), qPrintable(r.out));
    // The warning goes to standard error and names the field, leaving standard output as pure TSV.
    QVERIFY2(r.err.contains(QStringLiteral("field 47")), qPrintable(r.err));
}

void TestCorvanectl::import_writesOnlyTheGivenFields()
{
    QTemporaryDir dir;
    // Field 5 is not in the TSV and serves as the witness that unlisted fields stay untouched.
    writeField(dir.path(), 3, 5, QStringLiteral("06:00:00"));
    writeField(dir.path(), 3, 6, QStringLiteral("06:10:00"));
    const auto before = snapshot(dir.path());

    QTemporaryDir work;
    const QString tsv = work.filePath(QStringLiteral("change.tsv"));
    // The second row has an empty role, which is accepted; it creates field 40 on Thursday (5), a
    // day with no files before.
    touch(tsv, "3\t6\t出操号 时间2\t06:15:00\n5\t40\t\t12:00:00\n");
    const Result r = runCtl(dirArgs(dir.path(), {QStringLiteral("import"), tsv}));
    QCOMPARE(r.exitCode, 0);

    const auto after = snapshot(dir.path());
    QCOMPARE(after.size(), 3); // the untouched file plus two written ones, no temporaries left
    // Snapshot keys are relative paths: field 5 of weekday 3 is setup/timer5_3.time, index first
    // and then weekday.
    QCOMPARE(after.value(QStringLiteral("setup/timer5_3.time")), before.value(QStringLiteral("setup/timer5_3.time")));
    QCOMPARE(loadTable(dir.path(), 3).field(6), QStringLiteral("06:15:00"));
    QCOMPARE(loadTable(dir.path(), 5).field(40), QStringLiteral("12:00:00"));
}

void TestCorvanectl::import_acceptsSpreadsheetForms_data()
{
    QTest::addColumn<QByteArray>("tsv");
    QTest::addColumn<QString>("expected"); // field 41 of Friday afterwards

    // A UTF-8 byte-order mark before the first row and a CR LF ending, as spreadsheets save them.
    QTest::newRow("byte-order mark and CR LF")
        << QByteArray("\xEF\xBB\xBF" "6\t41\t新闻二 时间\t18:00:00\r\n") << QStringLiteral("18:00:00");
    QTest::newRow("comments and blank lines")
        << QByteArray("# Friday\n\n6\t41\t新闻二 时间\t18:00:00\n\n") << QStringLiteral("18:00:00");
    // There is no final newline, and the last row still counts.
    QTest::newRow("empty role") << QByteArray("6\t41\t\t18:00:00") << QStringLiteral("18:00:00");
    QTest::newRow("empty text") << QByteArray("6\t41\t新闻二 时间\t\n") << QString();
    // The leading blank, inner tab and trailing blank all stay: the text is not trimmed.
    QTest::newRow("text with tabs and blanks kept whole")
        << QByteArray("6\t41\t新闻二 时间\t 18:00:00\tx \n") << QStringLiteral(" 18:00:00\tx ");
}

void TestCorvanectl::import_acceptsSpreadsheetForms()
{
    QFETCH(QByteArray, tsv);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const Result r = runCtl(dirArgs(dir.path(), {QStringLiteral("import"), QStringLiteral("-")}), tsv);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    // Friday is weekday 6; field 41 is 新闻二 时间.
    QCOMPARE(loadTable(dir.path(), 6).field(41), expected);
}

void TestCorvanectl::import_badRowRejectsEverything_data()
{
    QTest::addColumn<QByteArray>("badRow");
    QTest::addColumn<QString>("reason"); // part of the message

    // Weekdays outside 1..7 are refused.
    QTest::newRow("weekday 8") << QByteArray("8\t0\t\t06:30:00") << QStringLiteral("weekday");
    QTest::newRow("weekday 0") << QByteArray("0\t0\t\t06:30:00") << QStringLiteral("weekday");
    // "mon" is a valid weekday on the command line (see parseWeekday), but a TSV weekday must be a
    // number.
    QTest::newRow("weekday as a name") << QByteArray("mon\t0\t\t06:30:00") << QStringLiteral("weekday");
    QTest::newRow("index 55") << QByteArray("2\t55\t\t06:30:00") << QStringLiteral("index");
    QTest::newRow("negative index") << QByteArray("2\t-1\t\t06:30:00") << QStringLiteral("index");
    // "3x" must not be read as 3; the whole column has to be an integer.
    QTest::newRow("index with junk") << QByteArray("2\t3x\t\t06:30:00") << QStringLiteral("index");
    // With only three tab-separated parts, the role and the text cannot both be present.
    QTest::newRow("three columns") << QByteArray("2\t3\t06:30:00") << QStringLiteral("4 tab-separated columns");
    // A non-empty role must be the role of the given index; this caption belongs to an index other
    // than 3.
    QTest::newRow("role of another field") << QByteArray("2\t3\t熄灯号 时间1\t06:30:00") << QStringLiteral("role");
    // A CR inside the text is refused; only a CR right before the line's LF counts as part of a CR
    // LF ending.
    QTest::newRow("carriage return inside the text")
        << QByteArray("2\t3\t\t06:30\r00") << QStringLiteral("line break");
    QTest::newRow("same field twice") << QByteArray("2\t1\t\t06:31:00") << QStringLiteral("already set on line 1");
    // Bytes that are not valid UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("2\t46\t\t\xce\xb4\xc9\xe8.mp3") << QStringLiteral("UTF-8");
}

void TestCorvanectl::import_badRowRejectsEverything()
{
    QFETCH(QByteArray, badRow);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    writeField(dir.path(), 2, 1, QStringLiteral("old"));
    const auto before = snapshot(dir.path());

    // Good rows around the bad one on line 3: none of them may be written.
    const QByteArray tsv = QByteArray("2\t1\t起床号 时间2\t06:30:00\n"
                                      "2\t2\t起床号 时间3\t06:40:00\n")
        + badRow + QByteArray("\n2\t50\t新闻一 文件\t/srv/news.wav\n");
    QTemporaryDir work;
    const QString file = work.filePath(QStringLiteral("day.tsv"));
    touch(file, tsv);

    const Result r = runCtl(dirArgs(dir.path(), {QStringLiteral("import"), file}));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(file + QStringLiteral(":3: ")), qPrintable(r.err));
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("nothing was imported")), qPrintable(r.err));
    // The folder is byte-for-byte equal: no field was written and no temporary file is left
    // behind.
    QCOMPARE(snapshot(dir.path()), before);
}

void TestCorvanectl::import_fromStandardInputOfTheProgram()
{
    QTemporaryDir dir;
    // This goes through the built program, so the process's real standard input is read.
    const Result r = runProgram(dirArgs(dir.path(), {QStringLiteral("import"), QStringLiteral("-")}),
                                QByteArray("1\t49\t音乐五 文件\t/音乐/晚会.mp3\n"));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(loadTable(dir.path(), 1).field(49), QStringLiteral("/音乐/晚会.mp3"));

    const Result bad = runProgram(dirArgs(dir.path(), {QStringLiteral("import"), QStringLiteral("-")}),
                                  QByteArray("1\t48\t\tx\n9\t48\t\tx\n"));
    QCOMPARE(bad.exitCode, 1);
    QVERIFY2(bad.err.contains(QStringLiteral("<stdin>:2: ")), qPrintable(bad.err));
    QVERIFY(!QFileInfo::exists(ScheduleFiles(dir.path()).fieldPath(48, 1)));
}

void TestCorvanectl::copyDay_copiesAll55Fields()
{
    QTemporaryDir dir;
    // Monday (2) gets indices 0, 3, ..., 54, which makes 19 fields with distinct texts.
    for (int i = 0; i < ScheduleTable::FieldCount; i += 3)
        writeField(dir.path(), 2, i, QStringLiteral("value %1").arg(i));
    // Fields of Tuesday that Monday lacks must become the placeholder, not stay.
    writeField(dir.path(), 3, 1, QStringLiteral("tuesday only"));
    // Thursday (5) is not a target and must keep its file.
    writeField(dir.path(), 5, 1, QStringLiteral("thursday stays"));
    const auto before = snapshot(dir.path());

    // Days may be given as an English name, a number or a Chinese name: Monday to Tuesday (3) and
    // to Wednesday (星期三, 4).
    const Result r = runCtl(dirArgs(dir.path(), {QStringLiteral("copy-day"), QStringLiteral("monday"),
                                                 QStringLiteral("3"), QStringLiteral("星期三")}));
    QCOMPARE(r.exitCode, 0);
    const ScheduleTable monday = loadTable(dir.path(), 2);
    QCOMPARE(monday.field(3), QStringLiteral("value 3"));
    // Both target days equal the source in all 55 fields.
    QCOMPARE(loadTable(dir.path(), 3), monday);
    QCOMPARE(loadTable(dir.path(), 4), monday);
    // Monday has no field 1, so Tuesday's "tuesday only" is replaced by the placeholder instead of
    // kept.
    QCOMPARE(loadTable(dir.path(), 3).field(1), ScheduleTable::placeholder());

    const auto after = snapshot(dir.path());
    // Before: 19 Monday files, one Tuesday file and one Thursday file, 21 in all. Tuesday's file
    // is replaced, and Tuesday and Wednesday each get all 55: 21 − 1 + 2 × 55 = 130. Every target
    // field is thus written as a file, set or not.
    QCOMPARE(after.size(), before.size() - 1 + 2 * ScheduleTable::FieldCount);
    // Every file except Tuesday's (names ending in _3.time) stays byte-equal; Wednesday had no
    // files before, so it is not in `before`.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!it.key().endsWith(QLatin1String("_3.time")))
            QCOMPARE(after.value(it.key()), it.value());
    }
}

void TestCorvanectl::copyDay_unreadableSourceWritesNothing()
{
    QTemporaryDir dir;
    writeField(dir.path(), 2, 0, QStringLiteral("06:30:00"));
    // A field file over 1 MiB is not a field file.
    touch(ScheduleFiles(dir.path()).fieldPath(7, 2), QByteArray(FieldFile::MaxSize + 10, 'x'));
    const auto before = snapshot(dir.path());

    // The oversized field must stop the copy before any write: exit 1, the message names
    // setup/timer7_2.time (field 7, weekday 2), and the folder is unchanged.
    const Result r = runCtl(dirArgs(dir.path(), {QStringLiteral("copy-day"), QStringLiteral("2"), QStringLiteral("3")}));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("timer7_2.time")), qPrintable(r.err));
    QCOMPARE(snapshot(dir.path()), before);
}

void TestCorvanectl::check_findsEachKindOfProblem_data()
{
    QTest::addColumn<QStringList>("fields");   // "weekday index text", split at the first two blanks
    QTest::addColumn<QString>("removeFile");   // a bugle file to take away
    QTest::addColumn<QString>("expected");     // part of the finding

    // hh:mm:ss needs a two-digit hour, so this text is not a time.
    QTest::newRow("time without leading zero")
        << QStringList{QStringLiteral("2 0 6:30:00")} << QString() << QStringLiteral("\"6:30:00\" is not a time");
    // A trailing blank still reads as a time, so the finding warns that it sounds instead of
    // saying "not a time".
    QTest::newRow("time with a trailing blank, which sounds")
        << QStringList{QStringLiteral("2 0 06:30:00 ")} << QString()
        << QStringLiteral("field 0 起床号 时间1: \"06:30:00\" ends with a blank; it sounds at 06:30:00");
    // Time field 38 is paired with file field 48, song.mp3, which exists in the folder, so the
    // line break is the only finding. An item's time and file fields are ten apart, as the pairs
    // 35/45, 38/48, 40/50 and 44/54 in these tests show.
    QTest::newRow("time with a paragraph end, which sounds")
        << QStringList{QStringLiteral("2 38 06:30:00\r\n"), QStringLiteral("2 48 song.mp3")} << QString()
        << QStringLiteral("field 38 音乐四 时间: \"06:30:00\" ends with a line break; it sounds at 06:30:00");
    // The CR LF appears as the escapes \r\n in the quoted text; the test's last check forbids a
    // raw CR anywhere.
    QTest::newRow("not a time, line break shown as an escape")
        << QStringList{QStringLiteral("2 1 6:30\r\n")} << QString()
        << QStringLiteral("field 1 起床号 时间2: \"6:30\\r\\n\" is not a time");
    // The data string has two blanks after the index, and the split keeps the second, so the text
    // is " 06:30:00".
    QTest::newRow("time with a leading blank")
        << QStringList{QStringLiteral("2 0  06:30:00")} << QString() << QStringLiteral("\" 06:30:00\" is not a time");
    QTest::newRow("time without seconds")
        << QStringList{QStringLiteral("4 36 07:00")} << QString() << QStringLiteral("field 36 音乐二 时间");
    QTest::newRow("music item whose file is missing")
        << QStringList{QStringLiteral("2 35 07:00:00"), QStringLiteral("2 45 /nowhere/早操.mp3")} << QString()
        << QStringLiteral("the file \"/nowhere/早操.mp3\" (field 45) does not exist");
    // News time 44 is set but its file field 54 was never written, so it holds the placeholder
    // 未设定, which is reported as a file that does not exist.
    QTest::newRow("news item still holding the placeholder path")
        << QStringList{QStringLiteral("7 44 19:00:00")} << QString()
        << QStringLiteral("the file \"未设定\" (field 54) does not exist");
    // Removes one bugle-call file from the full set.
    QTest::newRow("bugle-call file missing")
        << QStringList{} << QStringLiteral("熄灯号.mp3") << QStringLiteral("\"熄灯号.mp3\" is missing");
    QTest::newRow("emergency file missing")
        << QStringList{} << QStringLiteral("紧急集合号.mp3") << QStringLiteral("\"紧急集合号.mp3\" is missing");
    // Three fields at one second. The music file song.mp3 exists, so the clash is the only
    // finding: one problem that names the two timed items.
    QTest::newRow("bugle call and music in one second")
        << QStringList{QStringLiteral("2 0 06:30:00"), QStringLiteral("2 35 06:30:00"), QStringLiteral("2 45 song.mp3")}
        << QString() << QStringLiteral("06:30:00: 2 items are set for the same second (起床号 时间1, 音乐一 时间); only \"song.mp3\" is heard");
    // Index 5 is 出操号 时间1, since index 6 is 出操号 时间2 in import_writesOnlyTheGivenFields. With index
    // 10 the expected text names 出操号, and with index 11 in the next row it names 收操号, so the call
    // heard depends on where the second field sits.
    QTest::newRow("two calls in one column, one second")
        << QStringList{QStringLiteral("1 5 06:30:00"), QStringLiteral("1 10 06:30:00")} << QString()
        << QStringLiteral("only \"出操号.mp3\" is heard");
    QTest::newRow("two calls in different columns, one second")
        << QStringList{QStringLiteral("1 5 06:30:00"), QStringLiteral("1 11 06:30:00")} << QString()
        << QStringLiteral("only \"收操号.mp3\" is heard");
    // "<huge>" is not a text: for this row the loop writes a file one byte over
    // FieldFile::MaxSize.
    QTest::newRow("unreadable field file")
        << QStringList{QStringLiteral("3 20 <huge>")} << QString() << QStringLiteral("cannot be read");
}

void TestCorvanectl::check_findsEachKindOfProblem()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, removeFile);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    // Every bugle file and song.mp3 exist, so each row yields only its own finding.
    addBugleFiles(dir.path());
    touch(dir.filePath(QStringLiteral("song.mp3")));
    if (!removeFile.isEmpty())
        QVERIFY(QFile::remove(dir.filePath(removeFile)));
    for (const QString &f : fields) {
        // section() splits at the first two blanks only; the third part keeps any blanks of the
        // text.
        const int weekday = f.section(u' ', 0, 0).toInt();
        const int index = f.section(u' ', 1, 1).toInt();
        const QString text = f.section(u' ', 2);
        if (text == QLatin1String("<huge>")) {
            ScheduleFiles(dir.path()).createSetupDir();
            touch(ScheduleFiles(dir.path()).fieldPath(index, weekday), QByteArray(FieldFile::MaxSize + 1, 'x'));
        } else {
            writeField(dir.path(), weekday, index, text);
        }
    }
    const Result r = runProgram(dirArgs(dir.path(), {QStringLiteral("check")}));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(expected), qPrintable(r.out));
    // Exactly one finding per row.
    QVERIFY2(r.out.contains(QStringLiteral("1 problem(s) found")), qPrintable(r.out));
    // A field's line breaks never reach the output raw.
    QVERIFY2(!r.out.contains(u'\r'), qPrintable(r.out));
}

void TestCorvanectl::check_cleanFolderPasses()
{
    QTemporaryDir dir;
    addBugleFiles(dir.path());
    touch(dir.filePath(QStringLiteral("早操.mp3")));
    for (int day = 1; day <= 7; ++day) {
        // Each day has 起床号 at 06:30:00 and music 1 one second later at 06:30:01, so the two never
        // share a second.
        writeField(dir.path(), day, 0, QStringLiteral("06:30:00"));
        writeField(dir.path(), day, 34, QStringLiteral("22:00:00"));
        writeField(dir.path(), day, 35, QStringLiteral("06:30:01"));
        // An absolute path to a file that exists.
        writeField(dir.path(), day, 45, dir.filePath(QStringLiteral("早操.mp3")));
        // A relative path counts from the data folder, where corvane runs.
        writeField(dir.path(), day, 40, QStringLiteral("12:00:00"));
        writeField(dir.path(), day, 50, QStringLiteral("早操.mp3"));
        // A path without a time is never played: no finding.
        writeField(dir.path(), day, 46, QStringLiteral("/nowhere.mp3"));
    }
    const Result r = runProgram(dirArgs(dir.path(), {QStringLiteral("check")}));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QStringLiteral("no problems found\n"));

    // The same folder checked for one day only.
    QCOMPARE(runCtl(dirArgs(dir.path(), {QStringLiteral("check"), QStringLiteral("--day"), QStringLiteral("sat")})).exitCode, 0);
}

void TestCorvanectl::check_groupsAFindingRepeatedOverWeekdays_data()
{
    QTest::addColumn<QList<int>>("days"); // the weekdays holding the same two faults
    QTest::addColumn<QString>("label");   // how the line names them
    // Names come first and numbers follow in brackets; consecutive days join with a dash, separate
    // ones with a comma, and all seven become "every day".
    QTest::newRow("one day") << QList<int>{3} << QStringLiteral("星期二 (3)");
    QTest::newRow("two days apart") << QList<int>{1, 7} << QStringLiteral("星期日, 星期六 (1, 7)");
    QTest::newRow("Monday to Friday") << QList<int>{2, 3, 4, 5, 6} << QStringLiteral("星期一-星期五 (2-6)");
    QTest::newRow("a span and a day") << QList<int>{1, 3, 4, 5} << QStringLiteral("星期日, 星期二-星期四 (1, 3-5)");
    QTest::newRow("every day") << QList<int>{1, 2, 3, 4, 5, 6, 7} << QStringLiteral("every day");
}

void TestCorvanectl::check_groupsAFindingRepeatedOverWeekdays()
{
    // The same week copied to several days repeats its faults on each: one
    // line a fault, naming the days, not one line a fault and a day.
    QFETCH(QList<int>, days);
    QFETCH(QString, label);
    QTemporaryDir dir;
    addBugleFiles(dir.path());
    for (int day : days) {
        // Two faults per listed day: a time without a leading zero, and music 1 at 07:00:00 whose
        // Windows-style path does not exist here.
        writeField(dir.path(), day, 0, QStringLiteral("6:30:00"));
        writeField(dir.path(), day, 35, QStringLiteral("07:00:00"));
        writeField(dir.path(), day, 45, QStringLiteral("D:\\音乐\\国歌.mp3"));
    }
    // A fault of one day only stays a line of its own.
    writeField(dir.path(), days.first(), 40, QStringLiteral("12:00"));

    const Result r = runProgram(dirArgs(dir.path(), {QStringLiteral("check")}));
    QCOMPARE(r.exitCode, 1);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // Two grouped lines, one single-day line, then the summary.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], label + QStringLiteral(" field 0 起床号 时间1: \"6:30:00\" is not a time hh:mm:ss (such as 06:30:00), so it never sounds"));
    QVERIFY2(lines[1].startsWith(label + QStringLiteral(" field 35 音乐一 时间 at 07:00:00: the file \"D:\\音乐\\国歌.mp3\" (field 45) does not exist")),
             qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(ctl::weekdayCaption(days.first()) + QStringLiteral(" (%1) field 40 新闻一 时间: \"12:00\"").arg(days.first())),
             qPrintable(lines[2]));
    // Each fault counts once however many days repeat it, so the total is 3 even when all seven
    // days hold the faults.
    QCOMPARE(lines[3], QStringLiteral("3 problem(s) found"));
}

void TestCorvanectl::check_recordingFolderOfPathDat_data()
{
    QTest::addColumn<QString>("pathDat");   // "-": no path.dat
    QTest::addColumn<QString>("finding");   // part of the one finding; empty: none
    QTest::newRow("no path.dat") << QStringLiteral("-") << QString();
    // @DIR@ becomes the temporary folder, so the path is absolute on this machine.
    QTest::newRow("a folder of this PC") << QStringLiteral("@DIR@/录音") << QString();
    // 录音 is made in the data folder below, and a relative path counts from the data folder.
    QTest::newRow("a relative folder, from the data folder") << QStringLiteral("录音") << QString();
    QTest::newRow("a Windows drive path")
        << QStringLiteral("D:\\录音")
        << QStringLiteral("names \"D:\\录音\", a folder of the old Windows PC, which this PC does not have; type a folder "
                          "of this PC (such as @DIR@/录音) in the path field of the recorder window");
    QTest::newRow("a Windows drive path in lower case, with slashes")
        << QStringLiteral("e:/广播") << QStringLiteral("a folder of the old Windows PC");
    // A network path also counts as a folder of the old PC.
    QTest::newRow("a network path") << QStringLiteral("\\\\server\\录音") << QStringLiteral("a folder of the old Windows PC");
    QTest::newRow("a folder that is not there") << QStringLiteral("@DIR@/没有") << QStringLiteral("which does not exist");
    // The path names a file that exists, so the finding is about its kind, not its absence.
    QTest::newRow("a file, not a folder") << QStringLiteral("@DIR@/起床号.mp3") << QStringLiteral("which is not a folder");
    // path.dat holds the empty text.
    QTest::newRow("empty") << QString() << QStringLiteral("names no folder");
}

void TestCorvanectl::check_recordingFolderOfPathDat()
{
    QFETCH(QString, pathDat);
    QFETCH(QString, finding);
    QTemporaryDir dir;
    addBugleFiles(dir.path());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("录音")));
    if (pathDat != QLatin1String("-"))
        QVERIFY(FieldFile::save(dir.filePath(QStringLiteral("path.dat")), QString(pathDat).replace(QStringLiteral("@DIR@"), dir.path())));
    finding.replace(QStringLiteral("@DIR@"), dir.path());

    const Result r = runProgram(dirArgs(dir.path(), {QStringLiteral("check")}));
    if (finding.isEmpty()) {
        QCOMPARE(r.out, QStringLiteral("no problems found\n"));
        QCOMPARE(r.exitCode, 0);
        return;
    }
    QCOMPARE(r.exitCode, 1);
    // The finding starts with the file it concerns and the output ends with the count.
    QVERIFY2(r.out.startsWith(QStringLiteral("recording folder: %1/path.dat ").arg(dir.path())), qPrintable(r.out));
    QVERIFY2(r.out.contains(finding), qPrintable(r.out));
    QVERIFY2(r.out.endsWith(QStringLiteral("\n1 problem(s) found\n")), qPrintable(r.out));
}

void TestCorvanectl::show_printsTimesAndPaths()
{
    QTemporaryDir dir;
    // Friday (6): the first 熄灯号 time (field 30), and music 5's time (39) and file (49).
    writeField(dir.path(), 6, 30, QStringLiteral("21:30:00"));
    writeField(dir.path(), 6, 39, QStringLiteral("20:00:00"));
    writeField(dir.path(), 6, 49, QStringLiteral("C:\\music\\晚点名.mp3"));
    const Result r = runCtl(dirArgs(dir.path(), {QStringLiteral("show"), QStringLiteral("--day"), QStringLiteral("fri")}));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("星期五 (6)")), qPrintable(r.out));
    // The 熄灯号 row lists fields 30..34 separated by two blanks; the four unset ones show the
    // placeholder 未设定.
    QVERIFY2(r.out.contains(QStringLiteral("熄灯号  21:30:00  未设定  未设定  未设定  未设定\n")), qPrintable(r.out));
    // A music row pairs one item's time and file, here fields 39 and 49.
    QVERIFY2(r.out.contains(QStringLiteral("音乐五  20:00:00  C:\\music\\晚点名.mp3\n")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("新闻五  未设定  未设定\n")), qPrintable(r.out));
}

void TestCorvanectl::showWeek_putsTheDaysSideBySideAligned()
{
    QTemporaryDir dir;
    writeField(dir.path(), 1, 0, QStringLiteral("07:30:00"));            // Sunday's 起床号
    writeField(dir.path(), 2, 0, QStringLiteral("06:30:00"));            // Monday's
    writeField(dir.path(), 2, 35, QStringLiteral("07:00:00"));
    writeField(dir.path(), 2, 45, QStringLiteral("D:\\音乐\\军歌联唱.mp3")); // wide characters
    writeField(dir.path(), 7, 45, QStringLiteral("a.mp3"));
    // A CR LF inside Thursday's field 54.
    writeField(dir.path(), 4, 54, QStringLiteral("line one\r\nline two"));
    const Result r = runProgram(dirArgs(dir.path(), {QStringLiteral("show"), QStringLiteral("--week")}));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    const QStringList lines = r.out.split(u'\n');
    // The first line names the data folder.
    QCOMPARE(lines[0], dir.path());
    // The header, then 35 bugle times, a blank, 10 music rows, a blank, 10
    // news rows, and the final newline.
    QCOMPARE(lines.size(), 1 + 1 + 35 + 1 + 10 + 1 + 10 + 1);
    QVERIFY(lines.last().isEmpty());
    QVERIFY(lines[37].isEmpty() && lines[48].isEmpty());

    const QString header = lines[1];
    QVERIFY2(header.trimmed().startsWith(QStringLiteral("星期日")), qPrintable(header));
    // Each weekday's column starts where its caption starts in the header,
    // counted in terminal columns: Chinese takes two.
    auto columnOf = [](const QString &line, const QString &text) {
        const qsizetype at = line.indexOf(text);
        // The text before the match is measured in display columns; the result is −1 when the text
        // is absent.
        return at < 0 ? -1 : ctl::displayWidth(line.left(at));
    };
    const QString wake = lines[2];
    QVERIFY2(wake.startsWith(QStringLiteral("起床号 时间1 ")), qPrintable(wake));
    QCOMPARE(columnOf(wake, QStringLiteral("07:30:00")), columnOf(header, QStringLiteral("星期日")));
    QCOMPARE(columnOf(wake, QStringLiteral("06:30:00")), columnOf(header, QStringLiteral("星期一")));
    // Only Sunday and Monday have field 0; the other five weekdays show the placeholder.
    QCOMPARE(wake.count(QStringLiteral("未设定")), 5);
    const QString music = lines[39]; // 音乐一 文件, after 音乐一 时间
    QVERIFY2(music.startsWith(QStringLiteral("音乐一 文件")), qPrintable(music));
    QCOMPARE(columnOf(lines[38], QStringLiteral("07:00:00")), columnOf(header, QStringLiteral("星期一")));
    QCOMPARE(columnOf(music, QStringLiteral("D:\\音乐\\军歌联唱.mp3")), columnOf(header, QStringLiteral("星期一")));
    // Saturday's file lines up under its caption even though Monday's wide path comes earlier on
    // the same line.
    QCOMPARE(columnOf(music, QStringLiteral("a.mp3")), columnOf(header, QStringLiteral("星期六")));
    // A field with a line break stays on its row.
    QVERIFY2(lines[58].startsWith(QStringLiteral("新闻五 文件")) && lines[58].contains(QStringLiteral("line one line two")),
             qPrintable(lines[58]));
    // No padding is added after the last value of a row.
    for (const QString &line : lines)
        QVERIFY2(!line.endsWith(u' '), qPrintable(line));
}

void TestCorvanectl::parseWeekday_acceptsNumbersAndNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("weekday");
    // 1 is Sunday; a result of 0 means the text is not a weekday.
    QTest::newRow("1 is Sunday") << QStringLiteral("1") << 1;
    QTest::newRow("7 is Saturday") << QStringLiteral("7") << 7;
    QTest::newRow("mon") << QStringLiteral("mon") << 2;
    QTest::newRow("Monday any case") << QStringLiteral("MonDay") << 2;
    QTest::newRow("thurs") << QStringLiteral("thurs") << 5;
    QTest::newRow("星期一") << QStringLiteral("星期一") << 2;
    QTest::newRow("星期日") << QStringLiteral("星期日") << 1;
    QTest::newRow("星期天") << QStringLiteral("星期天") << 1;
    QTest::newRow("周六") << QStringLiteral("周六") << 7;
    QTest::newRow("0 unknown") << QStringLiteral("0") << 0;
    QTest::newRow("8 unknown") << QStringLiteral("8") << 0;
    // "10" is not taken as 1 followed by junk.
    QTest::newRow("10 unknown") << QStringLiteral("10") << 0;
    // Two letters are not enough, while "mon" and "thurs" are.
    QTest::newRow("mo unknown") << QStringLiteral("mo") << 0;
    QTest::newRow("empty unknown") << QString() << 0;
}

void TestCorvanectl::parseWeekday_acceptsNumbersAndNames()
{
    QFETCH(QString, text);
    QFETCH(int, weekday);
    QCOMPARE(ctl::parseWeekday(text), weekday);
}

void TestCorvanectl::fieldfile_writeThenReadThroughTheProgram()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("path.dat"));
    // A Windows-style path with backslashes and braces, passed as a command-line argument.
    const QString text = QStringLiteral("C:\\新闻\\{早}\\录音");
    const Result w = runProgram({QStringLiteral("fieldfile"), QStringLiteral("write"), file, text});
    QCOMPARE(w.exitCode, 0);
    // The file holds exactly the text, as FieldFile::load reads it back.
    QCOMPARE(FieldFile::load(file), std::optional<QString>(text));

    const Result r = runProgram({QStringLiteral("fieldfile"), QStringLiteral("read"), file});
    QCOMPARE(r.exitCode, 0);
    // read prints the text followed by one newline.
    QCOMPARE(r.out, text + u'\n');
    QCOMPARE(r.err, QString());

    // A text that starts with a dash needs "--" before it.
    const Result dash = runProgram({QStringLiteral("fieldfile"), QStringLiteral("write"), QStringLiteral("--"), file, QStringLiteral("-x")});
    QCOMPARE(dash.exitCode, 0);
    QCOMPARE(FieldFile::load(file), std::optional<QString>(QStringLiteral("-x")));
}

void TestCorvanectl::fieldfile_readFailureExitsOne_data()
{
    QTest::addColumn<QString>("what");
    // Each case must give exit 1, nothing on standard output, and a message starting with
    // "corvanectl: ".
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("file over 1 MiB") << QStringLiteral("huge");
    QTest::newRow("a folder") << QStringLiteral("folder");
    // Opening a FIFO for reading in blocking mode waits for a writer, so the program has to notice
    // the FIFO and refuse.
    QTest::newRow("a FIFO, refused without waiting for a writer") << QStringLiteral("fifo");
    QTest::newRow("write into a missing folder") << QStringLiteral("write");
    QTest::newRow("write over a FIFO") << QStringLiteral("write fifo");
}

void TestCorvanectl::fieldfile_readFailureExitsOne()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.time"));
    QStringList args{QStringLiteral("fieldfile"), QStringLiteral("read"), file};
    // The "missing" case prepares nothing, so the default read arguments hit a file that is not
    // there.
    if (what == QLatin1String("huge"))
        touch(file, QByteArray(FieldFile::MaxSize + 1, 'a'));
    if (what == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(file));
    if (what == QLatin1String("write"))
        args = {QStringLiteral("fieldfile"), QStringLiteral("write"), dir.filePath(QStringLiteral("no/f.time")), QStringLiteral("x")};
    // Both FIFO cases make f.time a FIFO; "write fifo" then switches to writing over it.
    if (what.endsWith(QLatin1String("fifo")))
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0644) == 0);
    if (what == QLatin1String("write fifo"))
        args = {QStringLiteral("fieldfile"), QStringLiteral("write"), file, QStringLiteral("x")};
    const Result r = runProgram(args);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.startsWith(QStringLiteral("corvanectl: ")), qPrintable(r.err));
    if (what.endsWith(QLatin1String("fifo"))) {
        QVERIFY2(r.err.contains(file + QStringLiteral(": ")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("not a regular file but a FIFO")), qPrintable(r.err));
        // The FIFO is still there afterwards: it was neither read nor replaced.
        QVERIFY(QFileInfo(file).exists() && !QFileInfo(file).isFile());
    }
    // Write failures end with "; nothing was changed".
    if (what.startsWith(QLatin1String("write")))
        QVERIFY2(r.err.endsWith(QStringLiteral("; nothing was changed\n")), qPrintable(r.err));
}

void TestCorvanectl::check_reportsUnusablePasswordFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("finding"); // empty: none
    QTest::newRow("no password file") << "none" << QString();
    // The hash that corvanectl's own password command writes.
    QTest::newRow("hash written by the password command") << "hash" << QString();
    QTest::newRow("plain password") << "plain" << QString();
    QTest::newRow("empty file") << "empty" << "(the file is empty)";
    QTest::newRow("junk") << "junk" << "(it holds characters no one can type";
    // A valid hash with its last ten characters removed.
    QTest::newRow("damaged hash") << "cut hash" << "(it holds no valid Argon2id hash)";
    QTest::newRow("FIFO") << "fifo" << "(not a regular file but a FIFO (named pipe))";
}

void TestCorvanectl::check_reportsUnusablePasswordFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, finding);
    QTemporaryDir dir;
    addBugleFiles(dir.path());
    const ScheduleFiles files(dir.path());
    files.createSetupDir();
    const QString path = files.passwordPath();
    if (kind == QLatin1String("hash")) {
        // password --stdin takes the password from standard input instead of a terminal prompt and
        // writes passwordPath.
        QCOMPARE(runCtl(dirArgs(dir.path(), {QStringLiteral("password"), QStringLiteral("--stdin")}), "口令\n").exitCode, 0);
    } else if (kind == QLatin1String("plain")) {
        touch(path, "口令\n");
    } else if (kind == QLatin1String("empty")) {
        touch(path, QByteArray());
    } else if (kind == QLatin1String("junk")) {
        // The length 10 is given explicitly because the literal holds NUL bytes, which would
        // otherwise end it early.
        touch(path, QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10));
    } else if (kind == QLatin1String("cut hash")) {
        QCOMPARE(runCtl(dirArgs(dir.path(), {QStringLiteral("password"), QStringLiteral("--stdin")}), "口令\n").exitCode, 0);
        const QString hash = FieldFile::load(path).value_or(QString());
        // The shortened hash is written back as a field file.
        QVERIFY(FieldFile::save(path, hash.left(hash.size() - 10)));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }

    const Result r = runProgram(dirArgs(dir.path(), {QStringLiteral("check")}));
    if (finding.isEmpty()) {
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("no problems found\n"));
        return;
    }
    QCOMPARE(r.exitCode, 1);
    // The finding names the path and, in brackets, the reason, and says that manual mode stays
    // locked.
    QVERIFY2(r.out.startsWith(QStringLiteral("password: %1 cannot be used %2").arg(path, finding)), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("manual mode stays locked")), qPrintable(r.out));
    QVERIFY2(r.out.endsWith(QStringLiteral("1 problem(s) found\n")), qPrintable(r.out));
}

void TestCorvanectl::autostart_onStatusOffRoundTrip()
{
    QTemporaryDir config;
    QProcessEnvironment env = programEnvironment();
    // XDG_CONFIG_HOME sends the entry into the temporary folder, at
    // <config>/autostart/corvane.desktop.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const QString entry = config.filePath(QStringLiteral("autostart/corvane.desktop"));

    Result r = runProgram({QStringLiteral("autostart"), QStringLiteral("status")}, {}, env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("autostart is off")), qPrintable(r.out));

    r = runProgram({QStringLiteral("autostart"), QStringLiteral("on")}, {}, env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("autostart on: wrote ") + entry), qPrintable(r.out));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.startsWith("[Desktop Entry]\n"));
    QVERIFY(content.contains("\nExec=corvane-launcher --restart corvane\n"));
    QVERIFY(content.contains("\nType=Application\n"));

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // desktop-file-validate must be on the test machine; if it is missing the test fails rather
    // than being skipped.
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing: tools/install-deps.sh installs it");
    QProcess validate;
    validate.start(validator, {entry});
    QVERIFY(validate.waitForFinished());
    QCOMPARE(validate.exitCode(), 0);
    // Empty output means there are no warnings either, not just no errors.
    QCOMPARE(validate.readAllStandardOutput(), QByteArray());

    r = runProgram({QStringLiteral("autostart"), QStringLiteral("status")}, {}, env);
    QVERIFY2(r.out.startsWith(QStringLiteral("autostart is on")), qPrintable(r.out));

    r = runProgram({QStringLiteral("autostart"), QStringLiteral("off")}, {}, env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("autostart off: removed")), qPrintable(r.out));
    QVERIFY(!QFileInfo::exists(entry));

    // Switching off twice is not an error; only the message changes.
    r = runProgram({QStringLiteral("autostart"), QStringLiteral("off")}, {}, env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("autostart was already off")), qPrintable(r.out));
    r = runProgram({QStringLiteral("autostart"), QStringLiteral("status")}, {}, env);
    QVERIFY2(r.out.startsWith(QStringLiteral("autostart is off")), qPrintable(r.out));
}

void TestCorvanectl::dataFolder_withoutDirIsTheLaunchers_data()
{
    QTest::addColumn<QString>("environmentFolder"); // CORVANE_DATA_DIR below the home; "-": unset
    QTest::addColumn<bool>("withDir");              // --dir other, which wins
    QTest::addColumn<QString>("expected");          // the folder written, below the home
    QTest::newRow("no variable: ~/Corvane") << QStringLiteral("-") << false << QStringLiteral("Corvane");
    // An empty CORVANE_DATA_DIR counts as unset.
    QTest::newRow("empty variable: ~/Corvane") << QString() << false << QStringLiteral("Corvane");
    QTest::newRow("CORVANE_DATA_DIR") << QStringLiteral("srv/号") << false << QStringLiteral("srv/号");
    // "other" is relative and resolves against the working directory, which is the home here.
    QTest::newRow("--dir over CORVANE_DATA_DIR") << QStringLiteral("srv/号") << true << QStringLiteral("other");
}

void TestCorvanectl::dataFolder_withoutDirIsTheLaunchers()
{
    // Run from the home folder, as "cd ~; corvanectl password" does: the
    // files must land where corvane-launcher starts corvane, never in the
    // current folder.
    QFETCH(QString, environmentFolder);
    QFETCH(bool, withDir);
    QFETCH(QString, expected);
    QTemporaryDir home;
    // All three candidate folders exist, so only the choice of folder decides where the file
    // lands.
    for (const QString &folder : {QStringLiteral("Corvane"), QStringLiteral("srv/号"), QStringLiteral("other")})
        QVERIFY(QDir().mkpath(home.filePath(folder)));
    QProcessEnvironment env = programEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    if (environmentFolder != QLatin1String("-"))
        env.insert(QStringLiteral("CORVANE_DATA_DIR"), environmentFolder.isEmpty() ? QString() : home.filePath(environmentFolder));
    QStringList args{QStringLiteral("password"), QStringLiteral("--stdin")};
    if (withDir)
        args = dirArgs(QStringLiteral("other"), args);

    // The working directory is the home folder.
    const Result r = runProgram(args, "口令\n", env, home.path());
    QCOMPARE(r.exitCode, 0);
    const QString folder = home.filePath(expected);
    QVERIFY2(QFileInfo(ScheduleFiles(folder).passwordPath()).isFile(), qPrintable(r.out + r.err));
    // Nothing is created in the working directory itself.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("setup"))));
    QVERIFY2(r.out.contains(ScheduleFiles(folder).passwordPath()), qPrintable(r.out));
    // It names the folder it chose; one given with --dir needs no word.
    QCOMPARE(r.err, withDir ? QString() : QStringLiteral("corvanectl: data folder %1\n").arg(folder));

    // Reading commands take the same folder.
    const Result check = runProgram(withDir ? dirArgs(QStringLiteral("other"), {QStringLiteral("check")}) : QStringList{QStringLiteral("check")},
                                    {}, env, home.path());
    // The folder lacks every bugle file, so check reports one as missing from the chosen folder.
    QVERIFY2(check.out.contains(QStringLiteral("missing from %1").arg(folder)), qPrintable(check.out));

    // A folder that is not there is said so, and nothing is made.
    QVERIFY(QDir(folder).removeRecursively());
    const Result missing = runProgram(args, "口令\n", env, home.path());
    QCOMPARE(missing.exitCode, 1);
    // Exit 1, and the missing folder is not created.
    QVERIFY2(missing.err.contains(QStringLiteral("the data folder %1 does not exist").arg(folder)), qPrintable(missing.err));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestCorvanectl::autostart_defaultsToHomeConfigAndHonoursDir()
{
    QTemporaryDir home;
    QProcessEnvironment env = programEnvironment();
    // Without XDG_CONFIG_HOME, the entry goes under $HOME/.config.
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("HOME"), home.path());
    // A folder whose name needs quoting in an Exec line.
    const QString data = home.filePath(QStringLiteral("值班 $室 \"a\""));
    QVERIFY(QDir().mkpath(data));

    const Result r = runProgram({QStringLiteral("--dir"), data, QStringLiteral("autostart"), QStringLiteral("on")}, {}, env);
    QCOMPARE(r.exitCode, 0);
    const QString entry = home.filePath(QStringLiteral(".config/autostart/corvane.desktop"));
    QFile file(entry);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(r.out + r.err));
    const QString content = QString::fromUtf8(file.readAll());
    // Inside the quoted Exec argument, $ and " are escaped with a backslash, and the desktop
    // file's own string escaping doubles that backslash. A folder named 值班 $室 "a" thus appears as
    // 值班 \\$室 \\"a\\" in the file.
    const QString expectedExec = QStringLiteral("Exec=env \"CORVANE_DATA_DIR=%1\" corvane-launcher --restart corvane\n")
                                     .arg(QString(data).replace(u'$', QStringLiteral("\\\\$")).replace(u'"', QStringLiteral("\\\\\"")));
    QVERIFY2(content.contains(expectedExec), qPrintable(content));

    QProcess validate;
    validate.start(QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")), {entry});
    QVERIFY(validate.waitForFinished());
    QCOMPARE(validate.exitCode(), 0);

    // An entry switched off inside (as a desktop's settings do) counts as off.
    QVERIFY(file.isOpen());
    file.close();
    // Appending keeps the entry as written and only adds the key.
    QVERIFY(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    // isOn takes the config folder, not its autostart subfolder.
    QCOMPARE(ctl::Autostart::isOn(home.filePath(QStringLiteral(".config"))), false);
}

void TestCorvanectl::language_followsTheLocale_data()
{
    // The locale's variables, "NAME=value" (an empty value unsets it), and
    // whether corvanectl then speaks Chinese.
    QTest::addColumn<QStringList>("locale");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("LANG zh_CN") << QStringList{"LANG=zh_CN.UTF-8"} << true;
    QTest::newRow("LANG zh_TW") << QStringList{"LANG=zh_TW.UTF-8"} << true;
    // LC_MESSAGES overrides LANG, and LC_ALL overrides both, as in POSIX locale lookup.
    QTest::newRow("LC_MESSAGES zh_CN over LANG en_US") << QStringList{"LANG=en_US.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"} << true;
    QTest::newRow("LC_ALL zh_CN over LC_MESSAGES C") << QStringList{"LC_ALL=zh_CN.UTF-8", "LC_MESSAGES=C"} << true;
    QTest::newRow("LANG en_US") << QStringList{"LANG=en_US.UTF-8"} << false;
    QTest::newRow("LC_ALL C over LANG zh_CN") << QStringList{"LANG=zh_CN.UTF-8", "LC_ALL=C"} << false;
    // With no variable at all the C locale applies, so the output is English.
    QTest::newRow("no locale at all (C, not UTF-8)") << QStringList{} << false;
}

void TestCorvanectl::language_followsTheLocale()
{
    QFETCH(QStringList, locale);
    QFETCH(bool, chinese);
    QProcessEnvironment env = programEnvironment();
    // Clears every variable that could choose the language, so only the row's own settings count.
    for (const char *name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    for (const QString &variable : std::as_const(locale))
        env.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));

    // The help.
    const Result help = runProgram({QStringLiteral("--help")}, {}, env);
    QCOMPARE(help.exitCode, 0);
    QCOMPARE(help.err, QString());
    QVERIFY2(help.out.startsWith(chinese ? QStringLiteral("用法：corvanectl [--dir DIR] COMMAND") : QStringLiteral("Usage: corvanectl [--dir DIR] COMMAND")),
             qPrintable(help.out));
    const Result checkHelp = runProgram({QStringLiteral("check"), QStringLiteral("--help")}, {}, env);
    QVERIFY2(checkHelp.out.contains(chinese ? QStringLiteral("列出所有星期") : QStringLiteral("Lists what will never sound")),
             qPrintable(checkHelp.out));

    // The check report: its words translated, the data as it is.
    QTemporaryDir dir;
    addBugleFiles(dir.path());
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("熄灯号.mp3"))));
    for (int day = 1; day <= 7; ++day)
        writeField(dir.path(), day, 0, QStringLiteral("6:30:00"));
    const Result check = runProgram(dirArgs(dir.path(), {QStringLiteral("check")}), {}, env);
    QCOMPARE(check.exitCode, 1);
    // The words are translated, while the data stays as it is: the file name, the role caption and
    // the field text. The empty last entry comes from the final newline.
    const QStringList expected = chinese
        ? QStringList{QStringLiteral("文件夹：%1 里缺少号音文件“熄灯号.mp3”").arg(dir.path()),
                      QStringLiteral("每天 字段 0 起床号 时间1：\"6:30:00\" 不是 hh:mm:ss 格式的时间（如 06:30:00），永远不会放号"),
                      QStringLiteral("发现 2 个问题"), QString()}
        : QStringList{QStringLiteral("folder: the bugle-call file \"熄灯号.mp3\" is missing from %1").arg(dir.path()),
                      QStringLiteral("every day field 0 起床号 时间1: \"6:30:00\" is not a time hh:mm:ss (such as 06:30:00), so it never sounds"),
                      QStringLiteral("2 problem(s) found"), QString()};
    QCOMPARE(check.out.split(u'\n'), expected);

    // A message, and the words of the week view (the weekday captions are
    // the data's own and stay).
    const Result wrong = runProgram(dirArgs(dir.path(), {QStringLiteral("show"), QStringLiteral("--day"), QStringLiteral("9")}), {}, env);
    // An unknown weekday is a command-line error: exit 2, with a hint to that command's help.
    QCOMPARE(wrong.exitCode, 2);
    QCOMPARE(wrong.err, chinese ? QStringLiteral("corvanectl: 未知的星期“9”\n请看 corvanectl show --help。\n")
                                : QStringLiteral("corvanectl: unknown weekday \"9\"\nTry corvanectl show --help.\n"));
    const Result written = runProgram(dirArgs(dir.path(), {QStringLiteral("password"), QStringLiteral("--stdin")}), "口令\n", env);
    QCOMPARE(written.exitCode, 0);
    QVERIFY2(written.out.startsWith(chinese ? QStringLiteral("口令已设置：") : QStringLiteral("password set: ")), qPrintable(written.out));
}

void TestCorvanectl::help_forTheToolAndEachCommand_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("start");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QStringLiteral("Usage: corvanectl [--dir DIR] COMMAND");
    QTest::newRow("help") << QStringList{QStringLiteral("help")} << QStringLiteral("Usage: corvanectl [--dir DIR] COMMAND");
    // Each command gets two rows, "cmd --help" and "help cmd".
    for (const char *command : {"show", "export", "import", "copy-day", "check", "log", "password", "autostart", "fieldfile"}) {
        const QString name = QString::fromLatin1(command);
        QTest::newRow(command) << QStringList{name, QStringLiteral("--help")} << QStringLiteral("Usage: corvanectl ");
        QTest::newRow(qPrintable(QStringLiteral("help ") + name)) << QStringList{QStringLiteral("help"), name}
                                                                   << QStringLiteral("Usage: corvanectl ");
    }
}

void TestCorvanectl::help_forTheToolAndEachCommand()
{
    QFETCH(QStringList, args);
    QFETCH(QString, start);
    const Result r = runCtl(args);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(start), qPrintable(r.out));
    // The "cmd --help" rows also check that the help names the command; the "help cmd" rows, whose
    // first argument is "help", skip that check.
    if (args.size() == 2 && args[0] != QLatin1String("help"))
        QVERIFY2(r.out.contains(args[0]), qPrintable(r.out));
}

void TestCorvanectl::commandLineErrors_exitTwo_data()
{
    QTest::addColumn<QStringList>("args");
    // dirArgs still adds --dir, so "no command" means "--dir DIR" alone.
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{QStringLiteral("play")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("show"), QStringLiteral("--month")};
    // --week and --day cannot be used together.
    QTest::newRow("--week with --day") << QStringList{QStringLiteral("show"), QStringLiteral("--week"), QStringLiteral("--day"), QStringLiteral("mon")};
    QTest::newRow("--week on another command") << QStringList{QStringLiteral("check"), QStringLiteral("--week")};
    QTest::newRow("unknown day") << QStringList{QStringLiteral("show"), QStringLiteral("--day"), QStringLiteral("8")};
    QTest::newRow("--day without value") << QStringList{QStringLiteral("export"), QStringLiteral("--day")};
    // copy-day takes its days as arguments, so --day is refused.
    QTest::newRow("--day where none applies") << QStringList{QStringLiteral("copy-day"), QStringLiteral("--day"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    QTest::newRow("copy-day without target") << QStringList{QStringLiteral("copy-day"), QStringLiteral("mon")};
    QTest::newRow("copy-day to an unknown day") << QStringList{QStringLiteral("copy-day"), QStringLiteral("mon"), QStringLiteral("someday")};
    QTest::newRow("import without file") << QStringList{QStringLiteral("import")};
    QTest::newRow("autostart maybe") << QStringList{QStringLiteral("autostart"), QStringLiteral("maybe")};
    QTest::newRow("fieldfile append") << QStringList{QStringLiteral("fieldfile"), QStringLiteral("append"), QStringLiteral("f")};
}

void TestCorvanectl::commandLineErrors_exitTwo()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    const auto before = snapshot(dir.path());
    const Result r = runCtl(dirArgs(dir.path(), args));
    QCOMPARE(r.exitCode, 2);
    // The "corvanectl: " prefix is required in every row except the one with no command.
    QVERIFY2(r.err.startsWith(QStringLiteral("corvanectl: ")) || args.isEmpty(), qPrintable(r.err));
    // A usage error leaves the folder unchanged.
    QCOMPARE(snapshot(dir.path()), before);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCorvanectl)
#include "tst_corvanectl.moc"
