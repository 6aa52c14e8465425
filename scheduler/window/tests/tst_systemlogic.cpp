/*
 * Unit tests, run without a GUI, for the non-widget logic behind the scheduler window. They cover
 * how the media picker uses its file dialog and remembers a name across cancels, which labels pick
 * or play which path fields, the stop-then-open order of an immediate play, weekday numbering and
 * titles, time-text checks, layout rectangles and the save-failure message. Each slot that has a
 * `_data` partner runs once per named row, reading that row's columns with QFETCH. Fake dialog and
 * player objects record what they were asked, so the tests compare the recorded titles, filters
 * and commands instead of opening real windows or playing sound.
 */
#include "fakes.h"
#include "manualplay.h"
#include "mediapicker.h"
#include "savemessage.h"
#include "scheduletable.h"
#include "systemlayout.h"

#include <QTest>

#include <cerrno>

using namespace corvane;

// Qt Test runs every private slot through moc. A slot ending in _data runs first and fills the
// table that its partner then reads row by row.
class tst_SystemLogic : public QObject
{
    Q_OBJECT
private slots:
    void picker_asksWithTitleAndOneFilter();
    void picker_cancelKeepsLastChosenName_data();
    void picker_cancelKeepsLastChosenName();
    void pickerLabels_mapToPathFields_data();
    void pickerLabels_mapToPathFields();
    void manualTargets_data();
    void manualTargets();
    void playNow_isStopThenOpen();
    void weekdayEntries_mapToNumbers_data();
    void weekdayEntries_mapToNumbers();
    void entryForWeekday_noneForNoWeekday();
    void windowTitle_namesTheWeekday_data();
    void windowTitle_namesTheWeekday();
    void centredOffset_truncatesTowardZero_data();
    void centredOffset_truncatesTowardZero();
    void usableTimeText_data();
    void usableTimeText();
    void timeFieldToolTip_hasIdeographicSpaces();
    void layout_gridAndPanels();
    void saveFailedMessage_namesFileCauseAndRetry_data();
    void saveFailedMessage_namesFileCauseAndRetry();
};

void tst_SystemLogic::picker_asksWithTitleAndOneFilter()
{
    FakeFileDialog dialog;
    // One queued answer, which the test expects pick() to return unchanged.
    dialog.answers << QStringLiteral("/m/a.mp3");
    MediaPicker picker(dialog);
    QCOMPARE(picker.pick(), QStringLiteral("/m/a.mp3"));
    // Exactly one dialog title and one filter name are recorded. The pattern list fixes which file
    // types the picker offers.
    QCOMPARE(dialog.titles, QStringList{QStringLiteral("打开")});
    QCOMPARE(dialog.filterNames, QStringList{QStringLiteral("所有支持音乐")});
    QCOMPARE(dialog.lastPatterns, (QStringList{"*.mp3", "*.m3u", "*.mid", "*.wav"}));
}

void tst_SystemLogic::picker_cancelKeepsLastChosenName_data()
{
    QTest::addColumn<QList<std::optional<QString>>>("answers");
    QTest::addColumn<QStringList>("results");
    // A disengaged optional stands for the user cancelling the dialog.
    const std::optional<QString> cancel;
    // With nothing chosen yet, a cancel yields a null QString, not some earlier value.
    QTest::newRow("first pick cancelled gives the empty text")
        << QList<std::optional<QString>>{cancel} << QStringList{QString()};
    QTest::newRow("cancel after a choice repeats it")
        << QList<std::optional<QString>>{QStringLiteral("/music/a.mp3"), cancel}
        << QStringList{"/music/a.mp3", "/music/a.mp3"};
    // Traced: picking /a.mp3 returns it, the cancel repeats /a.mp3, picking /b.wav replaces the
    // held name, and the last cancel repeats /b.wav.
    QTest::newRow("a later choice replaces the held name")
        << QList<std::optional<QString>>{QStringLiteral("/a.mp3"), cancel, QStringLiteral("/b.wav"), cancel}
        << QStringList{"/a.mp3", "/a.mp3", "/b.wav", "/b.wav"};
}

void tst_SystemLogic::picker_cancelKeepsLastChosenName()
{
    QFETCH(QList<std::optional<QString>>, answers);
    QFETCH(QStringList, results);
    FakeFileDialog dialog;
    dialog.answers = answers;
    MediaPicker picker(dialog);
    QStringList got;
    // One pick per queued answer, so every answer is consumed and the got list lines up with
    // results index by index.
    for (qsizetype i = 0; i < answers.size(); ++i)
        got << picker.pick();
    QCOMPARE(got, results);
}

void tst_SystemLogic::pickerLabels_mapToPathFields_data()
{
    QTest::addColumn<int>("label");
    QTest::addColumn<int>("field");
    // At the ends shown, music labels 23 down to 19 fill fields 45 up to 49, and news labels 28
    // down to 24 fill fields 50 up to 54, so labels run in reverse order to their fields.
    QTest::newRow("Label23 music one") << 23 << 45;
    QTest::newRow("Label19 music five") << 19 << 49;
    QTest::newRow("Label28 news one") << 28 << 50;
    QTest::newRow("Label24 news five") << 24 << 54;
    // -1 marks a label with no path field to choose.
    QTest::newRow("Label18 is the clock") << 18 << -1;
    QTest::newRow("Label8 plays, it does not pick") << 8 << -1;
}

void tst_SystemLogic::pickerLabels_mapToPathFields()
{
    QFETCH(int, label);
    QFETCH(int, field);
    QCOMPARE(MediaPicker::fieldForLabel(label), field);
}

void tst_SystemLogic::manualTargets_data()
{
    QTest::addColumn<int>("label");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("role"); // as the duty log names the play
    // Labels 1 and 7 play fixed file names rather than table fields.
    QTest::newRow("Label1 reveille") << 1 << QStringLiteral("起床号.mp3") << QStringLiteral("手动 起床号");
    QTest::newRow("Label7 lights out") << 7 << QStringLiteral("熄灯号.mp3") << QStringLiteral("手动 熄灯号");
    // At the rows shown, label n plays the path held in field n + 37: label 8 reads field 45 and
    // label 17 reads field 54.
    QTest::newRow("Label8 music one path") << 8 << QStringLiteral("path45") << QStringLiteral("手动 音乐一");
    QTest::newRow("Label12 music five path") << 12 << QStringLiteral("path49") << QStringLiteral("手动 音乐五");
    QTest::newRow("Label13 news one path") << 13 << QStringLiteral("path50") << QStringLiteral("手动 新闻一");
    QTest::newRow("Label17 news five path") << 17 << QStringLiteral("path54") << QStringLiteral("手动 新闻五");
    // An empty target and an empty role both mean the label starts no play.
    QTest::newRow("Label18, the clock, plays nothing") << 18 << QString() << QString();
}

void tst_SystemLogic::manualTargets()
{
    QFETCH(int, label);
    QFETCH(QString, target);
    QFETCH(QString, role);
    ScheduleTable table;
    // Filling each field from FirstMusicPath up to FieldCount with path<k> makes every expected
    // target name the field it came from, e.g. field 45 holds path45.
    for (int k = ScheduleTable::FirstMusicPath; k < ScheduleTable::FieldCount; ++k)
        table.setField(k, QStringLiteral("path%1").arg(k));
    QCOMPARE(manualPlayTarget(label, table), target);
    QCOMPARE(manualPlayRole(label), role);
}

void tst_SystemLogic::playNow_isStopThenOpen()
{
    FakePlayer player;
    // Even the placeholder text is passed through to open as-is.
    playNow(player, QStringLiteral("未设定"));
    QCOMPARE(player.commands, (QStringList{"stop", "open 未设定"}));
    // The play is reported between its stop and its open.
    playNow(player, QStringLiteral("x.mp3"), [&player] { player.commands << QStringLiteral("reported"); });
    // Commands pile up across calls, so the expected list still starts with the first call's stop
    // and open.
    QCOMPARE(player.commands, (QStringList{"stop", "open 未设定", "stop", "reported", "open x.mp3"}));
}

void tst_SystemLogic::weekdayEntries_mapToNumbers_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("weekday");
    // Entries are listed with weekday 2 first, and weekday numbers count Sunday as 1 (see the
    // title rows below), so the seventh entry maps to 1.
    const int numbers[] = {2, 3, 4, 5, 6, 7, 1};
    const QStringList entries = systemlayout::weekdayEntries();
    // Guards the loop: with fewer than seven entries, at(i) would run past the end.
    QCOMPARE(entries.size(), 7);
    for (int i = 0; i < 7; ++i)
        QTest::newRow(qPrintable(entries.at(i))) << entries.at(i) << numbers[i];
    // 0 is the "no weekday" answer for text that matches no entry.
    QTest::newRow("unknown entry does nothing") << QStringLiteral("星期八") << 0;
    QTest::newRow("empty entry does nothing") << QString() << 0;
}

void tst_SystemLogic::weekdayEntries_mapToNumbers()
{
    QFETCH(QString, entry);
    QFETCH(int, weekday);
    QCOMPARE(systemlayout::weekdayForEntry(entry), weekday);
    // And back: the entry that shows a weekday.
    if (weekday != 0)
        QCOMPARE(systemlayout::weekdayEntries().at(systemlayout::entryForWeekday(weekday)), entry);
}

void tst_SystemLogic::entryForWeekday_noneForNoWeekday()
{
    // 0 and 8 lie outside 1 to 7 and give index -1.
    QCOMPARE(systemlayout::entryForWeekday(0), -1);
    QCOMPARE(systemlayout::entryForWeekday(8), -1);
}

void tst_SystemLogic::windowTitle_namesTheWeekday_data()
{
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QString>("title");
    // The title is the weekday name followed by a fixed suffix.
    QTest::newRow("Sunday is 1") << 1 << QStringLiteral("星期日放号程序");
    QTest::newRow("Monday is 2") << 2 << QStringLiteral("星期一放号程序");
    QTest::newRow("Wednesday is 4") << 4 << QStringLiteral("星期三放号程序");
    QTest::newRow("Saturday is 7") << 7 << QStringLiteral("星期六放号程序");
}

void tst_SystemLogic::windowTitle_namesTheWeekday()
{
    QFETCH(int, weekday);
    QFETCH(QString, title);
    QCOMPARE(systemlayout::windowTitle(weekday), title);
}

void tst_SystemLogic::centredOffset_truncatesTowardZero_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("offset");
    // (1280 - 348) / 2 = 932 / 2 = 466 exactly.
    QTest::newRow("even difference") << 1280 << 348 << 466;
    // (1024 - 277) / 2 = 747 / 2 = 373.5, cut to 373.
    QTest::newRow("odd difference rounds down") << 1024 << 277 << 373;
    // (400 - 503) / 2 = -103 / 2 = -51.5. Truncation toward zero gives -51, where flooring would
    // give -52.
    QTest::newRow("window larger than screen, odd") << 400 << 503 << -51;
}

void tst_SystemLogic::centredOffset_truncatesTowardZero()
{
    QFETCH(int, screen);
    QFETCH(int, window);
    QFETCH(int, offset);
    QCOMPARE(systemlayout::centredOffset(screen, window), offset);
}

void tst_SystemLogic::usableTimeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usable");
    // The placeholder counts as usable, so an unset time is not flagged.
    QTest::newRow("placeholder") << QStringLiteral("未设定") << true;
    QTest::newRow("valid time") << QStringLiteral("06:30:00") << true;
    QTest::newRow("last second of the day") << QStringLiteral("23:59:59") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("no leading zero") << QStringLiteral("6:30:00") << false;
    QTest::newRow("no seconds") << QStringLiteral("06:30") << false;
    // Trailing whitespace is accepted while leading whitespace is rejected, so the check anchors
    // only at the start.
    QTest::newRow("trailing blank: sounds") << QStringLiteral("06:30:00 ") << true;
    QTest::newRow("trailing line break: sounds") << QStringLiteral("06:30:00\r\n") << true;
    QTest::newRow("leading blank") << QStringLiteral(" 06:30:00") << false;
    // Hours stop at 23. 24:00:00 is out of range even though it has the right shape.
    QTest::newRow("hour 24") << QStringLiteral("24:00:00") << false;
    QTest::newRow("blank") << QStringLiteral(" ") << false;
}

void tst_SystemLogic::usableTimeText()
{
    QFETCH(QString, text);
    QFETCH(bool, usable);
    QCOMPARE(systemlayout::isUsableTimeText(text), usable);
}

void tst_SystemLogic::timeFieldToolTip_hasIdeographicSpaces()
{
    // The separators are U+3000 ideographic spaces, not ASCII blanks, hence fromUtf16.
    QCOMPARE(systemlayout::timeFieldToolTip(),
             QString::fromUtf16(u"设置时间\u300024小时制\u3000如06:30:00"));
    // The tooltip for a bad entry must differ, so the user can see that the field changed state.
    QVERIFY(systemlayout::unusableTimeToolTip() != systemlayout::timeFieldToolTip());
}

void tst_SystemLogic::layout_gridAndPanels()
{
    // Fields from index 0 step 840 across and 240 down from (840, 120). Field 34 sits four columns
    // right and six rows down, all at 855 by 270.
    QCOMPARE(systemlayout::scheduleField(0), QRect(840, 120, 855, 270));
    QCOMPARE(systemlayout::scheduleField(34), QRect(840 + 4 * 840, 120 + 6 * 240, 855, 270));
    QCOMPARE(systemlayout::scheduleField(39), QRect(840, 2160 + 4 * 240, 855, 270));
    QCOMPARE(systemlayout::scheduleField(40), QRect(2520, 2160, 855, 270));
    // Fields 49 and 54 sit in later blocks and are wider, at 4215.
    QCOMPARE(systemlayout::scheduleField(49), QRect(840, 3600 + 4 * 240, 4215, 270));
    QCOMPARE(systemlayout::scheduleField(54), QRect(840, 4920 + 4 * 240, 4215, 270));
    // Labels are all 735 by 255 at the positions shown.
    QCOMPARE(systemlayout::label(7), QRect(120, 1610, 735, 255));
    QCOMPARE(systemlayout::label(17), QRect(1800, 3140, 735, 255));
    QCOMPARE(systemlayout::label(23), QRect(120, 3600, 735, 255));
    QCOMPARE(systemlayout::label(24), QRect(120, 5895, 735, 255));
    // Label 23 is music one while label 13 is news one, so captions do not follow label order.
    QCOMPARE(systemlayout::labelCaption(23), QStringLiteral("音乐一"));
    QCOMPARE(systemlayout::labelCaption(24), QStringLiteral("新闻五"));
    QCOMPARE(systemlayout::labelCaption(13), QStringLiteral("新闻一"));
}

void tst_SystemLogic::saveFailedMessage_namesFileCauseAndRetry_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("shownReason");
    QTest::addColumn<QString>("retry");
    // Disk-full and quota errors get the free-space retry line. The other errno rows get the
    // general one.
    QTest::newRow("disk full") << ENOSPC << "no space left on device" << "磁盘已满（no space left on device）"
                               << "腾出磁盘空间后，再按一次“存储时间表”。";
    QTest::newRow("quota") << EDQUOT << "disk quota exceeded" << "超出了磁盘配额（disk quota exceeded）"
                           << "腾出磁盘空间后，再按一次“存储时间表”。";
    QTest::newRow("no permission") << EACCES << "permission denied" << "没有写入权限（permission denied）"
                                   << "排除问题后，再按一次“存储时间表”。";
    QTest::newRow("read-only disk") << EROFS << "read-only file system" << "磁盘是只读的（read-only file system）"
                                    << "排除问题后，再按一次“存储时间表”。";
    // Error 0 marks a refusal without an errno. Its reason is shown as given, with no translated
    // cause around it.
    QTest::newRow("refused by the writer") << 0 << "not a regular file but a folder; it was left alone"
                                           << "not a regular file but a folder; it was left alone"
                                           << "排除问题后，再按一次“存储时间表”。";
}

void tst_SystemLogic::saveFailedMessage_namesFileCauseAndRetry()
{
    QFETCH(int, error);
    QFETCH(QString, reason);
    QFETCH(QString, shownReason);
    QFETCH(QString, retry);
    // The failure carries the file path, the reason text and the errno together.
    const WriteResult result = WriteResult::failure(QStringLiteral("/home/duty/Corvane/setup/timer7_2.time"), reason, error);
    // The message quotes the action, names the file and cause, says nothing on disk or in the
    // window changed, then ends with the retry line.
    QCOMPARE(saveFailedMessage(QStringLiteral("存储时间表"), result),
             QStringLiteral("“存储时间表”没有成功。\n\n"
                            "无法写入：/home/duty/Corvane/setup/timer7_2.time\n"
                            "原因：%1\n\n"
                            "磁盘上的文件都没有改动，窗口里的内容都还在。\n%2")
                 .arg(shownReason, retry));
}

// QTEST_GUILESS_MAIN builds main on QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(tst_SystemLogic)
#include "tst_systemlogic.moc"
