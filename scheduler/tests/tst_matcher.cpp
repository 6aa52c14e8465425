#include "matcher.h"
#include "recordingplayer.h"
#include "scheduletable.h"

#include <QTest>

#include <utility>

using namespace corvane;
using corvane::test::describe;

// Field settings of one case: index and text.
using Fields = QList<std::pair<int, QString>>;

namespace {
// The one clock time most cases match; cases that must not fire use another text or leave fields
// unset.
const QString T = QStringLiteral("06:30:00");

// Every firing is expected as a stop followed by an open of the file, never an open alone.
QStringList play(const QString &file)
{
    return {QStringLiteral("stop"), QStringLiteral("open ") + file};
}
// Expected commands for the bugle call of one row; the case names call row 0 reveille and row 1
// drill.
QStringList bugle(int row)
{
    return play(ScheduleTable::bugleCallFile(row));
}
} // namespace

class TestMatcher : public QObject
{
    Q_OBJECT
private slots:
    void matchSchedule_data()
    {
        // Each row gives the field settings applied in list order to a fresh table, the clock text
        // to match, and the described commands expected.
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("fresh table plays nothing") << Fields{} << T << QStringList{};
        // Only an exact text match fires: one second later fires neither bugle field 0 nor music
        // field 35.
        QTest::newRow("other time plays nothing")
            << Fields{{0, T}, {35, T}} << QStringLiteral("06:30:01") << QStringList{};

        // Phase 1: every bugle call row, alone, plays its own file.
        for (int row = 0; row < ScheduleTable::BugleCallCount; ++row) {
            // bugleTimeIndex(row, 2) puts the time in column 2 of that row; no other field is set,
            // so only that row's call plays.
            QTest::addRow("row %d alone in column 2", row)
                << Fields{{ScheduleTable::bugleTimeIndex(row, 2), T}} << T << bugle(row);
        }
        // Fields 0 and 5 are both column 0, rows 0 and 1; only the lower row plays.
        QTest::newRow("lowest row wins in a column: reveille over drill")
            << Fields{{0, T}, {5, T}} << T << bugle(0);
        // Fields 24, 29 and 34 are column 4 of rows 4, 5 and 6, because index / 5 gives the row,
        // so row 4 wins.
        QTest::newRow("lowest row wins in a column: rest over lights out")
            << Fields{{24, T}, {29, T}, {34, T}} << T << bugle(4);
        // Field 6 is row 1, column 1, so two columns fire, each once, in column order.
        QTest::newRow("columns in order: reveille then drill")
            << Fields{{0, T}, {6, T}} << T << bugle(0) + bugle(1);
        // Set order does not matter: fields 2 (column 2, row 0), 8 (column 3, row 1) and 34
        // (column 4, row 6) play by column, giving rows 0, 1, 6.
        QTest::newRow("columns in order whatever the rows")
            << Fields{{34, T}, {2, T}, {8, T}} << T << bugle(0) + bugle(1) + bugle(6);
        // Fields 30 to 34 are row 6 in each of the five columns, so the same call plays five
        // times, not once.
        QTest::newRow("one call per column, five columns")
            << Fields{{30, T}, {31, T}, {32, T}, {33, T}, {34, T}} << T
            << bugle(6) + bugle(6) + bugle(6) + bugle(6) + bugle(6);
        // With all 35 bugle fields at the time, row 0 wins in each column, so reveille plays once
        // per column.
        QTest::newRow("every bugle field set: the top row of each column")
            << [] {
                   Fields f;
                   for (int i = 0; i < 35; ++i)
                       f << std::pair{i, T};
                   return f;
               }()
            << T << bugle(0) + bugle(0) + bugle(0) + bugle(0) + bugle(0);

        // Phase 2: music and news.
        QTest::newRow("music 1 plays its path")
            << Fields{{35, T}, {45, QStringLiteral("/srv/音乐/早操.mp3")}} << T
            << play(QStringLiteral("/srv/音乐/早操.mp3"));
        // Field 44 is news 5; its path is field 54 (44 + 10), and the text in field 53 must not be
        // used.
        QTest::newRow("news 5 plays path field 54")
            << Fields{{44, T}, {54, QStringLiteral("C:\\新闻\\{晚间} 新闻.wav")}, {53, "wrong"}} << T
            << play(QStringLiteral("C:\\新闻\\{晚间} 新闻.wav"));
        // Field 37 fires while its path field 47 still holds the placeholder; the placeholder is
        // opened as it is, not skipped.
        QTest::newRow("path opened unchanged even when it is the placeholder")
            << Fields{{37, T}} << T << play(ScheduleTable::placeholder());
        // Field 41's path, field 51, is set empty, and the empty path is still opened.
        QTest::newRow("path opened unchanged even when empty")
            << Fields{{41, T}, {51, QString()}} << T << play(QString());
        // Bugle field 3 (row 0, column 3) and music 1 both fire at noon; the bugle call comes
        // first.
        QTest::newRow("phase 2 after phase 1: reveille then music 1")
            << Fields{{3, QStringLiteral("12:00:00")}, {35, QStringLiteral("12:00:00")},
                      {45, QStringLiteral("/m/one.mp3")}}
            << QStringLiteral("12:00:00") << bugle(0) + play(QStringLiteral("/m/one.mp3"));
        // Fields 10 (row 2, column 0) and 4 (row 0, column 4) play in column order before news 1,
        // whatever order the fields were set in.
        QTest::newRow("phase 2 after all of phase 1")
            << Fields{{40, T}, {50, "/n/1.mp3"}, {4, T}, {10, T}} << T
            << bugle(2) + bugle(0) + play("/n/1.mp3");
        // Music 2 (field 36) and news 1 (field 41) both match, but only one item plays: the one
        // with the lower index.
        QTest::newRow("lowest item wins: music 2 over news 1")
            << Fields{{36, T}, {41, T}, {46, "/m/2.mp3"}, {51, "/n/2.mp3"}} << T
            << play("/m/2.mp3");
        QTest::newRow("lowest item wins: news 1 over news 5")
            << Fields{{44, T}, {40, T}, {50, "/n/1.mp3"}, {54, "/n/5.mp3"}} << T
            << play("/n/1.mp3");
        // Fields 45 to 54 hold paths, so a time typed into one of them fires nothing.
        QTest::newRow("path fields are never times")
            << Fields{{45, T}, {49, T}, {50, T}, {54, T}} << T << QStringList{};

        // A time followed only by line breaks or spaces (an Enter typed
        // after it, a word processor's paragraph end) is that time.
        const std::pair<const char *, QString> trailing[] = {
            {"CR LF", "06:30:00\r\n"},
            {"LF", "06:30:00\n"},
            {"two paragraph ends", "06:30:00\r\n\r\n"},
            {"a blank", "06:30:00 "},
            {"blanks and CR LF", "06:30:00  \r\n"},
            {"ideographic space", QStringLiteral("06:30:00\u3000")},
        };
        // Each trailing form goes into bugle field 0 and music 4's time field 38, with 48 as its
        // path; both must fire.
        for (const auto &[name, text] : trailing) {
            QTest::addRow("matches with a trailing %s", name)
                << Fields{{0, text}, {38, text}, {48, "/m/4.mp3"}} << T << bugle(0) + play("/m/4.mp3");
        }

        // Texts that never match.
        const std::pair<const char *, QString> neverMatch[] = {
            {"placeholder", ScheduleTable::placeholder()},
            {"empty", QString()},
            {"no leading zero", "6:30:00"},
            {"no seconds", "06:30"},
            {"leading blank", " 06:30:00"},
            {"leading line break", "\r\n06:30:00"},
            {"tab after", "06:30:00\t"},
            {"text after the line break", "06:30:00\r\nx"},
            {"two times", "06:30:00\r\n06:40:00"},
            {"full-width digit", QStringLiteral("0６:30:00")},
        };
        for (const auto &[name, text] : neverMatch) {
            // Each text goes into a column 0 field, a column 2 field and an item time field; none
            // may fire.
            QTest::addRow("never matches: %s", name)
                << Fields{{0, text}, {17, text}, {38, text}} << T << QStringList{};
        }
        // An empty clock text must not match fields that hold empty text.
        QTest::newRow("empty clock text never fires cleared fields")
            << Fields{{0, QString()}, {35, QString()}} << QString() << QStringList{};
        // A clock text equal to the placeholder must not match the placeholders of a fresh table.
        QTest::newRow("placeholder as clock text never fires unset fields")
            << Fields{} << ScheduleTable::placeholder() << QStringList{};
        // Field 9 is row 1, column 4, so the drill call plays at 00:00:00.
        QTest::newRow("midnight matches")
            << Fields{{9, "00:00:00"}} << QStringLiteral("00:00:00") << bugle(1);
    }
    void matchSchedule()
    {
        QFETCH(Fields, fields);
        QFETCH(QString, time);
        QFETCH(QStringList, expected);
        ScheduleTable table;
        // Pairs are applied in list order, so a later pair for the same index overwrites an
        // earlier one.
        for (const auto &[index, text] : fields)
            table.setField(index, text);
        QCOMPARE(describe(corvane::matchSchedule(time, table)), expected);
    }

    void matchSchedule_leavesTheTableAsItWas()
    {
        ScheduleTable table;
        table.setField(0, T);
        table.setField(35, T);
        table.setField(40, QString());
        // A copy taken before matching; the equality check afterwards shows that matchSchedule
        // changed no field, including the empty one at 40.
        const ScheduleTable before = table;
        (void)corvane::matchSchedule(T, table);
        QVERIFY(table == before);
    }

    // The fields that fire, in the order their sounds are opened, and each
    // open carrying the field that fired it: what the duty log and the next
    // call on the window are built on.
    void firingFields_inTheOrderOpened_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QList<int>>("firing");
        QTest::newRow("none") << Fields{{0, QStringLiteral("06:30:01")}} << QList<int>{};
        // Fields 5 and 10 are column 0 of rows 1 and 2; only 5 fires.
        QTest::newRow("one column, two rows") << Fields{{5, T}, {10, T}} << QList<int>{5};
        // Fields 30, 1, 12, 28 and 4 are columns 0 to 4, so they fire in that order, followed by
        // the single lowest item, 38, ahead of 44.
        QTest::newRow("every column, then an item")
            << Fields{{30, T}, {1, T}, {12, T}, {28, T}, {4, T}, {44, T}, {38, T}}
            << QList<int>{30, 1, 12, 28, 4, 38};
        // A trailing CR LF or blank counts as the bare time but an "x" does not: field 0 beats 5
        // in column 0, and 36 fires while 35 does not.
        QTest::newRow("a trailing line break fires like the bare time")
            << Fields{{0, QStringLiteral("06:30:00\r\n")}, {5, T}, {36, QStringLiteral("06:30:00 ")}, {35, T + "x"}}
            << QList<int>{0, 36};
        QTest::newRow("placeholder and path fields never fire")
            << Fields{{2, ScheduleTable::placeholder()}, {45, T}, {54, T}} << QList<int>{};
    }
    void firingFields_inTheOrderOpened()
    {
        QFETCH(Fields, fields);
        QFETCH(QList<int>, firing);
        ScheduleTable table;
        for (const auto &[index, text] : fields)
            table.setField(index, text);
        // firingFields takes the table first and the time second, the reverse of matchSchedule.
        QCOMPARE(corvane::firingFields(table, T), firing);
        QList<PlayerCommand> expected;
        // Rebuilds the expected commands from the firing list. Bugle fields map to the call file
        // of row field / TimesPerCall, item fields map to the path ten fields later, and each open
        // carries the field that fired it.
        for (const int field : firing) {
            expected << PlayerCommand::stop()
                     << PlayerCommand::open(field < ScheduleTable::FirstMusicTime
                                                ? ScheduleTable::bugleCallFile(field / ScheduleTable::TimesPerCall)
                                                : table.field(field + 10),
                                            field);
        }
        QCOMPARE(corvane::matchSchedule(T, table), expected);
    }

    void fileOfTimeField_callByNameItemByItsPath()
    {
        ScheduleTable table;
        table.setField(45, QStringLiteral("/srv/音乐/早操.mp3"));
        table.setField(54, QStringLiteral("D:\\新闻\\晚间.mp3"));
        // A bugle time field gives its call's file name: field 0 the first call, field 34 the
        // last.
        QCOMPARE(fileOfTimeField(table, 0), QStringLiteral("起床号.mp3"));
        QCOMPARE(fileOfTimeField(table, 34), QStringLiteral("熄灯号.mp3"));
        QCOMPARE(fileOfTimeField(table, 35), QStringLiteral("/srv/音乐/早操.mp3"));
        QCOMPARE(fileOfTimeField(table, 44), QStringLiteral("D:\\新闻\\晚间.mp3"));
        // Field 39's path, field 49, was never set, so the placeholder comes back.
        QCOMPARE(fileOfTimeField(table, 39), ScheduleTable::placeholder());
        // A path field or an index out of range gives an empty string, not a file.
        QCOMPARE(fileOfTimeField(table, 45), QString());
        QCOMPARE(fileOfTimeField(table, -1), QString());
    }

    void issue_sendsEveryCommandInOrder()
    {
        test::RecordingPlayer player;
        // Commands reach the player in list order, with each stop and open kept.
        issue({PlayerCommand::stop(), PlayerCommand::open(QStringLiteral("起床号.mp3")),
               PlayerCommand::stop(), PlayerCommand::open(QStringLiteral("/m/1.mp3"))},
              player);
        QCOMPARE(player.commands,
                 (QStringList{"stop", QStringLiteral("open 起床号.mp3"), "stop", "open /m/1.mp3"}));
    }

    void issue_reportsEachOpenBetweenItsStopAndItsOpen()
    {
        test::RecordingPlayer player;
        issue({PlayerCommand::stop(), PlayerCommand::open(QStringLiteral("起床号.mp3"), 0), PlayerCommand::stop(),
               PlayerCommand::open(QStringLiteral("/m/1.mp3"), 35)},
              player, [&player](const PlayerCommand &open) {
                  // Writing into the player's own log shows exactly where each report falls among
                  // the commands.
                  player.commands << QStringLiteral("report %1 %2").arg(open.field).arg(open.name);
              });
        QCOMPARE(player.commands, (QStringList{"stop", QStringLiteral("report 0 起床号.mp3"), QStringLiteral("open 起床号.mp3"),
                                               "stop", "report 35 /m/1.mp3", "open /m/1.mp3"}));
    }

    void issue_ofNothingSendsNothing()
    {
        test::RecordingPlayer player;
        // An empty list neither calls the player nor fails.
        issue({}, player);
        QVERIFY(player.commands.isEmpty());
    }
};

// No application object is created, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestMatcher)
#include "tst_matcher.moc"
