// The duty line's logic: the next call of today over a table, which of
// several calls of one second is heard (checked against what the matcher
// opens), the last outcome and the clock's state in words.
#include "dutystatus.h"
#include "matcher.h"
#include "scheduletable.h"

#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/timex.h>
#endif

using namespace corvane;

namespace {
// "index=text" pairs into a table.
ScheduleTable tableOf(const QStringList &fields)
{
    // Each entry is split at its first '=': the part before it becomes the field index and
    // everything after it becomes the text, so the text may itself contain '='. For example,
    // "34=22:00:00" sets field 34 to "22:00:00"; a non-numeric index converts to 0.
    ScheduleTable table;
    for (const QString &f : fields)
        table.setField(f.section(u'=', 0, 0).toInt(), f.section(u'=', 1));
    return table;
}

// What the matcher opens last at `time`: what is heard.
QString heardByMatcher(const ScheduleTable &table, const QString &time)
{
    // Keeps the name of the last Open command that matchSchedule returns, since a later open
    // replaces what an earlier one started; it stays empty when nothing opens.
    QString heard;
    for (const PlayerCommand &c : matchSchedule(time, table)) {
        if (c.kind == PlayerCommand::Open)
            heard = c.name;
    }
    return heard;
}
} // namespace

class TestDutyStatus : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the fields of a table, the clock's text for now, and the line expected.
    void nextCall_findsTheNextSecondAndWhatIsHeard_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("text");
        // With no fields set there is no next call, whatever the time.
        QTest::newRow("empty table") << QStringList{} << QStringLiteral("06:00:00") << QStringLiteral("今天已无放号");
        QTest::newRow("the next call later today")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("34=22:00:00")} << QStringLiteral("06:00:00")
            << QStringLiteral("下一个 06:30:00 起床号");
        // A call at exactly the current second counts as past, so the next one is the 22:00:00
        // call.
        QTest::newRow("the call of this very second is past")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("34=22:00:00")} << QStringLiteral("06:30:00")
            << QStringLiteral("下一个 22:00:00 熄灯号");
        // Calls are compared by time, not by field index: field 44 at 06:45:00 comes before field
        // 0 at 07:00:00.
        QTest::newRow("the earliest wins whatever its field")
            << QStringList{QStringLiteral("0=07:00:00"), QStringLiteral("44=06:45:00")} << QStringLiteral("06:00:00")
            << QStringLiteral("下一个 06:45:00 新闻五");
        QTest::newRow("nothing after the last call")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("34=22:00:00")} << QStringLiteral("22:00:00")
            << QStringLiteral("今天已无放号");
        // Each text differs from the HH:MM:SS the clock shows: no leading zero, no seconds, a
        // leading blank, 24:00:00, empty, a tab with text after it, and a line break followed by
        // another time. None of them can match.
        QTest::newRow("times the clock never shows never come")
            << QStringList{QStringLiteral("0=6:30:00"), QStringLiteral("1=06:30"), QStringLiteral("2= 06:30:00"),
                           QStringLiteral("3=24:00:00"), QStringLiteral("4="), QStringLiteral("5=06:30:00\tx"),
                           QStringLiteral("6=06:30:00\r\n07:00:00")}
            << QStringLiteral("00:00:00") << QStringLiteral("今天已无放号");
        // Typed with an Enter or saved by a word processor: it sounds, so it
        // comes next.
        QTest::newRow("a time followed by a line break or blanks comes")
            << QStringList{QStringLiteral("0=06:30:00\r\n"), QStringLiteral("36=07:00:00 ")}
            << QStringLiteral("06:00:00") << QStringLiteral("下一个 06:30:00 起床号");
        // Field 6 with a trailing line break still outranks field 0 in the same second, exactly as
        // it would without the break.
        QTest::newRow("the line break does not change which call is heard")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("6=06:30:00\r\n")}
            << QStringLiteral("06:00:00") << QStringLiteral("下一个 06:30:00 出操号");
        // Fields 0 and 5 belong to one column, so the lowest row's call, field 0, is named.
        QTest::newRow("two calls of one column: the lowest row")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("5=06:30:00")} << QStringLiteral("06:00:00")
            << QStringLiteral("下一个 06:30:00 起床号");
        QTest::newRow("two columns: the later column is heard")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("6=06:30:00")} << QStringLiteral("06:00:00")
            << QStringLiteral("下一个 06:30:00 出操号");
        // Fields 3 and 35 share 12:00:00; field 35 names the item and field 45 gives its file, so
        // the item is heard.
        QTest::newRow("a call and an item: the item is heard")
            << QStringList{QStringLiteral("3=12:00:00"), QStringLiteral("35=12:00:00"), QStringLiteral("45=午间.mp3")}
            << QStringLiteral("11:00:00") << QStringLiteral("下一个 12:00:00 音乐一");
        QTest::newRow("two items: the first item")
            << QStringList{QStringLiteral("36=19:00:00"), QStringLiteral("41=19:00:00")} << QStringLiteral("18:00:00")
            << QStringLiteral("下一个 19:00:00 音乐二");
        // Field 40 has no file set, yet its time still makes it the next call.
        QTest::newRow("an item without a file still comes")
            << QStringList{QStringLiteral("40=19:00:00")} << QStringLiteral("18:00:00")
            << QStringLiteral("下一个 19:00:00 新闻一");
        // An empty clock text puts the whole day ahead, so a call at 00:00:00 still comes.
        QTest::newRow("no clock text: the whole day is ahead")
            << QStringList{QStringLiteral("0=00:00:00")} << QString() << QStringLiteral("下一个 00:00:00 起床号");
        QTest::newRow("the last second of the day")
            << QStringList{QStringLiteral("34=23:59:59")} << QStringLiteral("23:59:58")
            << QStringLiteral("下一个 23:59:59 熄灯号");
    }
    // Each row also checks the named call against the matcher, so the line and the sound agree.
    void nextCall_findsTheNextSecondAndWhatIsHeard()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, now);
        QFETCH(QString, text);
        const ScheduleTable table = tableOf(fields);
        const std::optional<NextCall> next = nextCall(table, now);
        QCOMPARE(nextCallText(next), text);
        // Only when a call comes: the file of the named field must equal what the matcher opens
        // last at that time.
        if (next) {
            // What the line names is what the matcher will open last.
            QCOMPARE(fileOfTimeField(table, next->field), heardByMatcher(table, next->time));
        }
    }

    // Each row gives the field of the entry, its role text, an outcome, and the expected line;
    // manual and emergency entries carry NoField.
    void lastOutcomeText_namesTimeWhatAndOutcome_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("text");
        QTest::newRow("scheduled call played")
            << 0 << QStringLiteral("起床号 时间1") << int(DutyOutcome::Played) << QStringLiteral("上一个 06:30:00 起床号 已放");
        QTest::newRow("scheduled item missing")
            << 35 << QStringLiteral("音乐一 时间") << int(DutyOutcome::Missing)
            << QStringLiteral("上一个 06:30:00 音乐一 文件缺失");
        QTest::newRow("manual play failed")
            << int(DutyEntry::NoField) << QStringLiteral("手动 新闻二") << int(DutyOutcome::Failed)
            << QStringLiteral("上一个 06:30:00 手动 新闻二 播放失败");
        QTest::newRow("emergency call stopped before it sounded")
            << int(DutyEntry::NoField) << QStringLiteral("紧急集合号") << int(DutyOutcome::Stopped)
            << QStringLiteral("上一个 06:30:00 紧急集合号 已停止");
    }
    void lastOutcomeText_namesTimeWhatAndOutcome()
    {
        QFETCH(int, field);
        QFETCH(QString, role);
        QFETCH(int, outcome);
        QFETCH(QString, text);
        // The time carries 2 ms, and the line shows whole seconds only, 06:30:00.
        const DutyEntry play{QDateTime(QDate(2026, 12, 14), QTime(6, 30, 0, 2)), field, role, QStringLiteral("x.mp3"),
                             DutyOutcome(outcome), {}};
        QCOMPARE(lastOutcomeText(play), text);
    }

    // Only a known unsynchronised state gives a warning; synchronised, and unknown with an error
    // detail, both give an empty text. FixedClockSync hands back the state it was given.
    void clockSyncText_warnsOnlyWhenKnownUnsynchronised()
    {
        QCOMPARE(clockSyncText({ClockSyncState::Unsynchronised, 16'000'000, {}}), QStringLiteral("时钟未同步"));
        QCOMPARE(clockSyncText({ClockSyncState::Synchronised, 12'000, {}}), QString());
        QCOMPARE(clockSyncText({ClockSyncState::Unknown, -1, QStringLiteral("adjtimex: not permitted")}), QString());
        FixedClockSync fake({ClockSyncState::Unsynchronised, 16'000'000, {}});
        QCOMPARE(clockSyncText(fake.read()), QStringLiteral("时钟未同步"));
    }

    void kernelClockSync_readsTheKernelsMaximumError()
    {
#ifdef Q_OS_LINUX
        // Zeroed modes make adjtimex only read the kernel's clock state and change nothing.
        struct timex tx = {};
        // adjtimex returns a clock state of 0 or more, or -1 on error.
        QVERIFY(::adjtimex(&tx) >= 0);
        const ClockSyncState state = KernelClockSync().read();
        // An empty detail means KernelClockSync read the kernel without an error.
        QVERIFY2(state.detail.isEmpty(), qPrintable(state.detail));
        // The maximum error grows while the test runs; its side of the limit
        // does not change within it.
        const bool synced = tx.maxerror < KernelClockSync::MaxErrorLimitUs;
        // The result must fall on the same side of MaxErrorLimitUs as the reading taken just
        // before it.
        QCOMPARE(state.status, synced ? ClockSyncState::Synchronised : ClockSyncState::Unsynchronised);
        QVERIFY(state.maxErrorUs >= 0);
#else
        QSKIP("adjtimex is Linux only");
#endif
    }

    // The line shows the first state that applies, red for an alert or a
    // table not today's; the tooltip holds every state's text in the same
    // order.
    void dutyLine_firstStateThatAppliesShows_data()
    {
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("red");
        // The states in their order of precedence. Each row drops the first state of the row
        // before it, so the next one in order shows; for example, all.mid(1) leaves the alert
        // first, so its text shows in red.
        const QStringList all{"saved", "alert", "table", "unsaved", "playing"};
        QTest::newRow("all: the save's message") << all << QStringLiteral("已存储星期一的时间表") << false;
        // Of the two alerts, only the first shows on the line, but both are in the tooltip.
        QTest::newRow("an alert before the table") << all.mid(1) << QStringLiteral("08:00:00 开饭号 文件缺失") << true;
        // liveTableText(3) is Tuesday's table, which is not today's, so the line is red.
        QTest::newRow("the table before unsaved times") << all.mid(2) << QStringLiteral("正在按星期二的表放号") << true;
        QTest::newRow("unsaved times before what plays") << all.mid(3) << QStringLiteral("有未存储的修改") << false;
        QTest::newRow("what plays before the next call")
            << all.mid(4) << QStringLiteral("正在放 音乐一 军歌联唱.mp3 01:23 / 03:40") << false;
        // With no other state set, the line shows the next-and-last text.
        QTest::newRow("nothing else: the next call") << QStringList{} << QStringLiteral("下一个 09:00:00 出操号") << false;
    }
    void dutyLine_firstStateThatAppliesShows()
    {
        QFETCH(QStringList, states);
        QFETCH(QString, text);
        QFETCH(bool, red);
        using namespace std::chrono_literals;
        DutyLineState state;
        QStringList expectedTip;
        if (states.contains(QLatin1String("saved"))) {
            // Weekday 2 is Monday, giving 已存储星期一的时间表.
            state.savedMessage = savedTableText(SavedTable::Times, 2);
            expectedTip << state.savedMessage;
        }
        if (states.contains(QLatin1String("alert"))) {
            state.alerts = {{DutyAlert::Kind::NotSounded, {}, QStringLiteral("08:00:00 开饭号 文件缺失")},
                            {DutyAlert::Kind::Warning, {}, QStringLiteral("07:00:00 音乐一 文件缺失")}};
            expectedTip << state.alerts.at(0).text << state.alerts.at(1).text;
        }
        if (states.contains(QLatin1String("table"))) {
            state.liveTable = liveTableText(3);
            expectedTip << state.liveTable;
        }
        if (states.contains(QLatin1String("unsaved"))) {
            state.unsavedEdits = true;
            expectedTip << unsavedEditsText();
        }
        if (states.contains(QLatin1String("playing"))) {
            // 83 s and 220 s show as 01:23 / 03:40.
            state.nowPlaying = nowPlayingText(QStringLiteral("音乐一"), QStringLiteral("军歌联唱.mp3"), 83s, 220s);
            expectedTip << state.nowPlaying;
        }
        // The next-and-last text is always set, so it is always last in the tooltip.
        state.nextAndLast = QStringLiteral("下一个 09:00:00 出操号");
        expectedTip << state.nextAndLast;
        const DutyLine line = dutyLine(state);
        QCOMPARE(line.text, text);
        QCOMPARE(line.red, red);
        // The tooltip joins every state's text with '\n', in the same order as above.
        QCOMPARE(line.toolTip, expectedTip.join(u'\n'));
    }

    void texts_inForceSavedAndPlaying()
    {
        using namespace std::chrono_literals;
        // Weekday numbers run from 1 for Sunday to 7 for Saturday.
        QCOMPARE(savedTableText(SavedTable::Music, 1), QStringLiteral("已存储星期日的音乐表"));
        QCOMPARE(savedTableText(SavedTable::Times, 7), QStringLiteral("已存储星期六的时间表"));
        // The second argument is appended directly after the weekday's text.
        QCOMPARE(liveTableText(2, QStringLiteral("（元旦）")), QStringLiteral("正在按星期一的表放号（元旦）"));
        // A total of 0 s shows only the time played, with no " / ".
        QCOMPARE(nowPlayingText(QStringLiteral("手动 音乐二"), QStringLiteral("a.mp3"), 5s, 0s),
                 QStringLiteral("正在放 手动 音乐二 a.mp3 00:05"));
        // 3725 s is 1 h 2 min 5 s: from an hour up, the hours take no leading zero, giving
        // 1:02:05.
        QCOMPARE(nowPlayingText(QString(), QStringLiteral("a.mp3"), 3725s, 3725s),
                 QStringLiteral("正在放 a.mp3 1:02:05 / 1:02:05"));
        DutyEntry skipped;
        skipped.field = 0;
        skipped.role = QStringLiteral("起床号 时间1");
        skipped.outcome = DutyOutcome::Skipped;
        // notSoundedText takes the time as text, so the entry needs no moment set.
        QCOMPARE(notSoundedText(QStringLiteral("06:30:00"), skipped), QStringLiteral("06:30:00 起床号 时钟跳过，未放"));
        skipped.when = QDateTime(QDate(2026, 12, 14), QTime(6, 30, 0));
        // lastOutcomeText takes the time from the entry's moment, set just above.
        QCOMPARE(lastOutcomeText(skipped), QStringLiteral("上一个 06:30:00 起床号 时钟跳过，未放"));
    }
};

// QTEST_APPLESS_MAIN creates no QApplication: everything tested here works without widgets or an
// event loop.
QTEST_APPLESS_MAIN(TestDutyStatus)
#include "tst_dutystatus.moc"
