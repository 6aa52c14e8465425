// The line format of the duty log: what is written, that it reads back the
// same whatever a field holds, and that what is no line is refused.
#include "dutylogformat.h"

#include <QTest>

using namespace corvane;
namespace fmt = corvane::dutylogformat;

namespace {
// Builds an entry on one fixed day, with the time of day parsed from the exact pattern
// "HH:mm:ss.zzz", so each row's time keeps its milliseconds; detail is empty unless given.
DutyEntry entry(const QString &time, int field, const QString &role, const QString &file,
                DutyOutcome outcome, const QString &detail = {})
{
    const QDateTime when(QDate(2026, 12, 14), QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz")));
    // The braces fill the entry's members in this order: when, field, role, file, outcome, detail.
    return {when, field, role, file, outcome, detail};
}
} // namespace

class TestDutyLogFormat : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs an entry with the exact bytes of its line: six tab-separated columns (time
    // with milliseconds, field or "-" for NoField, role, file or "-" when empty, outcome name,
    // detail) and one closing '\n'. An empty detail still leaves its tab, so the line ends in
    // "\t\n".
    void formatLine_writesOneLineOfSixColumns_data()
    {
        QTest::addColumn<DutyEntry>("entry");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("scheduled call played")
            << entry(QStringLiteral("06:30:00.002"), 0, QStringLiteral("起床号 时间1"), QStringLiteral("起床号.mp3"),
                     DutyOutcome::Played)
            << QByteArray("06:30:00.002\t0\t起床号 时间1\t起床号.mp3\tplayed\t\n");
        QTest::newRow("music item whose file is missing")
            << entry(QStringLiteral("12:00:00.000"), 35, QStringLiteral("音乐一 时间"), QStringLiteral("未设定"),
                     DutyOutcome::Missing, QStringLiteral("no such file"))
            << QByteArray("12:00:00.000\t35\t音乐一 时间\t未设定\tmissing\tno such file\n");
        QTest::newRow("manual play has no field")
            << entry(QStringLiteral("10:15:22.120"), DutyEntry::NoField, QStringLiteral("手动 音乐一"),
                     QStringLiteral("/home/值班室/音乐/军歌.mp3"), DutyOutcome::Played)
            << QByteArray("10:15:22.120\t-\t手动 音乐一\t/home/值班室/音乐/军歌.mp3\tplayed\t\n");
        // An empty file is written as "-", the same sign NoField gets in the field column.
        QTest::newRow("停号 has no file")
            << entry(QStringLiteral("10:16:00.000"), DutyEntry::NoField, QStringLiteral("停号"), QString(),
                     DutyOutcome::Stopped)
            << QByteArray("10:16:00.000\t-\t停号\t-\tstopped\t\n");
        // A file whose name is "-" is written as "\-", so that reading it back gives "-" and not
        // an empty file.
        QTest::newRow("a file named - stays apart from no file")
            << entry(QStringLiteral("08:00:00.000"), 45, QStringLiteral("音乐一 文件"), QStringLiteral("-"),
                     DutyOutcome::Missing)
            << QByteArray("08:00:00.000\t45\t音乐一 文件\t\\-\tmissing\t\n");
        // A backslash is doubled, and tab, CR and LF become \t, \r and \n, so a field can never
        // split a column or a line. For example "D:\news<tab>late<CR><LF>.mp3" is written as
        // "D:\\news\tlate\r\n.mp3".
        QTest::newRow("tab, line breaks and backslash are escaped")
            << entry(QStringLiteral("08:00:00.000"), 50, QStringLiteral("新闻一 文件"),
                     QStringLiteral("D:\\news\tlate\r\n.mp3"), DutyOutcome::Failed, QStringLiteral("bad\nheader"))
            << QByteArray("08:00:00.000\t50\t新闻一 文件\tD:\\\\news\\tlate\\r\\n.mp3\tfailed\tbad\\nheader\n");
        // Any other control character, here 0x01 and DEL, is written as \x with two lowercase hex
        // digits.
        QTest::newRow("other control characters are escaped")
            << entry(QStringLiteral("08:00:00.000"), 50, QStringLiteral("新闻一 文件"), QStringLiteral("a\x01z\x7f"),
                     DutyOutcome::Failed)
            << QByteArray("08:00:00.000\t50\t新闻一 文件\ta\\x01z\\x7f\tfailed\t\n");
        // Spaces and the colon in a detail are written as they are; only tabs, line breaks,
        // backslashes and control characters are escaped.
        QTest::newRow("recorder save with its length")
            << entry(QStringLiteral("19:30:00.004"), DutyEntry::NoField, QStringLiteral("录音 新闻联播"),
                     QStringLiteral("/srv/rec/新闻联播2.wav"), DutyOutcome::Saved, QStringLiteral("length 00:30:00"))
            << QByteArray("19:30:00.004\t-\t录音 新闻联播\t/srv/rec/新闻联播2.wav\tsaved\tlength 00:30:00\n");
    }
    void formatLine_writesOneLineOfSixColumns()
    {
        QFETCH(DutyEntry, entry);
        QFETCH(QByteArray, line);
        // The comparison is byte for byte, so column order, the signs and the escapes must match
        // exactly.
        QCOMPARE(fmt::formatLine(entry), line);
    }

    // Reuses every formatting row, so each line written above must also be read back.
    void parseLine_readsBackWhatWasWritten_data() { formatLine_writesOneLineOfSixColumns_data(); }
    void parseLine_readsBackWhatWasWritten()
    {
        QFETCH(DutyEntry, entry);
        // Escaping keeps the line to a single '\n', the last byte; it is cut off because parseLine
        // takes a line without its terminator.
        QByteArray line = fmt::formatLine(entry);
        QVERIFY(line.endsWith('\n'));
        QCOMPARE(line.count('\n'), 1);
        line.chop(1);
        const std::optional<fmt::Line> parsed = fmt::parseLine(line);
        QVERIFY(parsed);
        // Only the time of day comes back, because the line holds no date; the date is in the file
        // name (see fileNames_areTheDate).
        QCOMPARE(parsed->time, entry.when.time());
        // NoField must come back from "-", and 0 must stay 0.
        QCOMPARE(parsed->field, entry.field);
        QCOMPARE(parsed->role, entry.role);
        QCOMPARE(parsed->file, entry.file);
        // The parsed outcome is a name, so it is mapped back to the enum before it is compared.
        QCOMPARE(outcomeFromName(parsed->outcome), std::optional(entry.outcome));
        QCOMPARE(parsed->detail, entry.detail);
    }

    // A line is refused when it has four or seven columns, a time that is not exactly
    // HH:mm:ss.zzz, a field that is not a number or that is too large (55 is refused, while 50 is
    // taken above), an empty outcome, or bytes that are not valid UTF-8.
    void parseLine_refusesWhatIsNoLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("four columns") << QByteArray("06:30:00.000\t0\t起床号 时间1\t起床号.mp3");
        QTest::newRow("seven columns") << QByteArray("06:30:00.000\t0\ta\tb\tplayed\tx\ty");
        QTest::newRow("time without milliseconds") << QByteArray("06:30:00\t0\ta\tb\tplayed\t");
        QTest::newRow("time without leading zero") << QByteArray("6:30:00.000\t0\ta\tb\tplayed\t");
        QTest::newRow("field past the last") << QByteArray("06:30:00.000\t55\ta\tb\tplayed\t");
        QTest::newRow("field not a number") << QByteArray("06:30:00.000\tx\ta\tb\tplayed\t");
        QTest::newRow("no outcome") << QByteArray("06:30:00.000\t0\ta\tb\t\t");
        QTest::newRow("not UTF-8") << QByteArray("06:30:00.000\t0\t\xc6\xf0\xb4\xb2\tb\tplayed\t");
    }
    void parseLine_refusesWhatIsNoLine()
    {
        QFETCH(QByteArray, line);
        QVERIFY(!fmt::parseLine(line));
    }

    // Five columns are accepted as well: a line that stops after the outcome has an empty detail.
    void parseLine_takesALineWithoutDetail()
    {
        const std::optional<fmt::Line> parsed = fmt::parseLine("06:30:00.000\t0\ta\tb\tplayed");
        QVERIFY(parsed);
        QCOMPARE(parsed->outcome, QStringLiteral("played"));
        QCOMPARE(parsed->detail, QString());
    }

    // Escapes that are cut off or unknown are kept as written, the backslash included: a backslash
    // at the end, an unknown letter, \x with fewer than two hex digits, or \x with digits that are
    // not hex.
    void unescapeText_keepsCutOrUnknownEscapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::newRow("backslash at the end") << QStringLiteral("a\\") << QStringLiteral("a\\");
        QTest::newRow("unknown escape") << QStringLiteral("a\\q") << QStringLiteral("a\\q");
        QTest::newRow("cut hex escape") << QStringLiteral("a\\x4") << QStringLiteral("a\\x4");
        QTest::newRow("bad hex digits") << QStringLiteral("a\\xzz") << QStringLiteral("a\\xzz");
        // The text is read from left to right, so "\\" is taken first as one backslash and the "t"
        // after it stays a plain letter.
        QTest::newRow("doubled backslash before t") << QStringLiteral("\\\\t") << QStringLiteral("\\t");
    }
    void unescapeText_keepsCutOrUnknownEscapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(fmt::unescapeText(text), plain);
    }

    // A day's file is its ISO date plus ".tsv", placed in "log" under the given directory.
    // dateOfFileName gives an invalid date for any name with more after ".tsv" and for a date that
    // does not exist, such as month 13.
    void fileNames_areTheDate()
    {
        QCOMPARE(fmt::fileName(QDate(2026, 1, 5)), QStringLiteral("2026-01-05.tsv"));
        QCOMPARE(fmt::filePath(QStringLiteral("/srv/bugle"), QDate(2026, 12, 14)),
                 QStringLiteral("/srv/bugle/log/2026-12-14.tsv"));
        QCOMPARE(fmt::dateOfFileName(QStringLiteral("2026-12-14.tsv")), QDate(2026, 12, 14));
        QVERIFY(!fmt::dateOfFileName(QStringLiteral("2026-12-14.tsv~")).isValid());
        QVERIFY(!fmt::dateOfFileName(QStringLiteral("2026-13-14.tsv")).isValid());
    }

    // Every outcome's name must be non-empty and map back to the same outcome; a name that is not
    // on the list, such as "sounded", gives no outcome.
    void outcomeNames_readBack()
    {
        for (DutyOutcome o : {DutyOutcome::Played, DutyOutcome::Missing, DutyOutcome::Failed, DutyOutcome::Stopped,
                              DutyOutcome::Armed, DutyOutcome::Started, DutyOutcome::Saved, DutyOutcome::Discarded,
                              DutyOutcome::Lost, DutyOutcome::Crashed, DutyOutcome::Skipped,
                              DutyOutcome::Stepped, DutyOutcome::Hung, DutyOutcome::Restarted,
                              DutyOutcome::Quit, DutyOutcome::Table, DutyOutcome::Warning}) {
            QVERIFY(!outcomeName(o).isEmpty());
            QCOMPARE(outcomeFromName(outcomeName(o)), std::optional(o));
        }
        QVERIFY(!outcomeFromName(u"sounded"));
    }
};

// No application object is created, so nothing here may rely on an event loop.
QTEST_APPLESS_MAIN(TestDutyLogFormat)
#include "tst_dutylogformat.moc"
