// corvanectl dates set and import on a disk that really fills (SMALL_FS, a
// tmpfs of its own): full before the write, and full while it writes. The
// program must exit 1 naming the file and the reason, and the data folder
// must stay byte for byte as it was, with no temporary file left behind.
#include "ctltestsupport.h"
#include "testfiles.h"

#include "dateexceptions.h"
#include "smallfilesystem.h"

#include <QtTest>

using namespace corvane;
using corvane::testsupport::writeBytes;
using namespace corvane::ctltest;
using corvane::testsupport::SmallFileSystem;

namespace {

// A year's calendar far larger than what is left free while it writes:
// every day of 2027 and 2028 with a comment.
QByteArray bigCalendar()
{
    QByteArray bytes = "# every day\n";
    for (QDate d(2027, 1, 1); d.year() < 2029; d = d.addDays(1))
        bytes += DateExceptions::dateText(d).toUtf8() + " off # 一个很长的说明，好让文件比剩下的空间大得多\n";
    return bytes;
}

} // namespace

class TestCtlDatesFull : public QObject
{
    Q_OBJECT
private slots:
    void fullDisk_changesNothing_data();
    void fullDisk_changesNothing();
};

void TestCtlDatesFull::fullDisk_changesNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qint64>("leaveFree");

    QTest::newRow("set, full before the write") << QStringList{"set", "2027-05-01", "off"} << QByteArray() << qint64(0);
    QTest::newRow("import, full before the write") << QStringList{"import", "-"} << QByteArray("2027-05-01 off\n")
                                                   << qint64(0);
    QTest::newRow("import, full while it writes") << QStringList{"import", "-"} << bigCalendar()
                                                  << qint64(16 * 1024);
}

void TestCtlDatesFull::fullDisk_changesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(qint64, leaveFree);
    CORVANE_REQUIRE_SMALL_FS();
    QVERIFY(leaveFree == 0 || input.size() > 2 * leaveFree);

    SmallFileSystem fs;
    const QString dir = fs.dir();
    const QString path = DateExceptions::filePath(dir);
    QVERIFY(writeBytes(path, "# 2027\n2027-02-06 2   # 春节调休\n2027-10-01 off\n"));
    QVERIFY(writeBytes(dir + QStringLiteral("/setup/timer0_2.time"), "06:30:00"));
    const auto before = snapshot(dir);

    QVERIFY(fs.fill(leaveFree));
    const Result r = runProgram(QStringList{"--dir", dir, "dates"} + args, input);
    fs.unfill();

    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(path + QStringLiteral(": no space left on device; nothing was changed")), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QCOMPARE(snapshot(dir), before);

    // With room again the same command goes through.
    const Result again = runProgram(QStringList{"--dir", dir, "dates"} + args, input);
    QCOMPARE(again.exitCode, 0);
    QVERIFY(DateExceptions::fromBytes(snapshot(dir).value(QStringLiteral("setup/dates.txt")))
                .forDate(QDate(2027, 5, 1))
                .has_value());
}

QTEST_GUILESS_MAIN(TestCtlDatesFull)
#include "tst_ctldatesfull.moc"
