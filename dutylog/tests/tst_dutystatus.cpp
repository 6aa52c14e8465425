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
    // Each pair is cut at its first '=': the part before it is the field index, and everything
    // after it, further '=' included, is the field's text. An index that is not a number becomes
    // 0.
    ScheduleTable table;
    for (const QString &f : fields)
        table.setField(f.section(u'=', 0, 0).toInt(), f.section(u'=', 1));
    return table;
}

// What the matcher opens last at `time`: what is heard.
QString heardByMatcher(const ScheduleTable &table, const QString &time)
{
    // Only the last Open is kept, because each later open takes over from the one before. With no
    // Open at that second the result is empty.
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
    // Each row gives a table, the clock's text and the expected line; "今天已无放号" means no call is
    // left today. A call due at the current second counts as past, and a later time beats an
    // earlier field index.
    void nextCall_findsTheNextSecondAndWhatIsHeard_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty table") << QStringList{} << QStringLiteral("06:00:00") << QStringLiteral("今天已无放号");
        QTest::newRow("the next call later today")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("34=22:00:00")} << QStringLiteral("06:00:00")
            << QStringLiteral("下一个 06:30:00 起床号");
        QTest::newRow("the call of this very second is past")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("34=22:00:00")} << QStringLiteral("06:30:00")
            << QStringLiteral("下一个 22:00:00 熄灯号");
        QTest::newRow("the earliest wins whatever its field")
            << QStringList{QStringLiteral("0=07:00:00"), QStringLiteral("44=06:45:00")} << QStringLiteral("06:00:00")
            << QStringLiteral("下一个 06:45:00 新闻五");
        QTest::newRow("nothing after the last call")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("34=22:00:00")} << QStringLiteral("22:00:00")
            << QStringLiteral("今天已无放号");
        // Only exact HH:mm:ss times from 00:00:00 to 23:59:59 ever come: a missing leading zero,
        // missing seconds, a leading blank, 24:00:00, an empty text, a tab with more after it, or
        // a second line all drop the field.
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
        // A trailing line break on field 6 does not stop it from taking over field 0 at the same
        // second.
        QTest::newRow("the line break does not change which call is heard")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("6=06:30:00\r\n")}
            << QStringLiteral("06:00:00") << QStringLiteral("下一个 06:30:00 出操号");
        // Of two rows in one column at the same second the lower index is named, and of two
        // columns the later one; an item (35, 36, 40, 41) wins over a call, and of two items the
        // first is named.
        QTest::newRow("two calls of one column: the lowest row")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("5=06:30:00")} << QStringLiteral("06:00:00")
            << QStringLiteral("下一个 06:30:00 起床号");
        QTest::newRow("two columns: the later column is heard")
            << QStringList{QStringLiteral("0=06:30:00"), QStringLiteral("6=06:30:00")} << QStringLiteral("06:00:00")
            << QStringLiteral("下一个 06:30:00 出操号");
        QTest::newRow("a call and an item: the item is heard")
            << QStringList{QStringLiteral("3=12:00:00"), QStringLiteral("35=12:00:00"), QStringLiteral("45=午间.mp3")}
            << QStringLiteral("11:00:00") << QStringLiteral("下一个 12:00:00 音乐一");
        QTest::newRow("two items: the first item")
            << QStringList{QStringLiteral("36=19:00:00"), QStringLiteral("41=19:00:00")} << QStringLiteral("18:00:00")
            << QStringLiteral("下一个 19:00:00 音乐二");
        // Field 40 has no file set in this table, yet its time still comes next.
        QTest::newRow("an item without a file still comes")
            << QStringList{QStringLiteral("40=19:00:00")} << QStringLiteral("18:00:00")
            << QStringLiteral("下一个 19:00:00 新闻一");
        // With no clock text, nothing is past, so even 00:00:00 is still ahead.
        QTest::newRow("no clock text: the whole day is ahead")
            << QStringList{QStringLiteral("0=00:00:00")} << QString() << QStringLiteral("下一个 00:00:00 起床号");
        QTest::newRow("the last second of the day")
            << QStringList{QStringLiteral("34=23:59:59")} << QStringLiteral("23:59:58")
            << QStringLiteral("下一个 23:59:59 熄灯号");
    }
    // Besides the text, each found call is checked against the matcher: the file of the field the
    // line names must be the name the matcher opens last at that second.
    void nextCall_findsTheNextSecondAndWhatIsHeard()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, now);
        QFETCH(QString, text);
        const ScheduleTable table = tableOf(fields);
        const std::optional<NextCall> next = nextCall(table, now);
        QCOMPARE(nextCallText(next), text);
        if (next) {
            // What the line names is what the matcher will open last.
            QCOMPARE(fileOfTimeField(table, next->field), heardByMatcher(table, next->time));
        }
    }

    // The text is "上一个", the entry's time without milliseconds (06:30:00.002 gives 06:30:00), what
    // played and the outcome in words. For a scheduled field only the first word of the role is
    // kept ("起床号 时间1" gives "起床号"); NoField keeps the whole role ("手动 新闻二").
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
        // The file "x.mp3" never appears in the text, and the detail is left empty.
        const DutyEntry play{QDateTime(QDate(2026, 12, 14), QTime(6, 30, 0, 2)), field, role, QStringLiteral("x.mp3"),
                             DutyOutcome(outcome), {}};
        QCOMPARE(lastOutcomeText(play), text);
    }

    // Only a state known to be Unsynchronised gives the warning. A Synchronised state gives no
    // text, and so does Unknown, even when it comes with an error such as adjtimex being refused.
    void clockSyncText_warnsOnlyWhenKnownUnsynchronised()
    {
        QCOMPARE(clockSyncText({ClockSyncState::Unsynchronised, 16'000'000, {}}), QStringLiteral("时钟未同步"));
        QCOMPARE(clockSyncText({ClockSyncState::Synchronised, 12'000, {}}), QString());
        QCOMPARE(clockSyncText({ClockSyncState::Unknown, -1, QStringLiteral("adjtimex: not permitted")}), QString());
        // FixedClockSync hands back the state it was given, so the text over it is the same as
        // over that state directly.
        FixedClockSync fake({ClockSyncState::Unsynchronised, 16'000'000, {}});
        QCOMPARE(clockSyncText(fake.read()), QStringLiteral("时钟未同步"));
    }

    void kernelClockSync_readsTheKernelsMaximumError()
    {
#ifdef Q_OS_LINUX
        // A zeroed timex has no mode bits set, so adjtimex only reads the kernel's clock state and
        // changes nothing.
        struct timex tx = {};
        QVERIFY(::adjtimex(&tx) >= 0);
        const ClockSyncState state = KernelClockSync().read();
        QVERIFY2(state.detail.isEmpty(), qPrintable(state.detail));
        // The maximum error grows while the test runs; its side of the limit
        // does not change within it.
        const bool synced = tx.maxerror < KernelClockSync::MaxErrorLimitUs;
        // The class must decide the same way the test does: synchronised only when the kernel's
        // maximum error is below MaxErrorLimitUs, both in microseconds.
        QCOMPARE(state.status, synced ? ClockSyncState::Synchronised : ClockSyncState::Unsynchronised);
        QVERIFY(state.maxErrorUs >= 0);
#else
        QSKIP("adjtimex is Linux only");
#endif
    }
};

// No application object is created: these checks need no event loop.
QTEST_APPLESS_MAIN(TestDutyStatus)
#include "tst_dutystatus.moc"
