// The duty log on a real full disk (a small tmpfs of the test's own): a
// line that does not fit is not left half in the file, the caller goes on,
// and the lines come out whole and in order once there is room again.
#include "dutylogfile.h"
#include "dutylogtestsupport.h"
#include "smallfilesystem.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::dutylogtest;
using corvane::testsupport::SmallFileSystem;

class TestDutyLogFull : public QObject
{
    Q_OBJECT
private slots:
    void fullDisk_cutsNoLine_andWritesEverythingOnceThereIsRoom()
    {
        CORVANE_REQUIRE_SMALL_FS();
        SmallFileSystem fs;
        QVERIFY(QDir(fs.dir()).mkpath(QStringLiteral("log")));
        const QString path = fs.dir() + QStringLiteral("/log/2026-12-14.tsv");

        // A day's file whose last page has 30 bytes left: once the disk is
        // full, a longer line gets only those 30 bytes from write().
        const QByteArray first = dutylogformat::formatLine(
            play(at(QStringLiteral("06:00:00.000")), 0, QStringLiteral("起床号.mp3")));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray padding = first + QByteArray(4096 - 30 - first.size() - 1, '#') + '\n';
            QCOMPARE(padding.size(), 4096 - 30);
            QCOMPARE(file.write(padding), padding.size());
        }
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(fs.fill());

        DutyLogFile log(fs.dir());
        const QString longName = QStringLiteral("/home/值班室/音乐/一首很长很长的歌的名字.mp3");
        log.write(play(at(QStringLiteral("06:30:00.000")), 0, longName));
        log.write(play(at(QStringLiteral("06:30:01.000")), 5, QStringLiteral("出操号.mp3")));
        QVERIFY(log.flush());

        // Nothing of either line is in the file, and the caller was told
        // nothing: the lines wait.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        QCOMPARE(log.status().linesWritten, 0);
        QCOMPARE(log.status().linesWaiting, 2);
        QVERIFY2(log.status().lastError.contains(QStringLiteral("space")), qPrintable(log.status().lastError));

        // Room again: the next event brings all out, whole and in order.
        fs.unfill();
        log.write(play(at(QStringLiteral("06:31:00.000")), 10, QStringLiteral("收操号.mp3")));
        QVERIFY(log.flush());
        bool complete = false;
        const QByteArrayList lines = fileLines(path, &complete);
        QVERIFY(complete);
        QCOMPARE(filesOf(lines.mid(lines.size() - 3)),
                 (QStringList{longName, QStringLiteral("出操号.mp3"), QStringLiteral("收操号.mp3")}));
        QCOMPARE(log.status().linesWaiting, 0);
        QCOMPARE(log.status().lastError, QString());
    }

    void fullDiskAtTheEnd_linesAreWrittenOrCountedForTheNextStart_data()
    {
        QTest::addColumn<bool>("roomBeforeTheEnd");
        QTest::newRow("room again before the end: the last attempt writes them") << true;
        QTest::newRow("still full at the end: counted, reported at the next start") << false;
    }
    void fullDiskAtTheEnd_linesAreWrittenOrCountedForTheNextStart()
    {
        QFETCH(bool, roomBeforeTheEnd);
        CORVANE_REQUIRE_SMALL_FS();
        SmallFileSystem fs;
        const QString path = fs.dir() + QStringLiteral("/log/2026-12-14.tsv");
        const QString count = DutyLogFile::unwrittenCountFile(fs.dir());
        {
            DutyLogFile log(fs.dir());
            QSignalSpy failed(&log, &DutyLogFile::writeFailed);
            // The day before: the lines of the day need a page of their own.
            log.write(play(at(QStringLiteral("06:00:00.000")).addDays(-1), 0, QStringLiteral("f0")));
            QVERIFY(log.flush());
            QVERIFY(QFileInfo::exists(count)); // made while there is room
            QVERIFY(fs.fill());
            for (int k = 1; k <= 3; ++k)
                log.write(play(at(QStringLiteral("06:30:00.000")).addSecs(k), k, QStringLiteral("f%1").arg(k)));
            QVERIFY(log.flush());
            QCOMPARE(log.status().linesWaiting, 3);
            QTRY_COMPARE(failed.size(), 1);
            QVERIFY2(failed.first().first().toString().contains(QStringLiteral("space")),
                     qPrintable(failed.first().first().toString()));
            if (roomBeforeTheEnd)
                fs.unfill();
        }
        const QStringList written = filesOf(fileLines(path));
        if (roomBeforeTheEnd) {
            QCOMPARE(written, (QStringList {QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3")}));
            QCOMPARE(contentOf(count).trimmed(), QByteArray("0"));
        } else {
            QCOMPARE(written, QStringList());
            // The count went into the file made ahead, on the full disk.
            QCOMPARE(contentOf(count).trimmed(), QByteArray("3"));
            fs.unfill();
        }

        // The next start.
        {
            DutyLogFile log(fs.dir());
            QVERIFY(log.flush());
        }
        const QByteArrayList today = fileLines(dutylogformat::filePath(fs.dir(), QDate::currentDate()));
        QStringList lost;
        for (const QByteArray &line : today) {
            const auto parsed = dutylogformat::parseLine(line);
            if (parsed && parsed->outcome == QStringLiteral("lost"))
                lost << parsed->detail;
        }
        if (roomBeforeTheEnd)
            QCOMPARE(lost, QStringList());
        else
            QCOMPARE(lost, QStringList {QStringLiteral("3 lines could not be written before the program ended")});
        QCOMPARE(contentOf(count).trimmed(), QByteArray("0"));
    }

    void fullDisk_newDaysFileCannotBeStarted_andNothingIsLeftHalfWritten()
    {
        CORVANE_REQUIRE_SMALL_FS();
        SmallFileSystem fs;
        QVERIFY(QDir(fs.dir()).mkpath(QStringLiteral("log")));
        QVERIFY(fs.fill());

        DutyLogFile log(fs.dir());
        for (int k = 0; k < 20; ++k)
            log.write(play(at(QStringLiteral("07:00:00.000")).addSecs(k), k, QStringLiteral("f%1").arg(k)));
        QVERIFY(log.flush());
        QCOMPARE(log.status().linesWritten, 0);
        QCOMPARE(log.status().linesWaiting, 20);
        const QString path = fs.dir() + QStringLiteral("/log/2026-12-14.tsv");
        QCOMPARE(QFileInfo(path).size(), 0);

        fs.unfill();
        log.write(play(at(QStringLiteral("07:01:00.000")), 20, QStringLiteral("f20")));
        QVERIFY(log.flush());
        const QStringList files = filesOf(fileLines(path));
        QCOMPARE(files.size(), 21);
        for (int k = 0; k <= 20; ++k)
            QCOMPARE(files[k], QStringLiteral("f%1").arg(k));
    }
};

QTEST_GUILESS_MAIN(TestDutyLogFull)
#include "tst_dutylogfull.moc"
