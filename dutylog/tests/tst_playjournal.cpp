// Each play becomes one line, written when the player's word about it comes,
// with the time its command went out: over a fake log, step by step as the
// runner, manual play, 停号 and the player would report.
#include "dutylog.h"
#include "playjournal.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace corvane;
using namespace std::chrono_literals;

namespace {
// The time of the first step; every step after it comes one millisecond later.
const QDateTime Start(QDate(2026, 12, 14), QTime(6, 30, 0));

// "06:30:00.000 0 起床号 时间1 起床号.mp3 played" (the detail left out).
QString brief(const DutyEntry &e)
{
    // Shows an entry like its log line, space-separated and without the detail: "-" for NoField
    // and for an empty file, and the time with milliseconds.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(e.when.time().toString(QStringLiteral("HH:mm:ss.zzz")),
             e.field == DutyEntry::NoField ? QStringLiteral("-") : QString::number(e.field), e.role,
             e.file.isEmpty() ? QStringLiteral("-") : e.file, outcomeName(e.outcome));
}
} // namespace

class TestPlayJournal : public QObject
{
    Q_OBJECT
private slots:
    // Steps, one a millisecond from 06:30:00:
    //   open FIELD FILE   a scheduled open of FIELD's role ("-": manual 起床号)
    //   sound | missing | failed | finished | stop | quit
    void steps_giveOneLineAPlay_data()
    {
        // A play is written once its outcome is known, stamped with the time of its open. The
        // first sound makes it played. A missing or failed word is held until the player finishes
        // or the next open, and a sound after it still makes it played. When nothing sounds, the
        // first word stands; a finish with no word at all is failed. Words that come with nothing
        // waiting are dropped.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("first sound reached the output")
            << QStringList{QStringLiteral("open 0 起床号.mp3"), QStringLiteral("sound")}
            << QStringList{QStringLiteral("06:30:00.000 0 起床号 时间1 起床号.mp3 played")};
        QTest::newRow("no such file")
            << QStringList{QStringLiteral("open 35 未设定"), QStringLiteral("missing"), QStringLiteral("finished")}
            << QStringList{QStringLiteral("06:30:00.000 35 音乐一 时间 未设定 missing")};
        QTest::newRow("could not be played")
            << QStringList{QStringLiteral("open 40 broken.mp3"), QStringLiteral("failed"), QStringLiteral("finished")}
            << QStringList{QStringLiteral("06:30:00.000 40 新闻一 时间 broken.mp3 failed")};
        QTest::newRow("a playlist that goes on past a missing entry to one that sounds")
            << QStringList{QStringLiteral("open 35 午休.m3u"), QStringLiteral("missing"), QStringLiteral("sound"),
                           QStringLiteral("finished")}
            << QStringList{QStringLiteral("06:30:00.000 35 音乐一 时间 午休.m3u played")};
        QTest::newRow("a playlist of which nothing sounds: its first entry's word")
            << QStringList{QStringLiteral("open 35 午休.m3u"), QStringLiteral("failed"), QStringLiteral("missing"),
                           QStringLiteral("finished")}
            << QStringList{QStringLiteral("06:30:00.000 35 音乐一 时间 午休.m3u failed")};
        QTest::newRow("the player finished with no word and no sound")
            << QStringList{QStringLiteral("open 0 起床号.mp3"), QStringLiteral("finished")}
            << QStringList{QStringLiteral("06:30:00.000 0 起床号 时间1 起床号.mp3 failed")};
        // The missing word held for field 35 is written at the next open, with missing and not
        // stopped; the new open's own line starts at .002.
        QTest::newRow("a missing entry, then the next call before the player finished")
            << QStringList{QStringLiteral("open 35 未设定"), QStringLiteral("missing"), QStringLiteral("open 0 起床号.mp3"),
                           QStringLiteral("sound")}
            << QStringList{QStringLiteral("06:30:00.000 35 音乐一 时间 未设定 missing"),
                           QStringLiteral("06:30:00.002 0 起床号 时间1 起床号.mp3 played")};
        // An open with no word yet is cut off by the next open and written as stopped. The second
        // call keeps its own time, .001.
        QTest::newRow("a later call in the same second cuts the first off")
            << QStringList{QStringLiteral("open 0 起床号.mp3"), QStringLiteral("open 6 出操号.mp3"),
                           QStringLiteral("sound")}
            << QStringList{QStringLiteral("06:30:00.000 0 起床号 时间1 起床号.mp3 stopped"),
                           QStringLiteral("06:30:00.001 6 出操号 时间2 出操号.mp3 played")};
        // 停号 writes the waiting play as stopped and adds its own line at its own time, with role
        // 停号 and "-" for field and file. The sound after it is dropped.
        QTest::newRow("停号 before the first sound")
            << QStringList{QStringLiteral("open - 起床号.mp3"), QStringLiteral("stop"), QStringLiteral("sound")}
            << QStringList{QStringLiteral("06:30:00.000 - 手动 起床号 起床号.mp3 stopped"),
                           QStringLiteral("06:30:00.001 - 停号 - stopped")};
        QTest::newRow("停号 after the call sounded")
            << QStringList{QStringLiteral("open 0 起床号.mp3"), QStringLiteral("sound"), QStringLiteral("stop")}
            << QStringList{QStringLiteral("06:30:00.000 0 起床号 时间1 起床号.mp3 played"),
                           QStringLiteral("06:30:00.002 - 停号 - stopped")};
        // The first sound comes before any open and is dropped. After played, the second sound and
        // the failed word are dropped too.
        QTest::newRow("a word with no open waiting is ignored")
            << QStringList{QStringLiteral("sound"), QStringLiteral("open 0 起床号.mp3"), QStringLiteral("sound"),
                           QStringLiteral("sound"), QStringLiteral("failed")}
            << QStringList{QStringLiteral("06:30:00.001 0 起床号 时间1 起床号.mp3 played")};
        QTest::newRow("停号 with nothing playing")
            << QStringList{QStringLiteral("stop")} << QStringList{QStringLiteral("06:30:00.000 - 停号 - stopped")};
        // 退出 works like 停号, but its own line has role 退出 and outcome quit.
        QTest::newRow("退出 before the first sound")
            << QStringList{QStringLiteral("open 0 起床号.mp3"), QStringLiteral("quit"), QStringLiteral("sound")}
            << QStringList{QStringLiteral("06:30:00.000 0 起床号 时间1 起床号.mp3 stopped"),
                           QStringLiteral("06:30:00.001 - 退出 - quit")};
        QTest::newRow("退出 after the call sounded")
            << QStringList{QStringLiteral("open 0 起床号.mp3"), QStringLiteral("sound"), QStringLiteral("quit")}
            << QStringList{QStringLiteral("06:30:00.000 0 起床号 时间1 起床号.mp3 played"),
                           QStringLiteral("06:30:00.002 - 退出 - quit")};
    }
    // Plays the step words against the journal. "open -" is a manual 起床号, whose role comes out as
    // "手动 起床号"; any other open uses the test's own role for that field. Every step moves the clock
    // on one millisecond, even when it does not use the time.
    void steps_giveOneLineAPlay()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, lines);
        MemoryDutyLog log;
        PlayJournal journal(log);
        QDateTime now = Start;
        for (const QString &step : std::as_const(steps)) {
            // Steps are split at spaces, so file names used in steps must have none.
            const QStringList words = step.split(u' ');
            if (words[0] == QLatin1String("open")) {
                const bool manual = words[1] == QLatin1String("-");
                const int field = manual ? DutyEntry::NoField : words[1].toInt();
                const QString role = manual ? dutyrole::manual(QStringLiteral("起床号")) : ScheduleRole(field);
                journal.opened(now, field, role, words[2]);
            } else if (words[0] == QLatin1String("sound")) {
                journal.soundReachedOutput();
            } else if (words[0] == QLatin1String("missing")) {
                journal.fileMissing(QStringLiteral("no such file"));
            } else if (words[0] == QLatin1String("failed")) {
                journal.playFailed(QStringLiteral("not a sound file"));
            } else if (words[0] == QLatin1String("finished")) {
                journal.playerFinished();
            } else if (words[0] == QLatin1String("stop")) {
                journal.stopped(now);
            } else if (words[0] == QLatin1String("quit")) {
                journal.quit(now);
            }
            now = now.addMSecs(1);
        }
        QStringList written;
        for (const DutyEntry &e : log.entries())
            written << brief(e);
        QCOMPARE(written, lines);
    }

    // The reason given with the missing word becomes the entry's detail, and nothing is written
    // until the player finishes.
    void outcome_keepsTheReasonAsDetail()
    {
        MemoryDutyLog log;
        PlayJournal journal(log);
        journal.opened(Start, 45, QStringLiteral("音乐一 时间"), QStringLiteral("/nowhere.mp3"));
        journal.fileMissing(QStringLiteral("no such file: /nowhere.mp3"));
        QVERIFY(log.entries().isEmpty());
        journal.playerFinished();
        QCOMPARE(log.entries().size(), 1);
        QCOMPARE(log.entries()[0].detail, QStringLiteral("no such file: /nowhere.mp3"));
    }

    // The second argument is the silence timeout. After 50 ms with no word, the play is written as
    // failed, with the time of its open and a detail that mentions "no sound". waiting() is true
    // only while the play is unresolved.
    void silence_isWrittenAsFailedAfterTheTimeout()
    {
        MemoryDutyLog log;
        PlayJournal journal(log, 50ms);
        journal.opened(Start, 0, QStringLiteral("起床号 时间1"), QStringLiteral("起床号.mp3"));
        QVERIFY(log.entries().isEmpty());
        QVERIFY(journal.waiting());
        QTRY_COMPARE(log.entries().size(), 1);
        QCOMPARE(log.entries()[0].outcome, DutyOutcome::Failed);
        QCOMPARE(log.entries()[0].when, Start);
        QVERIFY2(log.entries()[0].detail.contains(QStringLiteral("no sound")), qPrintable(log.entries()[0].detail));
        QVERIFY(!journal.waiting());
        // The sound that comes after all changes nothing.
        journal.soundReachedOutput();
        QCOMPARE(log.entries().size(), 1);
    }

    void theTimeoutOfAnOutcomeThatCame_neverFires()
    {
        MemoryDutyLog log;
        PlayJournal journal(log, 30ms);
        journal.opened(Start, 0, QStringLiteral("起床号 时间1"), QStringLiteral("起床号.mp3"));
        // A timer of twice the timeout, started after it on the same
        // thread, fires after the journal's timeout would have: once it has,
        // a timeout that was still armed has had its turn.
        bool later = false;
        QTimer::singleShot(60ms, Qt::PreciseTimer, &journal, [&later] { later = true; });
        journal.soundReachedOutput();
        // Waits for the later timer for up to 5 s. Exactly one played entry then shows that the
        // sound disarmed the journal's timeout.
        QVERIFY(QTest::qWaitFor([&later] { return later; }, 5000));
        QCOMPARE(log.entries().size(), 1);
        QCOMPARE(log.entries()[0].outcome, DutyOutcome::Played);
    }

    // lastPlay stays empty until a play is written, even while one is waiting. The 停号 line neither
    // replaces it nor sends playLogged, and the one signal carries the same entry that lastPlay
    // holds.
    void lastPlay_isTheLastPlayWritten_notStop()
    {
        MemoryDutyLog log;
        PlayJournal journal(log);
        QSignalSpy logged(&journal, &PlayJournal::playLogged);
        QVERIFY(!journal.lastPlay());
        journal.opened(Start, 0, QStringLiteral("起床号 时间1"), QStringLiteral("起床号.mp3"));
        QVERIFY(!journal.lastPlay());
        journal.soundReachedOutput();
        journal.stopped(Start.addSecs(5));
        QCOMPARE(logged.size(), 1);
        QVERIFY(journal.lastPlay());
        QCOMPARE(journal.lastPlay()->role, QStringLiteral("起床号 时间1"));
        QCOMPARE(journal.lastPlay()->outcome, DutyOutcome::Played);
        QCOMPARE(logged[0][0].value<DutyEntry>(), *journal.lastPlay());
    }

private:
    // Gives roles only for the fields these steps use; any other field gets an empty role.
    static QString ScheduleRole(int field)
    {
        // The few roles these steps use.
        switch (field) {
        case 0:
            return QStringLiteral("起床号 时间1");
        case 6:
            return QStringLiteral("出操号 时间2");
        case 35:
            return QStringLiteral("音乐一 时间");
        case 40:
            return QStringLiteral("新闻一 时间");
        }
        return {};
    }
};

// Creates an application object without a GUI, whose event loop the journal's timeouts and the
// test's timer need to fire.
QTEST_GUILESS_MAIN(TestPlayJournal)
#include "tst_playjournal.moc"
