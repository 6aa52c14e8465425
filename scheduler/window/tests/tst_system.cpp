/*
 * Drives the whole main window, corvane::system, through a Fixture that owns a temporary start
 * folder made current, a VirtualClock, a DutyEngine over a FakePlayer, and fakes for the file
 * dialog, the confirmation and the notice. Tests that need files at start-up write field files
 * into setup/ before calling start(). They then act through menu actions, clicks and keys, move
 * time with tickAt, or with advance plus tickNow, and check the widgets, the table in memory, the
 * files in setup/ and the commands the player recorded. A few tests build the window by hand with
 * the real message box classes, so that actual modal boxes open and are handled through whenModal.
 */
#include "clicklabel.h"
#include "clock.h"
#include "dutyengine.h"
#include "fakes.h"
#include "fieldfile.h"
#include "messageboxconfirmation.h"
#include "messageboxnotice.h"
#include "modaldialog.h"
#include "passwordcheck.h"
#include "schedulefiles.h"
#include "system.h"
#include "systemlayout.h"
#include "weekdaylist.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace corvane;
using corvane::testsupport::whenModal;

namespace {

// Monday 14 December 2026, eight o'clock.
const QDateTime Monday8 = QDateTime(QDate(2026, 12, 14), QTime(8, 0, 0));

// One main window started in its own empty folder, with a virtual clock and
// fakes for the player and the dialogs.
struct Fixture
{
    // Passing startWindow false lets a test write field or password files before start() reads
    // them.
    explicit Fixture(const QDateTime &now = Monday8, bool startWindow = true)
        : clock(now)
    {
        QVERIFY(dir.isValid());
        // The current folder must be the temporary one, because start() passes QDir::currentPath()
        // to the engine.
        QVERIFY(QDir::setCurrent(dir.path()));
        if (startWindow)
            start();
    }
    void start()
    {
        // The engine starts before the window is built, so the window is built over a running
        // engine.
        engine.start(QDir::currentPath());
        // The last two callbacks count how often the recorder and About menu items are triggered.
        window = std::make_unique<corvane::system>(
            engine, fileDialog, confirmation, notice, [this] { ++recorderShown; }, [this] { ++aboutShown; });
    }
    ScheduleFiles files() const { return ScheduleFiles(dir.path()); }
    QString setupPath(const QString &name) const { return dir.path() + "/setup/" + name; }
    QStringList setupFiles() const
    {
        // Only files, sorted by name, so the result compares directly with sorted lists such as
        // fieldFileNames.
        return QDir(dir.path() + "/setup").entryList(QDir::Files, QDir::Name);
    }
    // Moves the virtual clock and lets the engine tick once.
    void tickAt(const QTime &time)
    {
        // Keeps the virtual clock's date and sets only its time, then runs one tick.
        clock.setNow(QDateTime(clock.now().date(), time));
        engine.tickNow();
    }
    // Field numbers index scheduleFields: 0 to 44 are time fields, locked until the time panel
    // opens, and 45 to 54 are path fields, always editable.
    QLineEdit *field(int k) const { return window->scheduleFields[static_cast<size_t>(k)]; }
    void typeInto(int k, const QString &text)
    {
        // Selecting everything first makes the typed keys replace the text already there, such as
        // the placeholder.
        field(k)->selectAll();
        QTest::keyClicks(field(k), text);
    }

    QTemporaryDir dir;
    VirtualClock clock;
    FakePlayer player;
    FakeFileDialog fileDialog;
    FakeConfirmation confirmation;
    FakeNotice notice;
    int recorderShown = 0;
    int aboutShown = 0;
    // Members are built in declaration order, so the engine is built after the clock and the
    // player it is given and destroyed before them; the window, declared last, is destroyed first.
    DutyEngine engine{clock, player};
    std::unique_ptr<corvane::system> window;
};

// Saves one field file for a field number and a weekday number (1 Sunday to 7 Saturday); for
// example, field 0 with weekday 2 is Monday's timer0_2.time.
void writeField(const QString &startDir, int index, int weekday, const QString &text)
{
    QVERIFY(QDir(startDir).mkpath(QStringLiteral("setup")));
    QVERIFY2(FieldFile::save(ScheduleFiles(startDir).fieldPath(index, weekday), text),
             "the field file could not be written");
}

// The operator's choice of an entry: scrolled into view and clicked.
void chooseEntry(corvane::system &window, int row)
{
    // Scrolls first, because the list shows one entry at a time, and then clicks the centre of the
    // entry as drawn.
    QListWidgetItem *item = window.weekdayList->item(row);
    window.weekdayList->scrollToItem(item);
    QTest::mouseClick(window.weekdayList->viewport(), Qt::LeftButton, {},
                      window.weekdayList->visualItemRect(item).center());
}

// Sorted as strings, as QDir::Name sorts, so "timer10_4.time" comes before "timer2_4.time".
QStringList fieldFileNames(int first, int last, int weekday)
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names << QStringLiteral("timer%1_%2.time").arg(i).arg(weekday);
    names.sort();
    return names;
}

} // namespace

class tst_System : public QObject
{
    Q_OBJECT
private slots:
    void firstStart_inEmptyFolder();
    void tableWeekday_isTodaysNumber_data();
    void tableWeekday_isTodaysNumber();
    void startUp_loadsTodaysTableAndPassword();
    void menu_itemsInOrder();
    void window_hasNoMaximiseButton();
    void layout_at96Dpi();
    void clockLabel_fontAndText();
    void resize_holdsWidthAndCentres();
    void panelStates_data();
    void panelStates();
    void saveTimeTable_ofAnotherWeekday_writesItsTimeFieldsOnly();
    void saveMusicTable_fillsEmptyTimesInMemoryOnly();
    void saveFailure_toldOnce_panelStaysOpen_retrySaves_data();
    void saveFailure_toldOnce_panelStaysOpen_retrySaves();
    void saveFailure_realMessageBox_titledAndWarning();
    void weekdaySelector_loadsTheDaysOwnTableAndSwitchesLiveTable();
    void weekdaySelector_showsTodaySelected_loadsOnlyOnAChoice();
    void weekdaySelector_showsOneWholeEntry();
    void midnight_windowShowsTheNewDay();
    void midnight_unsavedEditsStayForTheirDay();
    void timeWithLineBreak_soundsAndIsSavedAsRead();
    void edits_inForceForMatcher_data();
    void edits_inForceForMatcher();
    void clockChange_matchesOncePerSecond();
    void password_typedCharacterByCharacter();
    void password_afterWrongEntry_wholeTextCounts();
    void password_menuAfterUnlock_hidesAtOnce_data();
    void password_menuAfterUnlock_hidesAtOnce();
    void password_hashed_unlocksForTheLatestText();
    void manualPlay_confirmation_data();
    void manualPlay_confirmation();
    void manualPlay_lockedLabelsIgnoreClicks();
    void emergencyAndStop();
    void picker_cancelAcrossTwoPickers();
    void picker_firstCancelEmptiesField();
    void timeFields_unusableTextIsMarked_data();
    void timeFields_unusableTextIsMarked();
    void clockRuns_whileConfirmationIsOpen();
    void recorderAndAbout_menuCallbacks();
    void quit_closesEveryWindow();
};

// A first start creates setup/, shows the placeholder in all 55 fields, locks the time fields,
// disables labels 1 to 17 and the emergency button, and opens at the collapsed height.
void tst_System::firstStart_inEmptyFolder()
{
    Fixture f;
    QVERIFY(QFileInfo(f.dir.path() + "/setup").isDir());
    QCOMPARE(QFileInfo(f.window->startDir()).canonicalFilePath(), QFileInfo(f.dir.path()).canonicalFilePath());
    for (int k = 0; k < ScheduleTable::FieldCount; ++k) {
        QCOMPARE(f.window->table().field(k), ScheduleTable::placeholder());
        QCOMPARE(f.field(k)->text(), ScheduleTable::placeholder());
        // Fields 0 to 44 are read-only until the time panel opens; path fields are editable from
        // the start.
        QCOMPARE(f.field(k)->isReadOnly(), k < 45);
        if (k < 45)
            QCOMPARE(f.field(k)->toolTip(), systemlayout::timeFieldToolTip());
    }
    for (int n = 1; n <= 17; ++n)
        QVERIFY2(!f.window->label(n)->isEnabled(), qPrintable(QString::number(n)));
    QVERIFY(!f.window->emergencyButton->isEnabled());
    QVERIFY(f.window->passwordField->isHidden());
    QCOMPARE(f.window->outerHeightTwips(), systemlayout::CollapsedHeight);

    // No password file: the empty box already equals the empty password.
    f.window->manualModeAction->trigger();
    QVERIFY(f.window->manualUnlocked());
    QVERIFY(f.window->passwordField->isHidden());
    for (int n = 1; n <= 17; ++n)
        QVERIFY(f.window->label(n)->isEnabled());
    QVERIFY(f.window->emergencyButton->isEnabled());
    // Neither the start nor the unlock played anything.
    QVERIFY(f.player.commands.isEmpty());
}

void tst_System::tableWeekday_isTodaysNumber_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("weekday");
    // Weekday numbers count from Sunday as 1, so Wednesday is 4 and Saturday 7.
    QTest::newRow("Sunday") << QDate(2026, 12, 13) << QStringLiteral("1");
    QTest::newRow("Wednesday") << QDate(2026, 12, 16) << QStringLiteral("4");
    QTest::newRow("Saturday") << QDate(2026, 12, 19) << QStringLiteral("7");
}

void tst_System::tableWeekday_isTodaysNumber()
{
    QFETCH(QDate, today);
    QFETCH(QString, weekday);
    // 23:59:00, so that a tick at 23:59:59 and a 2000 ms advance cross midnight to 00:00:01.
    Fixture f(QDateTime(today, QTime(23, 59, 0)));
    QCOMPARE(f.window->tableWeekday(), weekday);
    // At midnight the next day's table takes over, and its weekday.
    f.tickAt(QTime(23, 59, 59));
    f.clock.advance(2000);
    f.engine.tickNow();
    QCOMPARE(f.window->clockLabel->text(), QStringLiteral("00:00:01"));
    // weekday % 7 + 1 is the next day's number, with 7 wrapping to 1: Saturday 7 gives Sunday 1,
    // and Sunday 1 gives Monday 2.
    QCOMPARE(f.window->tableWeekday(), QString::number(weekday.toInt() % 7 + 1));
}

void tst_System::startUp_loadsTodaysTableAndPassword()
{
    // Built without the window, so the files below exist before start() reads them.
    Fixture f(Monday8, false);
    writeField(f.dir.path(), 0, 2, QStringLiteral("06:30:00"));
    // A path with backslashes is loaded as plain text, unchanged.
    writeField(f.dir.path(), 54, 2, QStringLiteral("D:\\新闻\\早间.mp3"));
    writeField(f.dir.path(), 1, 3, QStringLiteral("07:00:00")); // Tuesday: not today
    f.start();
    QCOMPARE(f.window->table().field(0), QStringLiteral("06:30:00"));
    QCOMPARE(f.field(0)->text(), QStringLiteral("06:30:00"));
    QCOMPARE(f.field(54)->text(), QStringLiteral("D:\\新闻\\早间.mp3"));
    // Field 1 has only a Tuesday file, so today it shows the placeholder.
    QCOMPARE(f.field(1)->text(), ScheduleTable::placeholder());
    // Loading wrote nothing.
    QCOMPARE(f.setupFiles(), (QStringList{"timer0_2.time", "timer1_3.time", "timer54_2.time"}));
}

// Eight top-level items, none with a submenu, each one the action the window exposes under its
// name.
void tst_System::menu_itemsInOrder()
{
    Fixture f;
    const QList<QAction *> actions = f.window->menuBar()->actions();
    QStringList captions;
    for (QAction *action : actions) {
        captions << action->text();
        QVERIFY2(!action->menu(), "a menu item has a submenu");
    }
    QCOMPARE(captions, (QStringList{"放号时间", "音乐位置", "录音", "停号", "手动", "节假日", "关于", "退出"}));
    QCOMPARE(actions.at(0), f.window->editTimesAction);
    QCOMPARE(actions.at(1), f.window->editMusicAction);
    QCOMPARE(actions.at(2), f.window->recorderAction);
    QCOMPARE(actions.at(3), f.window->stopAction);
    QCOMPARE(actions.at(4), f.window->manualModeAction);
    QCOMPARE(actions.at(5), f.window->dateExceptionsAction);
    QCOMPARE(actions.at(6), f.window->aboutAction);
    QCOMPARE(actions.at(7), f.window->quitAction);
    // All of them on the window's one line of menu: none hidden behind an
    // extension button, the bar no taller than one row.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    for (QAction *action : actions)
        QVERIFY2(f.window->menuBar()->actionGeometry(action).right() < f.window->menuBar()->width(), qPrintable(action->text()));
    // The first and last items share a top edge, so the bar holds a single row.
    QCOMPARE(f.window->menuBar()->actionGeometry(actions.first()).top(),
             f.window->menuBar()->actionGeometry(actions.last()).top());
}

void tst_System::window_hasNoMaximiseButton()
{
    Fixture f;
    const Qt::WindowFlags flags = f.window->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // The window is given an icon.
    QVERIFY(!f.window->windowIcon().isNull());
}

void tst_System::layout_at96Dpi()
{
    Fixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The twip sizes below turn into these pixel sizes only at 96 dpi.
    QCOMPARE(f.window->logicalDpiX(), 96);
    QCOMPARE(f.window->logicalDpiY(), 96);
    // 15 twips a pixel. Offscreen windows have no frame, so outer = window.
    QCOMPARE(f.window->frameGeometry().size(), QSize(348, 277));
    QCOMPARE(f.window->centralWidget()->y(), f.window->menuBar()->height());
    // Geometries are relative to the central widget, which starts just below the menu bar.
    QCOMPARE(f.field(0)->geometry(), QRect(56, 8, 57, 18));
    QCOMPARE(f.field(6)->geometry(), QRect(112, 24, 57, 18));
    QCOMPARE(f.field(34)->geometry(), QRect(280, 104, 57, 18));
    QCOMPARE(f.field(44)->geometry(), QRect(168, 208, 57, 18));
    // Field 54 spans the width of five fields: 281 px.
    QCOMPARE(f.field(54)->geometry(), QRect(56, 392, 281, 18));
    QCOMPARE(f.window->label(1)->geometry(), QRect(8, 9, 49, 17));
    QCOMPARE(f.window->label(24)->geometry(), QRect(8, 393, 49, 17));
    QCOMPARE(f.window->clockLabel->geometry(), QRect(240, 144, 97, 25));
    QCOMPARE(f.window->passwordField->geometry(), QRect(232, 183, 105, 18));
    QCOMPARE(f.window->emergencyButton->geometry(), QRect(232, 200, 105, 25));
    QCOMPARE(f.window->weekdayList->geometry(), QRect(8, 424, 97, 26));
    QCOMPARE(f.window->saveMusicButton->geometry(), QRect(112, 424, 73, 25));
    QCOMPARE(f.window->saveTimesButton->geometry(), QRect(188, 424, 73, 25));
    QCOMPARE(f.window->cancelEditButton->geometry(), QRect(264, 424, 73, 25));
    QCOMPARE(f.window->emergencyButton->text(), QStringLiteral("紧急集合号"));
    QCOMPARE(f.window->label(23)->text(), QStringLiteral("音乐一"));
    QCOMPARE(f.window->label(28)->text(), QStringLiteral("新闻一"));
    // Seven entries, Monday first, so Sunday is row 6.
    QCOMPARE(f.window->weekdayList->count(), 7);
    QCOMPARE(f.window->weekdayList->item(6)->text(), QStringLiteral("星期日"));

    f.window->editTimesAction->trigger();
    // Opening the time panel grows the window to 503 px, which is 7545 twips.
    QCOMPARE(f.window->frameGeometry().size(), QSize(348, 503));
    // Everything of the expanded window lies inside its client area.
    QVERIFY(f.window->centralWidget()->rect().contains(f.window->cancelEditButton->geometry()));
    QVERIFY(f.window->centralWidget()->rect().contains(f.field(54)->geometry()));
}

void tst_System::clockLabel_fontAndText()
{
    Fixture f;
    const QFontInfo info(f.window->clockLabel->font());
    // Either family passes, whichever the system has.
    QVERIFY2(info.family() == QStringLiteral("SimHei") || info.family() == QStringLiteral("WenQuanYi Micro Hei"),
             qPrintable(info.family()));
    QCOMPARE(f.window->clockLabel->font().pointSize(), 15);
    QVERIFY(f.window->clockLabel->font().bold());
    QCOMPARE(f.window->clockLabel->alignment(), Qt::AlignCenter);
    // Right after construction, the label already shows the virtual clock's time.
    QCOMPARE(f.window->clockLabel->text(), QStringLiteral("08:00:00"));
    QVERIFY(f.engine.isRunning());
}

void tst_System::resize_holdsWidthAndCentres()
{
    Fixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QRect screen = f.window->screen()->geometry();
    // Centred means x = screen.x + (screen.width − 348) / 2, and the same for y, rounded down by
    // integer division.
    auto checkCentred = [&](int height) {
        const QRect outer = f.window->frameGeometry();
        QCOMPARE(outer.width(), 348);
        QCOMPARE(outer.height(), height);
        QCOMPARE(outer.x(), screen.x() + (screen.width() - 348) / 2);
        QCOMPARE(outer.y(), screen.y() + (screen.height() - height) / 2);
    };
    checkCentred(277);

    // A size asked for by hand (a dragged border) changes nothing: both
    // width and height are fixed at each of the window's two sizes.
    f.window->resize(500, 400);
    checkCentred(277);
    // Equal minimum and maximum sizes keep a dragged border from changing anything.
    QCOMPARE(f.window->minimumSize(), f.window->maximumSize());

    // A window moved by hand is centred again at its next change of size.
    f.window->move(3, 5);

    f.window->editMusicAction->trigger();
    checkCentred(503);
    // The fixed size is set again for the expanded height.
    QCOMPARE(f.window->minimumSize(), f.window->maximumSize());
    f.window->cancelEditButton->click();
    checkCentred(277);
}

void tst_System::panelStates_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("timesEditable");
    QTest::addColumn<bool>("saveTimes");
    QTest::addColumn<bool>("saveMusic");
    // Heights in twips: 4155 collapsed and 7545 expanded; then whether the times are editable and
    // which save buttons are enabled.
    QTest::newRow("after start-up") << QStringList{} << 4155 << false << false << false;
    QTest::newRow("time panel open") << QStringList{"time"} << 7545 << true << true << false;
    // Opening the music panel alone does not unlock the times.
    QTest::newRow("music panel right after start-up keeps times locked")
        << QStringList{"music"} << 7545 << false << false << true;
    QTest::newRow("music panel after time panel keeps times editable")
        << QStringList{"time", "music"} << 7545 << true << false << true;
    QTest::newRow("after saving the time table") << QStringList{"time", "saveTimes"} << 4155 << false << false << false;
    QTest::newRow("after saving the music table") << QStringList{"music", "saveMusic"} << 4155 << false << false << false;
    QTest::newRow("saving music after the time panel keeps times editable")
        << QStringList{"time", "music", "saveMusic"} << 4155 << true << false << false;
    // Cancel collapses the panel but leaves the times as editable as they were.
    QTest::newRow("cancel keeps times editable") << QStringList{"time", "cancel"} << 4155 << true << false << false;
    QTest::newRow("cancel after the music panel") << QStringList{"music", "cancel"} << 4155 << false << false << false;
    QTest::newRow("time panel after saving music") << QStringList{"music", "saveMusic", "time"} << 7545 << true << true << false;
}

void tst_System::panelStates()
{
    QFETCH(QStringList, steps);
    QFETCH(int, height);
    QFETCH(bool, timesEditable);
    QFETCH(bool, saveTimes);
    QFETCH(bool, saveMusic);
    Fixture f;
    f.window->show();
    // Names that are not known steps are ignored.
    for (const QString &step : steps) {
        if (step == "time")
            f.window->editTimesAction->trigger();
        else if (step == "music")
            f.window->editMusicAction->trigger();
        else if (step == "saveTimes")
            QTest::mouseClick(f.window->saveTimesButton, Qt::LeftButton);
        else if (step == "saveMusic")
            QTest::mouseClick(f.window->saveMusicButton, Qt::LeftButton);
        else if (step == "cancel")
            QTest::mouseClick(f.window->cancelEditButton, Qt::LeftButton);
    }
    QCOMPARE(f.window->outerHeightTwips(), height);
    // Twips divided by 15 give pixels: 4155 / 15 = 277 and 7545 / 15 = 503.
    QCOMPARE(f.window->frameGeometry().height(), height / 15);
    QCOMPARE(f.window->table().timesEditable(), timesEditable);
    // The time fields' read-only state follows timesEditable; the path fields stay editable in
    // every state.
    for (int k = 0; k < 45; ++k)
        QCOMPARE(f.field(k)->isReadOnly(), !timesEditable);
    for (int k = 45; k < 55; ++k)
        QVERIFY(!f.field(k)->isReadOnly());
    QCOMPARE(f.window->saveTimesButton->isEnabled(), saveTimes);
    QCOMPARE(f.window->saveMusicButton->isEnabled(), saveMusic);
}

void tst_System::saveTimeTable_ofAnotherWeekday_writesItsTimeFieldsOnly()
{
    Fixture f; // Monday
    f.window->show();
    // Row 2 is Wednesday, weekday number 4, because the list starts at Monday.
    chooseEntry(*f.window, 2); // 星期三
    QCOMPARE(f.window->tableWeekday(), QStringLiteral("4"));
    f.window->editTimesAction->trigger();
    f.typeInto(0, QStringLiteral("06:30:00"));
    f.typeInto(35, QStringLiteral("12:00:00"));
    f.typeInto(45, QStringLiteral("/music/a.mp3"));
    f.typeInto(7, QString()); // emptied: saved as the placeholder
    // keyClicks with an empty text types nothing, so clear() is what empties the field.
    f.field(7)->clear();
    QTest::mouseClick(f.window->saveTimesButton, Qt::LeftButton);

    // Saving the time table writes exactly Wednesday's 45 time files; field 45, a path field, is
    // not written.
    QCOMPARE(f.setupFiles(), fieldFileNames(0, 44, 4));
    QCOMPARE(FieldFile::load(f.setupPath("timer0_4.time")), std::optional<QString>("06:30:00"));
    QCOMPARE(FieldFile::load(f.setupPath("timer35_4.time")), std::optional<QString>("12:00:00"));
    QCOMPARE(FieldFile::load(f.setupPath("timer7_4.time")), std::optional<QString>(ScheduleTable::placeholder()));
    // The emptied field shows the placeholder once it is saved.
    QCOMPARE(f.field(7)->text(), ScheduleTable::placeholder());
    // The path typed into field 45 stays in memory only.
    QCOMPARE(f.window->table().field(45), QStringLiteral("/music/a.mp3"));
}

void tst_System::saveMusicTable_fillsEmptyTimesInMemoryOnly()
{
    Fixture f;
    f.window->show();
    f.window->editTimesAction->trigger();
    f.field(37)->clear();
    // A single blank is not empty, so it is kept as typed.
    f.field(44)->setText(QStringLiteral(" "));
    f.window->editMusicAction->trigger();
    f.field(46)->clear();
    f.typeInto(50, QStringLiteral("/news/n.mp3"));
    QTest::mouseClick(f.window->saveMusicButton, Qt::LeftButton);

    // A time field left empty becomes the placeholder in memory when the music table is saved, but
    // no time file is written, as the file list below shows.
    QCOMPARE(f.window->table().field(37), ScheduleTable::placeholder());
    QCOMPARE(f.field(37)->text(), ScheduleTable::placeholder());
    QCOMPARE(f.window->table().field(44), QStringLiteral(" ")); // a blank is not empty
    // Only Monday's ten path files, 45 to 54, are written.
    QCOMPARE(f.setupFiles(), fieldFileNames(45, 54, 2));
    QCOMPARE(FieldFile::load(f.setupPath("timer46_2.time")), std::optional<QString>(ScheduleTable::placeholder()));
    QCOMPARE(FieldFile::load(f.setupPath("timer50_2.time")), std::optional<QString>("/news/n.mp3"));
}

void tst_System::saveFailure_toldOnce_panelStaysOpen_retrySaves_data()
{
    QTest::addColumn<bool>("timeTable");
    QTest::addColumn<int>("typedField");
    QTest::addColumn<int>("blockedField");
    // Row names are the save buttons' texts; fields 3 and 30 are time fields, and 47 and 52 are
    // path fields.
    QTest::newRow("存储时间表") << true << 3 << 30;
    QTest::newRow("存储音乐表") << false << 47 << 52;
}

void tst_System::saveFailure_toldOnce_panelStaysOpen_retrySaves()
{
    QFETCH(bool, timeTable);
    QFETCH(int, typedField);
    QFETCH(int, blockedField);
    Fixture f; // Monday
    f.window->show();
    // A folder where one of the files goes: that file cannot be written,
    // so none of the others may be either.
    const QString blocked = f.setupPath(QStringLiteral("timer%1_2.time").arg(blockedField));
    // A folder in place of the file makes writing that one file fail.
    QVERIFY(QDir().mkdir(blocked));
    QPushButton *save = timeTable ? f.window->saveTimesButton : f.window->saveMusicButton;
    if (timeTable)
        f.window->editTimesAction->trigger();
    else
        f.window->editMusicAction->trigger();
    f.typeInto(typedField, QStringLiteral("06:45:00"));

    QTest::mouseClick(save, Qt::LeftButton);
    // A single message names the button, the native path of the blocked file, the reason, and that
    // no file on disk was changed.
    QCOMPARE(f.notice.messages.size(), 1);
    const QString message = f.notice.messages.constFirst();
    QVERIFY2(message.contains(save->text()), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(blocked)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("not a regular file but a folder")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("磁盘上的文件都没有改动")), qPrintable(message));
    // Not one file was written, not even those that could have been: the save is all or nothing.
    QVERIFY(f.setupFiles().isEmpty());
    // Nothing typed is lost and the panel is as it was: the operator can
    // press the button again.
    QCOMPARE(f.window->table().field(typedField), QStringLiteral("06:45:00"));
    QCOMPARE(f.field(typedField)->text(), QStringLiteral("06:45:00"));
    QCOMPARE(f.window->outerHeightTwips(), systemlayout::ExpandedHeight);
    QVERIFY(save->isEnabled());
    QCOMPARE(f.window->table().timesEditable(), timeTable);

    // With the folder gone, the same button saves all the fields of its table without a new
    // message, collapses the panel, disables itself and locks the times again.
    QVERIFY(QDir().rmdir(blocked));
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(f.notice.messages.size(), 1);
    QCOMPARE(f.setupFiles(), timeTable ? fieldFileNames(0, 44, 2) : fieldFileNames(45, 54, 2));
    QCOMPARE(FieldFile::load(f.setupPath(QStringLiteral("timer%1_2.time").arg(typedField))),
             std::optional<QString>(QStringLiteral("06:45:00")));
    QCOMPARE(f.window->outerHeightTwips(), systemlayout::CollapsedHeight);
    QVERIFY(!save->isEnabled());
    QVERIFY(!f.window->table().timesEditable());
}

// Uses the real MessageBoxNotice, so a failed save opens an actual warning box.
void tst_System::saveFailure_realMessageBox_titledAndWarning()
{
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    VirtualClock clock(Monday8);
    FakePlayer player;
    FakeFileDialog fileDialog;
    FakeConfirmation confirmation;
    MessageBoxNotice notice;
    DutyEngine engine(clock, player);
    engine.start(QDir::currentPath());
    corvane::system window(engine, fileDialog, confirmation, notice);
    window.show();
    // Field 50 is a path field of Monday, weekday 2, so saving the music table fails on it.
    QVERIFY(QDir().mkdir(dir.path() + QStringLiteral("/setup/timer50_2.time")));
    window.editMusicAction->trigger();

    int boxes = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The handler is given QMessageBox's meta-object, so the modal it gets can be cast with
    // static_cast.
    whenModal([&](QWidget *modal) {
        auto *box = static_cast<QMessageBox *>(modal);
        ++boxes;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    }, &QMessageBox::staticMetaObject);
    QTest::mouseClick(window.saveMusicButton, Qt::LeftButton); // returns once the box is closed
    QCOMPARE(boxes, 1);
    QCOMPARE(title, QStringLiteral("Corvane"));
    QCOMPARE(icon, QMessageBox::Warning);
    QVERIFY2(text.startsWith(QStringLiteral("“存储音乐表”没有成功。")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("timer50_2.time")), qPrintable(text));
    // No modal box is left open once the save has returned.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(window.saveMusicButton->isEnabled());
}

void tst_System::weekdaySelector_loadsTheDaysOwnTableAndSwitchesLiveTable()
{
    Fixture f(Monday8, false);
    // Monday has fields 0, 1, 35 and 45; Tuesday has only field 0.
    writeField(f.dir.path(), 0, 2, QStringLiteral("08:00:05"));
    writeField(f.dir.path(), 1, 2, QStringLiteral("09:00:10"));
    writeField(f.dir.path(), 45, 2, QStringLiteral("/monday.mp3"));
    writeField(f.dir.path(), 35, 2, QStringLiteral("08:00:20"));
    writeField(f.dir.path(), 0, 3, QStringLiteral("08:00:06"));
    f.start();
    f.window->show();

    chooseEntry(*f.window, 1); // 星期二
    QCOMPARE(f.window->tableWeekday(), QStringLiteral("3"));
    // The title names the table that plays, which switched to Tuesday with the choice.
    QCOMPARE(f.window->windowTitle(), QStringLiteral("星期二放号程序")); // what plays now
    QCOMPARE(f.field(0)->text(), QStringLiteral("08:00:06"));
    // Tuesday has no files for these: unset, not Monday's texts.
    QCOMPARE(f.field(1)->text(), QStringLiteral("未设定"));
    QCOMPARE(f.field(35)->text(), QStringLiteral("未设定"));
    QCOMPARE(f.field(45)->text(), QStringLiteral("未设定"));

    // The ticks at Monday's times, 08:00:05 and 08:00:20, must play nothing now that Tuesday's
    // table is live.
    f.tickAt(QTime(8, 0, 5));
    f.tickAt(QTime(8, 0, 6));
    f.tickAt(QTime(8, 0, 20));
    // Only Tuesday's reveille at 08:00:06 sounds: neither Monday's 08:00:05
    // nor Monday's music at 08:00:20.
    QCOMPARE(f.player.commands, (QStringList{"stop", "open 起床号.mp3"}));

    f.window->weekdayList->setFocus();
    // Up moves from Tuesday, row 1, to Monday, row 0, and loads Monday's table.
    QTest::keyClick(f.window->weekdayList, Qt::Key_Up); // 星期一 again, by the keys
    QCOMPARE(f.window->tableWeekday(), QStringLiteral("2"));
    QCOMPARE(f.field(0)->text(), QStringLiteral("08:00:05"));

    // Clicking the entry already selected reloads it: typed changes give way
    // to the files again.
    f.window->editTimesAction->trigger();
    f.typeInto(0, QStringLiteral("09:09:09"));
    chooseEntry(*f.window, 0);
    QCOMPARE(f.window->tableWeekday(), QStringLiteral("2"));
    QCOMPARE(f.window->table().field(0), QStringLiteral("08:00:05"));

    // And so does Enter on it.
    f.typeInto(0, QStringLiteral("09:09:09"));
    f.window->weekdayList->setFocus();
    QTest::keyClick(f.window->weekdayList, Qt::Key_Return);
    QCOMPARE(f.window->table().field(0), QStringLiteral("08:00:05"));
}

void tst_System::weekdaySelector_showsTodaySelected_loadsOnlyOnAChoice()
{
    // A Wednesday, so row 2 is selected at start.
    Fixture f(QDateTime(QDate(2026, 12, 16), QTime(8, 0)), false); // a Wednesday
    writeField(f.dir.path(), 0, 4, QStringLiteral("06:00:00"));
    writeField(f.dir.path(), 0, 5, QStringLiteral("07:00:00"));
    f.start();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QCOMPARE(f.window->weekdayList->currentRow(), 2);
    QVERIFY(f.window->weekdayList->item(2)->isSelected());
    QCOMPARE(f.window->weekdayList->selectedItems().size(), 1);

    // Nothing but a choice reads the files again: focus arriving, the
    // current entry set from outside.
    writeField(f.dir.path(), 0, 4, QStringLiteral("06:30:00"));
    f.window->editMusicAction->trigger();
    f.window->weekdayList->setFocus();
    f.window->weekdayList->setCurrentRow(3);
    QCOMPARE(f.field(0)->text(), QStringLiteral("06:00:00"));
    QCOMPARE(f.window->tableWeekday(), QStringLiteral("4"));

    // A key on the list is a choice: the next entry, Thursday.
    f.window->weekdayList->setCurrentRow(2);
    QTest::keyClick(f.window->weekdayList, Qt::Key_Down);
    QCOMPARE(f.window->tableWeekday(), QStringLiteral("5"));
    QCOMPARE(f.field(0)->text(), QStringLiteral("07:00:00"));
    QCOMPARE(f.window->weekdayList->selectedItems(), QList<QListWidgetItem *>{f.window->weekdayList->item(3)});
}

// The list's height is fixed by the layout: it shows exactly one entry,
// whole, wherever it is scrolled to.
void tst_System::weekdaySelector_showsOneWholeEntry()
{
    Fixture f;
    f.window->show();
    f.window->editTimesAction->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    WeekdayList *list = f.window->weekdayList;
    QCOMPARE(list->geometry().size(), QSize(97, 26));
    const QRect inside = list->viewport()->rect();
    // The inside is at least one line of text high.
    QVERIFY(inside.height() >= QFontMetrics(list->font()).height());
    // Lists the rows that meet the viewport; if any of them is only partly shown, it returns {-1}
    // instead.
    auto visibleRows = [&] {
        QList<int> rows;
        for (int r = 0; r < list->count(); ++r) {
            const QRect rect = list->visualItemRect(list->item(r));
            if (rect.intersects(inside)) {
                rows << r;
                // Whole: from the top of the inside to its bottom.
                if (rect.top() != inside.top() || rect.bottom() != inside.bottom())
                    qWarning() << "entry" << r << "at" << rect << "in" << inside;
                if (rect.top() != inside.top() || rect.bottom() != inside.bottom())
                    return QList<int>{-1};
            }
        }
        return rows;
    };
    QCOMPARE(visibleRows(), QList<int>{0}); // Monday: today
    for (int step = 1; step < 7; ++step) {
        // One single step scrolls by exactly one entry, so after step n only row n shows.
        list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(visibleRows(), QList<int>{step});
    }
    // After six steps, row 6, Sunday, fills the view; a click on its centre chooses weekday 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, inside.center()); // 星期日
    QCOMPARE(f.window->tableWeekday(), QStringLiteral("1"));
}

// Sunday's table at 23:59:50, Monday's after midnight: the fields, the
// selected entry and the title follow, and Monday's first call sounds.
void tst_System::midnight_windowShowsTheNewDay()
{
    Fixture f(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 50)), false);
    // Sunday, weekday 1, has field 1 at 00:00:00; Monday, weekday 2, has field 0 at 00:00:00.
    writeField(f.dir.path(), 0, 1, QStringLiteral("06:00:00"));
    writeField(f.dir.path(), 1, 1, QStringLiteral("00:00:00"));
    writeField(f.dir.path(), 0, 2, QStringLiteral("00:00:00"));
    f.start();
    f.window->show();
    QCOMPARE(f.window->weekdayList->currentRow(), 6);
    // A tick in Sunday's last second comes first, so the next tick is the change of day.
    f.tickAt(QTime(23, 59, 59));
    f.clock.setNow(QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0)));
    f.engine.tickNow();
    QCOMPARE(f.window->windowTitle(), QStringLiteral("星期一放号程序"));
    QCOMPARE(f.window->tableWeekday(), QStringLiteral("2"));
    QCOMPARE(f.field(0)->text(), QStringLiteral("00:00:00"));
    QCOMPARE(f.field(1)->text(), ScheduleTable::placeholder());
    QCOMPARE(f.window->weekdayList->currentRow(), 0);
    QVERIFY(f.window->weekdayList->item(0)->isSelected());
    // A single play: Monday's 00:00:00 call. Sunday's field 1 at 00:00:00 is not heard after
    // midnight.
    QCOMPARE(f.player.commands, (QStringList{"stop", "open 起床号.mp3"}));
}

// Sunday's times typed and not saved at midnight: they stay on screen for
// Sunday, and the save writes them to Sunday while Monday's table plays.
void tst_System::midnight_unsavedEditsStayForTheirDay()
{
    Fixture f(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 50)), false);
    writeField(f.dir.path(), 0, 1, QStringLiteral("06:00:00"));
    // Monday's field 1 at 00:00:02 is the call that sounds after midnight.
    writeField(f.dir.path(), 1, 2, QStringLiteral("00:00:02"));
    f.start();
    f.window->show();
    f.window->editTimesAction->trigger();
    f.typeInto(0, QStringLiteral("06:30:00"));
    f.tickAt(QTime(23, 59, 59));
    f.clock.setNow(QDateTime(QDate(2026, 12, 14), QTime(0, 0, 2)));
    f.engine.tickNow();

    QCOMPARE(f.window->windowTitle(), QStringLiteral("星期一放号程序"));
    QCOMPARE(f.player.commands, (QStringList{"stop", "open 起床号.mp3"})); // Monday's
    // The unsaved Sunday edits keep Sunday on screen, row 6, while Monday's table plays.
    QCOMPARE(f.window->tableWeekday(), QStringLiteral("1"));
    QCOMPARE(f.field(0)->text(), QStringLiteral("06:30:00"));
    QCOMPARE(f.window->weekdayList->currentRow(), 6);

    QTest::mouseClick(f.window->saveTimesButton, Qt::LeftButton);
    // The save writes to Sunday's file, not Monday's.
    QCOMPARE(FieldFile::load(f.setupPath("timer0_1.time")), std::optional<QString>("06:30:00"));
    QVERIFY(!QFileInfo::exists(f.setupPath("timer0_2.time")));
    // Saved: the window shows what plays again.
    QCOMPARE(f.window->tableWeekday(), QStringLiteral("2"));
    QCOMPARE(f.field(1)->text(), QStringLiteral("00:00:02"));
    QCOMPARE(f.window->weekdayList->currentRow(), 0);
}

// A word processor ends a typed time with a paragraph: it sounds, looks
// usable, and is saved back as it was read.
void tst_System::timeWithLineBreak_soundsAndIsSavedAsRead()
{
    Fixture f(Monday8, false);
    QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("setup")));
    QFile rtf(f.setupPath(QStringLiteral("timer0_2.time")));
    QVERIFY(rtf.open(QIODevice::WriteOnly));
    // The field file is in RTF, and the table receives the paragraph's text with its trailing CR
    // LF, as the check below shows.
    rtf.write("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil SimSun;}}\r\n"
              "\\pard\\f0\\fs18 08:00:02\\par\r\n\\par\r\n}\r\n");
    rtf.close();
    f.start();
    f.window->show();
    QCOMPARE(f.window->table().field(0), QStringLiteral("08:00:02\r\n"));
    const QColor normal = f.field(1)->palette().color(QPalette::Base);
    // The line break does not mark the field as unusable.
    QCOMPARE(f.field(0)->palette().color(QPalette::Base), normal);
    f.tickAt(QTime(8, 0, 2));
    QCOMPARE(f.player.commands, (QStringList{"stop", "open 起床号.mp3"}));
    f.window->editTimesAction->trigger();
    QTest::mouseClick(f.window->saveTimesButton, Qt::LeftButton);
    // Saved back, the text loads exactly as it was read, line break included.
    QCOMPARE(FieldFile::load(f.setupPath("timer0_2.time")), std::optional<QString>("08:00:02\r\n"));
}

void tst_System::edits_inForceForMatcher_data()
{
    QTest::addColumn<QString>("after");
    QTest::newRow("typed, panel still open") << QString();
    QTest::newRow("typed, then cancelled") << QStringLiteral("cancel");
    QTest::newRow("typed, then saved") << QStringLiteral("save");
}

void tst_System::edits_inForceForMatcher()
{
    QFETCH(QString, after);
    Fixture f;
    f.window->show();
    f.window->editTimesAction->trigger();
    // Field 36 is the time of the item whose file is field 46.
    f.typeInto(10, QStringLiteral("08:00:01"));
    f.typeInto(36, QStringLiteral("08:00:02"));
    f.typeInto(46, QStringLiteral("/m/two.mp3"));
    if (after == "cancel")
        QTest::mouseClick(f.window->cancelEditButton, Qt::LeftButton);
    else if (after == "save")
        QTest::mouseClick(f.window->saveTimesButton, Qt::LeftButton);
    // Cancel does not undo the typing: the typed time stays in the table.
    QCOMPARE(f.window->table().field(10), QStringLiteral("08:00:01"));

    f.tickAt(QTime(8, 0, 1));
    QCOMPARE(f.player.commands, (QStringList{"stop", "open 收操号.mp3"}));
    f.tickAt(QTime(8, 0, 2));
    // The second call plays the file typed into field 46, again after a stop.
    QCOMPARE(f.player.commands, (QStringList{"stop", "open 收操号.mp3", "stop", "open /m/two.mp3"}));
}

void tst_System::clockChange_matchesOncePerSecond()
{
    Fixture f;
    f.window->editTimesAction->trigger();
    f.field(0)->setText(QStringLiteral("08:00:03"));
    f.tickAt(QTime(8, 0, 3));
    // 500 ms later is still the same second, so no second match runs.
    f.clock.advance(500);
    f.engine.tickNow(); // same second again: nothing runs
    QCOMPARE(f.window->clockLabel->text(), QStringLiteral("08:00:03"));
    QCOMPARE(f.player.commands, (QStringList{"stop", "open 起床号.mp3"}));
}

void tst_System::password_typedCharacterByCharacter()
{
    Fixture f(Monday8, false);
    QVERIFY(QDir(f.dir.path()).mkpath("setup"));
    // The password is stored as plain text here.
    QVERIFY(FieldFile::save(f.files().passwordPath(), QStringLiteral("a1B~")));
    f.start();
    f.window->show();
    f.window->manualModeAction->trigger();
    QVERIFY(f.window->passwordField->isVisible());
    QVERIFY(!f.window->manualUnlocked());

    QTest::keyClicks(f.window->passwordField, QStringLiteral("a1B"));
    // Each typed character shows as '*'.
    QCOMPARE(f.window->passwordField->displayText(), QStringLiteral("***"));
    QVERIFY(f.window->passwordField->isVisible());
    QVERIFY(!f.window->label(1)->isEnabled());
    QVERIFY(!f.window->emergencyButton->isEnabled());

    QTest::keyClicks(f.window->passwordField, QStringLiteral("~"));
    // QTRY, because the check may finish after the key has been handled.
    QTRY_VERIFY(f.window->manualUnlocked());
    QVERIFY(f.window->passwordField->isHidden());
    // The window keeps no copy of the password: the box is emptied.
    QCOMPARE(f.window->passwordField->text(), QString());
    for (int n = 1; n <= 17; ++n)
        QVERIFY(f.window->label(n)->isEnabled());
    QVERIFY(f.window->emergencyButton->isEnabled());
}

void tst_System::password_afterWrongEntry_wholeTextCounts()
{
    Fixture f(Monday8, false);
    QVERIFY(QDir(f.dir.path()).mkpath("setup"));
    QVERIFY(FieldFile::save(f.files().passwordPath(), QStringLiteral("1234")));
    f.start();
    f.window->show();
    f.window->manualModeAction->trigger();
    // "1294", then End and two Backspaces leave "12", and the "3" makes it "123".
    QTest::keyClicks(f.window->passwordField, QStringLiteral("1294"));
    QTest::keyClick(f.window->passwordField, Qt::Key_End);
    QTest::keyClick(f.window->passwordField, Qt::Key_Backspace);
    QTest::keyClick(f.window->passwordField, Qt::Key_Backspace);
    QTest::keyClicks(f.window->passwordField, QStringLiteral("3"));
    QVERIFY(!f.window->manualUnlocked()); // "123" is not the password
    QTest::keyClicks(f.window->passwordField, QStringLiteral("45"));
    QTRY_VERIFY(f.window->manualUnlocked()); // unlocked at "1234", before the 5
}

void tst_System::password_menuAfterUnlock_hidesAtOnce_data()
{
    QTest::addColumn<QString>("password"); // empty: no password file
    QTest::newRow("no password file") << QString();
    QTest::newRow("plain password") << QStringLiteral("1234");
}

void tst_System::password_menuAfterUnlock_hidesAtOnce()
{
    QFETCH(QString, password);
    Fixture f(Monday8, false);
    if (!password.isEmpty()) {
        QVERIFY(QDir(f.dir.path()).mkpath("setup"));
        QVERIFY(FieldFile::save(f.files().passwordPath(), password));
    }
    f.start();
    f.window->show();
    f.window->manualModeAction->trigger();
    // An empty password types nothing; with no password file, the empty box already unlocks.
    QTest::keyClicks(f.window->passwordField, password);
    QTRY_VERIFY(f.window->manualUnlocked());
    QVERIFY(f.window->passwordField->isHidden());

    // Manual mode stays unlocked; the emptied box is not asked for again.
    f.window->manualModeAction->trigger();
    QVERIFY(f.window->passwordField->isHidden());
    QVERIFY(f.window->manualUnlocked());
    QVERIFY(f.window->emergencyButton->isEnabled());
}

void tst_System::password_hashed_unlocksForTheLatestText()
{
    Fixture f(Monday8, false);
    QVERIFY(QDir(f.dir.path()).mkpath("setup"));
    // The stored text is the hash of "k9", not "k9" itself.
    const QString hash = hashPassword(QStringLiteral("k9"));
    QVERIFY(!hash.isEmpty());
    QVERIFY(FieldFile::save(f.files().passwordPath(), hash));
    f.start();
    f.window->show();
    f.window->manualModeAction->trigger();
    // "k9" passes on the way to "k9x", but only the latest text counts.
    QTest::keyClicks(f.window->passwordField, QStringLiteral("k9x"));
    // The 20-second timeout gives the hash check time to finish for "k9x" before the window is
    // checked.
    QTRY_VERIFY_WITH_TIMEOUT(!f.engine.passwordCheck().isBusy(), 20000);
    QVERIFY(!f.window->manualUnlocked());
    QVERIFY(f.window->passwordField->isVisible());
    // Backspace leaves "k9", which must now unlock.
    QTest::keyClick(f.window->passwordField, Qt::Key_Backspace);
    QTRY_VERIFY_WITH_TIMEOUT(f.window->manualUnlocked(), 20000);
    QVERIFY(f.window->passwordField->isHidden());
    QVERIFY(f.window->emergencyButton->isEnabled());
    QCOMPARE(f.window->passwordField->text(), QString());
}

// Each row gives a label number, the answer, and the commands expected.
void tst_System::manualPlay_confirmation_data()
{
    QTest::addColumn<int>("label");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("reveille, Yes") << 1 << true << QStringList{"stop", "open 起床号.mp3"};
    QTest::newRow("lights out, Yes") << 7 << true << QStringList{"stop", "open 熄灯号.mp3"};
    QTest::newRow("music two, Yes") << 9 << true << QStringList{"stop", "open /m/two.mp3"};
    // Label 17 has no file set, so the placeholder text itself is opened.
    QTest::newRow("news five with no file set, Yes") << 17 << true << QStringList{"stop", "open 未设定"};
    // Answering No plays nothing, not even a stop.
    QTest::newRow("reveille, No plays and stops nothing") << 1 << false << QStringList{};
    QTest::newRow("music two, No") << 9 << false << QStringList{};
}

void tst_System::manualPlay_confirmation()
{
    QFETCH(int, label);
    QFETCH(bool, yes);
    QFETCH(QStringList, commands);
    Fixture f;
    f.window->show();
    // Field 46 is a path field, editable without opening a panel.
    f.field(46)->setText(QStringLiteral("/m/two.mp3"));
    f.window->manualModeAction->trigger();
    QVERIFY(f.window->manualUnlocked());
    f.confirmation.answer = yes;
    QTest::mouseClick(f.window->label(label), Qt::LeftButton);
    // The question is asked exactly once, with this text.
    QCOMPARE(f.confirmation.questions, QStringList{QStringLiteral("您确定要手动放这个号吗？")});
    QCOMPARE(f.player.commands, commands);
}

void tst_System::manualPlay_lockedLabelsIgnoreClicks()
{
    Fixture f;
    f.window->show();
    QTest::mouseClick(f.window->label(1), Qt::LeftButton);
    QTest::mouseClick(f.window->label(17), Qt::LeftButton);
    QTest::mouseClick(f.window->emergencyButton, Qt::LeftButton);
    // Direct calls to the slots are refused too while manual mode is locked, not only clicks.
    f.window->onLabelClicked(8);
    f.window->onEmergencyClicked();
    QVERIFY(f.confirmation.questions.isEmpty());
    QVERIFY(f.player.commands.isEmpty());
}

void tst_System::emergencyAndStop()
{
    Fixture f;
    f.window->show();
    f.window->stopAction->trigger(); // stopping needs no password
    QCOMPARE(f.player.commands, QStringList{"stop"});
    f.window->manualModeAction->trigger();
    QTest::mouseClick(f.window->emergencyButton, Qt::LeftButton);
    QVERIFY(f.confirmation.questions.isEmpty()); // no question asked
    // The first stop comes from the stop action; the emergency call adds its own stop and open
    // without asking anything.
    QCOMPARE(f.player.commands, (QStringList{"stop", "stop", "open 紧急集合号.mp3"}));
}

void tst_System::picker_cancelAcrossTwoPickers()
{
    Fixture f;
    f.window->show();
    f.window->editTimesAction->trigger(); // pickers work in either panel, locked or not
    // The answers are used in order: the first pick gets the path, the second is cancelled.
    f.fileDialog.answers << QStringLiteral("/music/a.mp3") << std::nullopt;
    QTest::mouseClick(f.window->label(22), Qt::LeftButton); // 音乐二
    QCOMPARE(f.window->table().field(46), QStringLiteral("/music/a.mp3"));
    QCOMPARE(f.field(46)->text(), QStringLiteral("/music/a.mp3"));
    QTest::mouseClick(f.window->label(28), Qt::LeftButton); // 新闻一, cancelled
    // The cancel in the second picker fills field 50 with the file picked last, even though it was
    // picked through another label.
    QCOMPARE(f.window->table().field(50), QStringLiteral("/music/a.mp3"));
    QCOMPARE(f.fileDialog.titles, (QStringList{"打开", "打开"}));
    QCOMPARE(f.fileDialog.filterNames, (QStringList{"所有支持音乐", "所有支持音乐"}));
    QCOMPARE(f.fileDialog.lastPatterns, (QStringList{"*.mp3", "*.m3u", "*.mid", "*.wav"}));
    QVERIFY(f.setupFiles().isEmpty()); // only in memory until saved
}

// A cancel before any pick empties field 49, and the save then turns the empty text into the
// placeholder.
void tst_System::picker_firstCancelEmptiesField()
{
    Fixture f;
    f.window->show();
    f.window->editMusicAction->trigger();
    f.fileDialog.answers << std::nullopt;
    QTest::mouseClick(f.window->label(19), Qt::LeftButton); // 音乐五
    QCOMPARE(f.window->table().field(49), QString());
    QTest::mouseClick(f.window->saveMusicButton, Qt::LeftButton);
    QCOMPARE(f.window->table().field(49), ScheduleTable::placeholder());
}

void tst_System::timeFields_unusableTextIsMarked_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("marked");
    QTest::newRow("valid bugle time") << 0 << QStringLiteral("06:30:00") << false;
    QTest::newRow("placeholder") << 12 << QStringLiteral("未设定") << false;
    // An empty time field is marked.
    QTest::newRow("empty") << 20 << QString() << true;
    QTest::newRow("no leading zero") << 34 << QStringLiteral("6:30:00") << true;
    QTest::newRow("leading blank, news time") << 44 << QStringLiteral(" 06:30:00") << true;
    QTest::newRow("trailing blank sounds") << 43 << QStringLiteral("06:30:00 ") << false;
    QTest::newRow("trailing line break sounds") << 2 << QStringLiteral("06:30:00\r\n") << false;
    // Path fields are not marked, even when empty.
    QTest::newRow("path fields are never marked") << 45 << QString() << false;
}

void tst_System::timeFields_unusableTextIsMarked()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(bool, marked);
    Fixture f;
    // The base colour is taken before any text is set, as the normal colour.
    const QColor normal = f.field(field)->palette().color(QPalette::Base);
    f.window->editTimesAction->trigger();
    f.field(field)->setText(text);
    QCOMPARE(f.field(field)->palette().color(QPalette::Base) != normal, marked);
    // Only time fields carry the time tooltips.
    if (field < 45) {
        QCOMPARE(f.field(field)->toolTip(),
                 marked ? systemlayout::unusableTimeToolTip() : systemlayout::timeFieldToolTip());
    }
    // The mark never changes what matches: the text is in the table as typed.
    QCOMPARE(f.window->table().field(field), text);
    // Fixing the text clears the mark.
    f.field(field)->setText(QStringLiteral("07:00:00"));
    QCOMPARE(f.field(field)->palette().color(QPalette::Base), normal);
}

// Uses the real MessageBoxConfirmation, so a real modal box runs its own event loop while the
// clock keeps going.
void tst_System::clockRuns_whileConfirmationIsOpen()
{
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    VirtualClock clock(Monday8);
    FakePlayer player;
    FakeFileDialog fileDialog;
    MessageBoxConfirmation confirmation;
    MessageBoxNotice notice;
    DutyEngine engine(clock, player);
    engine.start(QDir::currentPath());
    corvane::system window(engine, fileDialog, confirmation, notice);
    window.show();
    window.editTimesAction->trigger();
    window.scheduleFields[1]->setText(QStringLiteral("08:00:01"));
    window.manualModeAction->trigger();
    QVERIFY(window.manualUnlocked());

    // While the question is open, the clock ticks on its own timer and the
    // call due at 08:00:01 sounds; then the answer No plays nothing more.
    bool heardWhileOpen = false;
    whenModal([&](QWidget *modal) {
        // Moves the clock one second; QTRY_COMPARE keeps events flowing until the engine's own
        // timer has ticked and the label shows it.
        clock.setNow(Monday8.addSecs(1));
        QTRY_COMPARE(window.clockLabel->text(), QStringLiteral("08:00:01"));
        heardWhileOpen = player.commands == QStringList{"stop", "open 起床号.mp3"};
        static_cast<QMessageBox *>(modal)->button(QMessageBox::No)->click();
    }, &QMessageBox::staticMetaObject);
    QTest::mouseClick(window.label(3), Qt::LeftButton);
    QVERIFY(heardWhileOpen);
    // After the answer No, only the scheduled call has played.
    QCOMPARE(player.commands, (QStringList{"stop", "open 起床号.mp3"}));
}

void tst_System::recorderAndAbout_menuCallbacks()
{
    Fixture f;
    f.window->recorderAction->trigger();
    f.window->aboutAction->trigger();
    f.window->aboutAction->trigger();
    // Each trigger calls its callback once.
    QCOMPARE(f.recorderShown, 1);
    QCOMPARE(f.aboutShown, 2);
}

void tst_System::quit_closesEveryWindow()
{
    Fixture f;
    f.window->show();
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // Quitting hides the main window and every other open window.
    f.window->quitAction->trigger();
    QVERIFY(f.window->isHidden());
    QVERIFY(other.isHidden());

    // A second fixture, in its own temporary folder made current, checks that closing the window
    // by any means does the same.
    Fixture g;
    g.window->show();
    QWidget another;
    another.show();
    g.window->close(); // closing the window by any means
    QVERIFY(another.isHidden());
}

QTEST_MAIN(tst_System)
#include "tst_system.moc"
