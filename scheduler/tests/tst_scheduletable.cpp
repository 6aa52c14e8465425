/*
 * Qt Test cases that pin down ScheduleTable's fixed layout of FieldCount text fields: bugle times
 * at 0..34, music times at 35..39, news times at 40..44, then the paths at 45..54, each ten after
 * its time. Most checks pair a _data function, which fills rows of inputs, with a slot of the same
 * name that reads each row through QFETCH. The static index helpers are checked against worked
 * numbers, and the instance tests cover the placeholder start, filling empty fields, equality and
 * the single switch that unlocks every time field while paths stay editable.
 */
#include "scheduletable.h"

#include <QTest>

using namespace corvane;

class TestScheduleTable : public QObject
{
    Q_OBJECT
private slots:
    void newTable_holdsPlaceholderInEveryField()
    {
        const ScheduleTable table;
        // Comparing with the literal pins the placeholder text itself, so changing the constant
        // breaks this test rather than passing silently.
        QCOMPARE(ScheduleTable::placeholder(), QString::fromUtf16(u"未设定"));
        for (int i = 0; i < ScheduleTable::FieldCount; ++i)
            QCOMPARE(table.field(i), QString::fromUtf16(u"未设定"));
        // Two untouched tables compare equal, so equality goes by the field texts.
        QVERIFY(table == ScheduleTable());
    }

    void setField_changesThatFieldOnly()
    {
        ScheduleTable table;
        table.setField(0, QStringLiteral("06:30:00"));
        // Index 54 is the last field; a path with backslashes and non-ASCII characters must come
        // back unchanged.
        table.setField(54, QStringLiteral("D:\\新闻\\早间.mp3"));
        QCOMPARE(table.field(0), QStringLiteral("06:30:00"));
        QCOMPARE(table.field(54), QStringLiteral("D:\\新闻\\早间.mp3"));
        // Every field between the two edited ones still holds the placeholder, so setField touches
        // only its own index.
        for (int i = 1; i < 54; ++i)
            QCOMPARE(table.field(i), ScheduleTable::placeholder());
        QVERIFY(!(table == ScheduleTable()));
    }

    void fillEmptyFields_replacesOnlyTheEmptyText_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString placeholder = ScheduleTable::placeholder();
        // Both an empty string and a null QString count as empty and become the placeholder.
        QTest::newRow("empty time field") << 0 << "" << placeholder;
        QTest::newRow("empty last path field") << 54 << "" << placeholder;
        QTest::newRow("null text") << 44 << QString() << placeholder;
        // Only text with no characters is replaced: blanks, an ideographic space, a line break, a
        // malformed time and the placeholder itself all stay as they are.
        QTest::newRow("single blank stays") << 7 << " " << " ";
        QTest::newRow("ideographic blank stays") << 35 << QStringLiteral("\u3000") << QStringLiteral("\u3000");
        QTest::newRow("line break stays") << 12 << "\r\n" << "\r\n";
        QTest::newRow("time stays") << 20 << "06:30:00" << "06:30:00";
        QTest::newRow("badly written time stays") << 21 << "6:30" << "6:30";
        QTest::newRow("path stays") << 45 << "C:\\音乐\\a b.mp3" << "C:\\音乐\\a b.mp3";
        QTest::newRow("placeholder stays") << 50 << placeholder << placeholder;
    }
    void fillEmptyFields_replacesOnlyTheEmptyText()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        ScheduleTable table;
        table.setField(index, text);
        table.fillEmptyFields();
        QCOMPARE(table.field(index), expected);
    }

    void fillEmptyFields_runsOverAll55Fields()
    {
        ScheduleTable table;
        for (int i = 0; i < ScheduleTable::FieldCount; ++i)
            table.setField(i, i % 3 == 0 ? QString() : QStringLiteral("x%1").arg(i));
        table.fillEmptyFields();
        for (int i = 0; i < ScheduleTable::FieldCount; ++i)
            QCOMPARE(table.field(i), i % 3 == 0 ? ScheduleTable::placeholder()
                                                : QStringLiteral("x%1").arg(i));
    }

    void bugleTimeIndex_isFiveTimesRowPlusColumn_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("index");
        // The index is 5 * row + column, for example work call fourth: 5 * 3 + 3 = 18, and lights
        // out last: 5 * 6 + 4 = 34, the last bugle field.
        QTest::newRow("reveille first") << 0 << 0 << 0;
        QTest::newRow("reveille last") << 0 << 4 << 4;
        QTest::newRow("drill second") << 1 << 1 << 6;
        QTest::newRow("end of drill first") << 2 << 0 << 10;
        QTest::newRow("work call fourth") << 3 << 3 << 18;
        QTest::newRow("mess call first") << 5 << 0 << 25;
        QTest::newRow("lights out last") << 6 << 4 << 34;
    }
    void bugleTimeIndex_isFiveTimesRowPlusColumn()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, index);
        QCOMPARE(ScheduleTable::bugleTimeIndex(row, column), index);
    }

    void itemIndexes_pairTimeWithPath_data()
    {
        QTest::addColumn<bool>("news");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("timeIndex");
        QTest::addColumn<int>("pathIndex");
        // Music item n has its time at 34 + n and its path at 44 + n; news item n has its time at
        // 39 + n and its path at 49 + n.
        QTest::newRow("music 1: 35 with 45") << false << 1 << 35 << 45;
        QTest::newRow("music 3: 37 with 47") << false << 3 << 37 << 47;
        QTest::newRow("music 5: 39 with 49") << false << 5 << 39 << 49;
        QTest::newRow("news 1: 40 with 50") << true << 1 << 40 << 50;
        QTest::newRow("news 4: 43 with 53") << true << 4 << 43 << 53;
        QTest::newRow("news 5: 44 with 54") << true << 5 << 44 << 54;
    }
    void itemIndexes_pairTimeWithPath()
    {
        QFETCH(bool, news);
        QFETCH(int, item);
        QFETCH(int, timeIndex);
        QFETCH(int, pathIndex);
        QCOMPARE(news ? ScheduleTable::newsTimeIndex(item) : ScheduleTable::musicTimeIndex(item),
                 timeIndex);
        QCOMPARE(news ? ScheduleTable::newsPathIndex(item) : ScheduleTable::musicPathIndex(item),
                 pathIndex);
        // pathIndexForTime needs no music or news flag: the path index is always the time index
        // plus ten, for example 37 gives 47.
        QCOMPARE(ScheduleTable::pathIndexForTime(timeIndex), pathIndex);
    }

    void bugleCallFiles_areBareNamesInRowOrder_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("caption");
        // Rows 0..6 keep this order, and each file name is the caption plus ".mp3", with no
        // folder.
        QTest::newRow("reveille") << 0 << QStringLiteral("起床号");
        QTest::newRow("drill") << 1 << QStringLiteral("出操号");
        QTest::newRow("end of drill") << 2 << QStringLiteral("收操号");
        QTest::newRow("work call") << 3 << QStringLiteral("上班号");
        QTest::newRow("rest") << 4 << QStringLiteral("休息号");
        QTest::newRow("mess call") << 5 << QStringLiteral("开饭号");
        QTest::newRow("lights out") << 6 << QStringLiteral("熄灯号");
    }
    void bugleCallFiles_areBareNamesInRowOrder()
    {
        QFETCH(int, row);
        QFETCH(QString, caption);
        QCOMPARE(ScheduleTable::bugleCallCaption(row), caption);
        QCOMPARE(ScheduleTable::bugleCallFile(row), caption + QStringLiteral(".mp3"));
    }

    void emergencyFile_isBareName()
    {
        QCOMPARE(ScheduleTable::emergencyFile(), QStringLiteral("紧急集合号.mp3"));
    }

    void fieldKinds_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("time");
        // Valid indices run from 0 to 54; 0..44 are time fields and 45..54 are paths, and -1 and
        // 55 fall just outside.
        QTest::newRow("before the first") << -1 << false << false;
        QTest::newRow("first bugle time") << 0 << true << true;
        QTest::newRow("last bugle time") << 34 << true << true;
        QTest::newRow("first music time") << 35 << true << true;
        QTest::newRow("last news time") << 44 << true << true;
        QTest::newRow("first music path") << 45 << true << false;
        QTest::newRow("last news path") << 54 << true << false;
        QTest::newRow("past the last") << 55 << false << false;
    }
    void fieldKinds()
    {
        QFETCH(int, index);
        QFETCH(bool, valid);
        QFETCH(bool, time);
        QCOMPARE(ScheduleTable::isValidIndex(index), valid);
        QCOMPARE(ScheduleTable::isTimeField(index), time);
    }

    void fieldRole_namesCallColumnOrItemAndKind_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("role");
        // A bugle field names its call and its column counted from 1, so 6 (row 1, column 1) reads
        // as time 2; an invalid index gives a null QString.
        QTest::newRow("first time of reveille") << 0 << QStringLiteral("起床号 时间1");
        QTest::newRow("second time of drill") << 6 << QStringLiteral("出操号 时间2");
        QTest::newRow("last time of lights out") << 34 << QStringLiteral("熄灯号 时间5");
        QTest::newRow("music one time") << 35 << QStringLiteral("音乐一 时间");
        QTest::newRow("news one time") << 40 << QStringLiteral("新闻一 时间");
        QTest::newRow("news five time") << 44 << QStringLiteral("新闻五 时间");
        QTest::newRow("music one file") << 45 << QStringLiteral("音乐一 文件");
        QTest::newRow("news five file") << 54 << QStringLiteral("新闻五 文件");
        QTest::newRow("before the first") << -1 << QString();
        QTest::newRow("past the last") << 55 << QString();
    }
    void fieldRole_namesCallColumnOrItemAndKind()
    {
        QFETCH(int, index);
        QFETCH(QString, role);
        QCOMPARE(ScheduleTable::fieldRole(index), role);
    }

    void timeFields_areEditableAsOneGroup()
    {
        ScheduleTable table;
        // A new table starts with its times locked.
        QVERIFY(!table.timesEditable());
        auto check = [&table](bool timesEditable) {
            // Time fields follow the switch, and path fields from FirstMusicPath onward must be
            // editable in either state.
            for (int i = 0; i < ScheduleTable::TimeFieldCount; ++i)
                QCOMPARE(table.isEditable(i), timesEditable);
            for (int i = ScheduleTable::FirstMusicPath; i < ScheduleTable::FieldCount; ++i)
                QVERIFY(table.isEditable(i));
        };
        check(false);
        table.setTimesEditable(true);
        QVERIFY(table.timesEditable());
        check(true);
        table.setTimesEditable(false);
        check(false);
    }

    void timesEditable_doesNotTouchTheTexts()
    {
        ScheduleTable table;
        table.setField(3, QStringLiteral("12:00:00"));
        // The copy is a snapshot, so toggling the switch on and off must leave every text equal to
        // it.
        const ScheduleTable before = table;
        table.setTimesEditable(true);
        table.setTimesEditable(false);
        QVERIFY(table == before);
        QCOMPARE(table.field(3), QStringLiteral("12:00:00"));
    }
};

// No application object is created, so the table is tested without any GUI.
QTEST_APPLESS_MAIN(TestScheduleTable)
#include "tst_scheduletable.moc"
