// The duty log on real files: one line an event in the file of the event's
// day, a folder made when missing, a cut line mended, a log that cannot be
// written keeping its lines for later, and a caller that never waits for
// the disk, shown with a file that blocks every writer (a named pipe with
// no reader).
#include "dutylogfile.h"
#include "dutylogtestsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::dutylogtest;
namespace fmt = corvane::dutylogformat;

class TestDutyLogFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The pipe test closes its reader while the stuck worker may still
        // write: that must be an error for the worker, not the end of the
        // test program.
        std::signal(SIGPIPE, SIG_IGN);
    }

    void write_appendsOneLineAnEventToTheDaysFile()
    {
        QTemporaryDir dir;
        DutyLogFile log(dir.path());
        log.write(play(at(Day, QStringLiteral("06:30:00.002")), 0, QStringLiteral("起床号.mp3")));
        log.write(play(at(Day, QStringLiteral("12:00:00.001")), 35, QStringLiteral("/nowhere/军歌.mp3"),
                       DutyOutcome::Missing));
        QVERIFY(log.flush());

        const QString path = dir.filePath(QStringLiteral("log/2026-12-14.tsv"));
        bool complete = false;
        const QByteArrayList lines = fileLines(path, &complete);
        QVERIFY(complete);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0] + '\n', fmt::formatLine(play(at(Day, QStringLiteral("06:30:00.002")), 0,
                                                       QStringLiteral("起床号.mp3"))));
        QVERIFY(lines[1].startsWith("12:00:00.001\t35\t"));
        QVERIFY(lines[1].contains("\tmissing\t"));
        QCOMPARE(log.status().linesWritten, 2);
        QCOMPARE(log.status().lastError, QString());

        // A second log over the same folder (corvane started again) appends.
        DutyLogFile again(dir.path());
        again.write(play(at(Day, QStringLiteral("18:00:00.000")), 25, QStringLiteral("开饭号.mp3")));
        QVERIFY(again.flush());
        QCOMPARE(filesOf(fileLines(path)),
                 (QStringList{QStringLiteral("起床号.mp3"), QStringLiteral("/nowhere/军歌.mp3"),
                              QStringLiteral("开饭号.mp3")}));
        QCOMPARE(QFileInfo(path).permissions() & QFile::ReadOther, QFile::ReadOther);
    }

    void write_splitsAtMidnightByTheEventsOwnTime()
    {
        QTemporaryDir dir;
        DutyLogFile log(dir.path());
        const QDate next = Day.addDays(1);
        // Handed over after midnight, the event of 23:59:59.990 still
        // belongs to its own day.
        log.write(play(at(Day, QStringLiteral("23:59:59.990")), 34, QStringLiteral("熄灯号.mp3")));
        log.write(play(at(next, QStringLiteral("00:00:00.004")), 1, QStringLiteral("起床号.mp3")));
        log.write(play(at(Day, QStringLiteral("23:59:59.999")), 35, QStringLiteral("late.mp3")));
        QVERIFY(log.flush());
        QCOMPARE(filesOf(fileLines(dir.filePath(QStringLiteral("log/2026-12-14.tsv")))),
                 (QStringList{QStringLiteral("熄灯号.mp3"), QStringLiteral("late.mp3")}));
        QCOMPARE(filesOf(fileLines(dir.filePath(QStringLiteral("log/2026-12-15.tsv")))),
                 QStringList{QStringLiteral("起床号.mp3")});
    }

    void write_startsOnAFreshLineAfterACutOne()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("log")));
        const QString path = dir.filePath(QStringLiteral("log/2026-12-14.tsv"));
        {
            // What a writer that died mid-line leaves.
            QFile cut(path);
            QVERIFY(cut.open(QIODevice::WriteOnly));
            cut.write("06:00:00.000\t0\t起床号 时间1\t起床号.mp3\tplayed\t\n06:10:00.000\t1\t出操");
        }
        DutyLogFile log(dir.path());
        log.write(play(at(Day, QStringLiteral("06:30:00.000")), 2, QStringLiteral("收操号.mp3")));
        QVERIFY(log.flush());
        bool complete = false;
        const QByteArrayList lines = fileLines(path, &complete);
        QVERIFY(complete);
        QCOMPARE(filesOf(lines),
                 (QStringList{QStringLiteral("起床号.mp3"), QStringLiteral("<bad>"), QStringLiteral("收操号.mp3")}));
    }

    void write_keepsLinesWhileTheFolderCannotBeMade_andWritesThemLater()
    {
        QTemporaryDir dir;
        // A file where the log folder should be: nothing can be written.
        QFile blocker(dir.filePath(QStringLiteral("log")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        DutyLogFile log(dir.path());
        for (int k = 0; k < 3; ++k)
            log.write(play(at(Day, QStringLiteral("06:30:0%1.000").arg(k)), k, QStringLiteral("f%1").arg(k)));
        QVERIFY(log.flush());
        QCOMPARE(log.status().linesWritten, 0);
        QCOMPARE(log.status().linesWaiting, 3);
        QVERIFY2(log.status().lastError.contains(QStringLiteral("log")), qPrintable(log.status().lastError));

        // Once the folder can be made, the next event brings the waiting
        // lines out first, in their order.
        QVERIFY(blocker.remove());
        log.write(play(at(Day, QStringLiteral("06:31:00.000")), 3, QStringLiteral("f3")));
        QVERIFY(log.flush());
        QCOMPARE(filesOf(fileLines(dir.filePath(QStringLiteral("log/2026-12-14.tsv")))),
                 (QStringList{QStringLiteral("f0"), QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3")}));
        QCOMPARE(log.status().linesWaiting, 0);
        QCOMPARE(log.status().lastError, QString());
    }

    void unwritableLog_isSignalledOnce_andSoIsItsRecovery()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("log")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        DutyLogFile log(dir.path());
        QSignalSpy failed(&log, &DutyLogFile::writeFailed);
        QSignalSpy recovered(&log, &DutyLogFile::recovered);
        log.write(play(at(Day, QStringLiteral("06:30:00.000")), 0, QStringLiteral("f0")));
        QVERIFY(log.flush());
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY2(failed.first().first().toString().contains(dir.filePath(QStringLiteral("log"))),
                 qPrintable(failed.first().first().toString()));
        QCOMPARE(failed.first().first().toString(), log.status().lastError);
        // More lines that wait say nothing new.
        log.write(play(at(Day, QStringLiteral("06:30:01.000")), 1, QStringLiteral("f1")));
        QVERIFY(log.flush());
        QCoreApplication::processEvents();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(recovered.size(), 0);

        QVERIFY(blocker.remove());
        log.write(play(at(Day, QStringLiteral("06:31:00.000")), 2, QStringLiteral("f2")));
        QVERIFY(log.flush());
        QTRY_COMPARE(recovered.size(), 1);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(log.status().lastError, QString());
    }

    void linesLeftAtTheEnd_areReportedAtTheNextStart()
    {
        // log/ is a file until the program ends: its lines cannot be
        // written, and neither can a count in log/, so the count goes to
        // the data folder.
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("log")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        {
            DutyLogFile log(dir.path());
            for (int k = 0; k < 3; ++k)
                log.write(play(at(Day, QStringLiteral("06:30:0%1.000").arg(k)), k, QStringLiteral("f%1").arg(k)));
            QVERIFY(log.flush());
        }
        const QString count = DutyLogFile::unwrittenCountFallbackFile(dir.path());
        QCOMPARE(contentOf(count).trimmed(), QByteArray("3"));

        // The next start, with a folder that works: one line says so.
        QVERIFY(blocker.remove());
        {
            DutyLogFile log(dir.path());
            log.write(play(at(Day, QStringLiteral("07:00:00.000")), 3, QStringLiteral("f3")));
            QVERIFY(log.flush());
        }
        // The count is said as the log first writes: dated now when the
        // writer got to it before the new line came, else with that line's
        // date, ahead of it. Either way it comes first, once.
        QByteArrayList lines = fileLines(fmt::filePath(dir.path(), QDate::currentDate()));
        if (QDate::currentDate() != Day)
            lines += fileLines(fmt::filePath(dir.path(), Day));
        QCOMPARE(lines.size(), 2);
        const std::optional<fmt::Line> lost = fmt::parseLine(lines.first());
        QVERIFY(lost);
        QCOMPARE(lost->outcome, QStringLiteral("lost"));
        QCOMPARE(lost->role, dutyrole::log());
        QCOMPARE(lost->detail, QStringLiteral("3 lines could not be written before the program ended"));
        QCOMPARE(filesOf({lines.last()}), QStringList {QStringLiteral("f3")});
        // Said once: the count is gone, and a third start says nothing.
        QVERIFY(!QFileInfo::exists(count));
        QCOMPARE(contentOf(DutyLogFile::unwrittenCountFile(dir.path())).trimmed(), QByteArray("0"));
        const qsizetype todaysLines = fileLines(fmt::filePath(dir.path(), QDate::currentDate())).size();
        {
            DutyLogFile log(dir.path());
            QVERIFY(log.flush());
        }
        QCOMPARE(fileLines(fmt::filePath(dir.path(), QDate::currentDate())).size(), todaysLines);
    }

    void write_dropsTheOldestBeyondTheLimit_andSaysHowManyWereLost()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("log")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        DutyLogFile log(dir.path());
        const int extra = 5;
        for (int k = 0; k < DutyLogFile::MaxWaitingLines + extra; ++k)
            log.write(play(at(Day, QStringLiteral("08:00:00.000")).addMSecs(k), k % 45, QString::number(k)));
        QVERIFY(log.flush());
        QCOMPARE(log.status().linesLost, extra);
        QCOMPARE(log.status().linesWaiting, DutyLogFile::MaxWaitingLines);

        QVERIFY(blocker.remove());
        log.write(play(at(Day, QStringLiteral("09:00:00.000")), 0, QStringLiteral("last")));
        QVERIFY(log.flush());
        const QByteArrayList lines = fileLines(dir.filePath(QStringLiteral("log/2026-12-14.tsv")));
        QCOMPARE(lines.size(), 1 + DutyLogFile::MaxWaitingLines + 1);
        const std::optional<fmt::Line> lost = fmt::parseLine(lines.first());
        QVERIFY(lost);
        QCOMPARE(lost->outcome, QStringLiteral("lost"));
        QCOMPARE(lost->role, dutyrole::log());
        QVERIFY2(lost->detail.startsWith(QStringLiteral("5 line(s) could not be written")), qPrintable(lost->detail));
        // The oldest were dropped; the rest follow in order.
        QCOMPARE(fmt::parseLine(lines[1])->file, QString::number(extra));
        QCOMPARE(fmt::parseLine(lines.last())->file, QStringLiteral("last"));
    }

    void write_neverWaitsForTheDisk()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("log")));
        const QString path = dir.filePath(QStringLiteral("log/2026-12-14.tsv"));
        // Opening a named pipe for writing blocks until a reader comes: the
        // worker is stuck as on a disk that hangs.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

        auto log = std::make_unique<DutyLogFile>(dir.path());
        for (int k = 0; k < 200; ++k)
            log->write(play(at(Day, QStringLiteral("06:30:00.000")).addMSecs(k), 0, QString::number(k)));
        // Every call came back although nothing could be written.
        QVERIFY(!log->flush(std::chrono::milliseconds(200)));
        QCOMPARE(log->status().linesWritten, 0);

        // Ending the log with the worker still stuck returns too.
        log.reset();

        // The stuck worker goes on once a reader comes, and writes what it
        // was given before it was told to end.
        QFile reader(path);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        const QByteArray bytes = reader.readAll(); // until the worker closes the pipe
        QVERIFY(bytes.endsWith('\n'));
        QVERIFY(bytes.startsWith("06:30:00.000\t0\t"));
    }
};

QTEST_GUILESS_MAIN(TestDutyLogFile)
#include "tst_dutylogfile.moc"
