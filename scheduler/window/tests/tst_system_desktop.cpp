// The main window on a desktop: a real X server, openbox, real focus, and
// clicks and keys that travel through the X server as an operator's do.
// Focus moving between controls is what decides these cases, and it only
// moves like this on a real display under a window manager.
#include "clicklabel.h"
#include "clock.h"
#include "clocksync.h"
#include "desktop.h"
#include "dutylog.h"
#include "fakes.h"
#include "fieldfile.h"
#include "playjournal.h"
#include "schedulefiles.h"
#include "dutyengine.h"
#include "system.h"
#include "weekdaylist.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

const QDate Monday(2026, 12, 14);
const QDate Wednesday(2026, 12, 16);
constexpr int MondayNumber = 2;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A main window in a folder of its own that holds a time and a music path
// for today and for Monday, shown and really active under the window
// manager.
struct Desktop
{
    explicit Desktop(const QDate &today)
        : clock(QDateTime(today, QTime(8, 0)))
        , todayNumber(today.dayOfWeek() % 7 + 1)
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setup")));
        // The reveille's file is there and begins like an MP3, so the
        // day-ahead check finds nothing to warn of on the duty line.
        QFile reveille(dir.filePath(QStringLiteral("起床号.mp3")));
        QVERIFY(reveille.open(QIODevice::WriteOnly));
        QCOMPARE(reveille.write("ID3"), 3);
        reveille.close();
        // The fields edited below have files too: reloading them would
        // undo an edit.
        write(0, todayNumber, QStringLiteral("06:00:00"));
        write(1, todayNumber, QStringLiteral("06:10:00"));
        write(45, todayNumber, QStringLiteral("/today.mp3"));
        write(46, todayNumber, QStringLiteral("/today2.mp3"));
        if (todayNumber != MondayNumber) {
            write(0, MondayNumber, QStringLiteral("05:00:00"));
            write(1, MondayNumber, QStringLiteral("05:10:00"));
            write(45, MondayNumber, QStringLiteral("/monday.mp3"));
            write(46, MondayNumber, QStringLiteral("/monday2.mp3"));
        }
        mondayBefore = mondayFiles();
        engine.start(QDir::currentPath());
        window = std::make_unique<corvane::system>(engine, fileDialog, confirmation, notice);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(activate(window.get()));
    }
    void write(int index, int weekday, const QString &text)
    {
        QVERIFY(FieldFile::save(ScheduleFiles(dir.path()).fieldPath(index, weekday), text));
    }
    QString path(int index, int weekday) const { return ScheduleFiles(dir.path()).fieldPath(index, weekday); }
    QList<QByteArray> mondayFiles() const
    {
        QList<QByteArray> files;
        for (int i = 0; i < 55; ++i)
            files << fileBytes(path(i, MondayNumber));
        return files;
    }
    QLineEdit *field(int k) const { return window->scheduleFields[static_cast<size_t>(k)]; }
    // Clicks into a field, selects what it holds and types over it. Each
    // step waits for what it leads to: the keys go out only once the
    // field has the keyboard focus, and the text only once all of the
    // old text is selected.
    void retype(int k, const QString &text)
    {
        QVERIFY(click(field(k)));
        QVERIFY(waitForKeyboardFocus(field(k)));
        QVERIFY(key(QStringLiteral("ctrl+a")));
        QTRY_COMPARE(field(k)->selectedText(), field(k)->text());
        QVERIFY(type(text));
        QTRY_COMPARE(field(k)->text(), text);
    }

    QTemporaryDir dir;
    VirtualClock clock;
    int todayNumber;
    FakePlayer player;
    FakeFileDialog fileDialog;
    FakeConfirmation confirmation;
    FakeNotice notice;
    QList<QByteArray> mondayBefore;
    DutyEngine engine{clock, player};
    std::unique_ptr<corvane::system> window;
};

} // namespace

namespace {

// Red strokes in what the screen shows of `label`.
int redPixels(QWidget *label)
{
    const QImage shot = label->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    }
    return red;
}

} // namespace

class tst_SystemDesktop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void save_writesTheWeekdayInTheEditor_data();
    void save_writesTheWeekdayInTheEditor();
    void tabIntoWeekdayList_loadsNothing();
    void weekdayListArrows_chooseTheWeekdayInView_data();
    void weekdayListArrows_chooseTheWeekdayInView();
    void window_noMaximiseOrResize_atBothSizes();
    void dutyLineAndClockWarning_wholeAndClearOfEveryControl_atBothSizes();
    void dutyLine_failedCallRedUntilClicked_atBothSizes();
};

void tst_SystemDesktop::initTestCase()
{
    CORVANE_REQUIRE_WINDOW_MANAGER();
}

void tst_SystemDesktop::save_writesTheWeekdayInTheEditor_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("musicTable");
    QTest::newRow("time table on a Wednesday") << Wednesday << false;
    QTest::newRow("time table on a Monday") << Monday << false;
    QTest::newRow("music table on a Wednesday") << Wednesday << true;
    QTest::newRow("music table on a Monday") << Monday << true;
}

// The save button disables itself as it is clicked, and keyboard focus
// moves on to the weekday list. The save still writes the weekday that was
// in the editor, with the edit, and no other weekday is loaded or written.
void tst_SystemDesktop::save_writesTheWeekdayInTheEditor()
{
    QFETCH(QDate, today);
    QFETCH(bool, musicTable);
    Desktop d(today);
    const int index = musicTable ? 46 : 1;
    const QString edit = musicTable ? QStringLiteral("/edited.mp3") : QStringLiteral("07:07:07");

    (musicTable ? d.window->editMusicAction : d.window->editTimesAction)->trigger();
    QPushButton *save = musicTable ? d.window->saveMusicButton : d.window->saveTimesButton;
    QTRY_VERIFY(save->isVisible());
    d.retype(index, edit);
    QVERIFY(click(save));
    QTRY_VERIFY(!save->isEnabled());
    // The focus the save button hands on as it disables itself loads
    // nothing: everything under way has reached the window by now.
    QVERIFY(handleWhatIsUnderWay());

    const QString weekday = QString::number(d.todayNumber);
    QCOMPARE(d.window->tableWeekday(), weekday);
    QCOMPARE(d.field(index)->text(), edit);
    QCOMPARE(d.field(0)->text(), QStringLiteral("06:00:00"));
    QCOMPARE(d.field(45)->text(), QStringLiteral("/today.mp3"));
    QCOMPARE(FieldFile::load(d.path(index, d.todayNumber)), std::optional<QString>(edit));
    QCOMPARE(FieldFile::load(d.path(0, d.todayNumber)), std::optional<QString>("06:00:00"));
    if (d.todayNumber != MondayNumber)
        QVERIFY2(d.mondayFiles() == d.mondayBefore, "Monday's files were written");

    // What is in the editor is also what plays.
    d.clock.setNow(QDateTime(today, QTime(6, 0)));
    d.engine.tickNow();
    QCOMPARE(d.player.commands, (QStringList{"stop", "open 起床号.mp3"}));
}

// Tabbing from the save button into the weekday list moves focus only.
void tst_SystemDesktop::tabIntoWeekdayList_loadsNothing()
{
    Desktop d(Wednesday);
    d.window->editMusicAction->trigger();
    QTRY_VERIFY(d.window->saveMusicButton->isVisible());
    d.window->saveMusicButton->setFocus();
    QVERIFY(waitForKeyboardFocus(d.window->saveMusicButton));
    QVERIFY(key(QStringLiteral("Tab")));
    QTRY_VERIFY(d.window->weekdayList->hasFocus());
    QVERIFY(handleWhatIsUnderWay());
    QCOMPARE(d.window->tableWeekday(), QStringLiteral("4"));
    QCOMPARE(d.field(0)->text(), QStringLiteral("06:00:00"));
    QCOMPARE(d.field(45)->text(), QStringLiteral("/today.mp3"));
    QCOMPARE(d.window->weekdayList->currentItem()->text(), QStringLiteral("星期三"));
}

void tst_SystemDesktop::weekdayListArrows_chooseTheWeekdayInView_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QString>("entry");
    QTest::newRow("▼ from 星期三 to 星期四") << true << 5 << QStringLiteral("星期四");
    QTest::newRow("▲ from 星期三 to 星期二") << false << 3 << QStringLiteral("星期二");
}

// The list shows one entry: its scroll bar's arrows bring the next or the
// previous weekday into view, and that weekday is then the one edited,
// played and saved. Neither has files of its own, so its table is all
// unset, and a save writes it so, not Wednesday's times.
void tst_SystemDesktop::weekdayListArrows_chooseTheWeekdayInView()
{
    QFETCH(bool, down);
    QFETCH(int, weekday);
    QFETCH(QString, entry);
    Desktop d(Wednesday);
    d.window->editTimesAction->trigger();
    QTRY_VERIFY(d.window->saveTimesButton->isVisible());

    QScrollBar *bar = d.window->weekdayList->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect arrow = bar->style()->subControlRect(
        QStyle::CC_ScrollBar, &option, down ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine, bar);
    QVERIFY(!arrow.isEmpty());
    QVERIFY(click(bar, arrow.center()));

    QTRY_COMPARE(d.window->tableWeekday(), QString::number(weekday));
    QCOMPARE(d.window->weekdayList->currentItem()->text(), entry);
    QCOMPARE(d.window->weekdayList->indexAt(QPoint(2, 2)).data().toString(), entry);
    QTRY_VERIFY(d.window->windowTitle().startsWith(entry));
    QCOMPARE(d.field(0)->text(), ScheduleTable::placeholder());
    QCOMPARE(d.field(45)->text(), ScheduleTable::placeholder());
    // Not today's table plays now: the duty line says which, in red.
    const QString inForce = QStringLiteral("正在按%1的表放号").arg(entry);
    QTRY_COMPARE(d.window->dutyLineLabel->text(), inForce);
    QTRY_VERIFY(redPixels(d.window->dutyLineLabel) > 20);

    QVERIFY(click(d.window->saveTimesButton));
    QTRY_VERIFY(!d.window->saveTimesButton->isEnabled());
    // The save names the weekday it wrote, a while, then the red line again.
    QCOMPARE(d.window->dutyLineLabel->text(), QStringLiteral("已存储%1的时间表").arg(entry));
    QTRY_COMPARE_WITH_TIMEOUT(d.window->dutyLineLabel->text(), inForce, 2 * corvane::system::SavedMessageMs);
    QTRY_COMPARE(FieldFile::load(d.path(0, weekday)), std::optional<QString>(ScheduleTable::placeholder()));
    QCOMPARE(FieldFile::load(d.path(1, weekday)), std::optional<QString>(ScheduleTable::placeholder()));
    QCOMPARE(FieldFile::load(d.path(0, d.todayNumber)), std::optional<QString>("06:00:00"));
}

// Openbox offers maximising and resizing only for a window whose size may
// change; the main window's size is fixed at each of its two heights.
void tst_SystemDesktop::window_noMaximiseOrResize_atBothSizes()
{
    Desktop d(Wednesday);
    const qulonglong window = d.window->winId();
    auto check = [&](int outerHeight) {
        // The outer size counts the frame and title bar openbox draws.
        QTRY_COMPARE(d.window->frameGeometry().size(), QSize(348, outerHeight));
        QTRY_VERIFY(!windowProperty(window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")).isEmpty());
        const QString actions = windowProperty(window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
        QVERIFY2(!actions.contains(QStringLiteral("MAXIMIZE")), qPrintable(actions));
        QVERIFY2(!actions.contains(QStringLiteral("_NET_WM_ACTION_RESIZE")), qPrintable(actions));
        QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE")), qPrintable(actions));
        QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(actions));
    };
    check(277);
    d.window->editTimesAction->trigger();
    check(503);

    // A double click on the title bar, openbox's way to maximise, leaves
    // the window as it is.
    const QRect frame = d.window->frameGeometry();
    QVERIFY(xdotool({"mousemove", "--sync", QString::number(frame.center().x()), QString::number(frame.top() + 8)}));
    QVERIFY(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    // openbox would maximise the window on its own time, and nothing comes
    // back to the program when it does not: the half second is openbox's.
    QTest::qWait(500);
    check(503);
    QVERIFY(!windowProperty(window, QStringLiteral("_NET_WM_STATE")).contains(QStringLiteral("MAXIMIZED")));

    d.window->cancelEditButton->click();
    check(277);
}

// The duty line and the clock warning on a real display under openbox:
// in the room the layout left empty at both heights, drawn in a face that
// has every Chinese character, each text whole, the warning in red.
void tst_SystemDesktop::dutyLineAndClockWarning_wholeAndClearOfEveryControl_atBothSizes()
{
    Desktop d(Wednesday);
    FixedClockSync unsynchronised({ClockSyncState::Unsynchronised, 16'000'000, {}});
    d.window->watchClockSync(unsynchronised);
    QLabel *line = d.window->dutyLineLabel;
    QLabel *warning = d.window->clockSyncLabel;
    d.window->editTimesAction->trigger();
    d.field(1)->setText(QStringLiteral("23:59:59"));
    d.window->saveTimesButton->click(); // saved: the line names the weekday a while
    QCOMPARE(line->text(), QStringLiteral("已存储星期三的时间表"));
    d.clock.setNow(QDateTime(Wednesday, QTime(8, 0, 1)));
    d.engine.tickNow();
    QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("下一个 23:59:59 起床号"), 2 * system::SavedMessageMs);
    QTRY_VERIFY(warning->isVisible());
    for (const int outerHeight : {277, 503}) {
        if (outerHeight == 503)
            d.window->editTimesAction->trigger();
        QTRY_COMPARE(d.window->frameGeometry().size(), QSize(348, outerHeight));
        const QWidget *client = d.window->centralWidget();
        for (QLabel *label : {line, warning}) {
            QVERIFY(client->rect().contains(label->geometry()));
            const QFontMetrics metrics(label->font());
            QVERIFY2(metrics.height() <= label->height(), qPrintable(label->objectName()));
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(label->objectName()));
            for (const QChar c : label->text())
                QVERIFY2(metrics.inFont(c), qPrintable(label->objectName() + QStringLiteral(": no glyph for ") + c));
            for (const QObject *child : client->children()) {
                const auto *other = qobject_cast<const QWidget *>(child);
                if (other && other != label)
                    QVERIFY2(!other->geometry().intersects(label->geometry()),
                             qPrintable(label->objectName() + QStringLiteral(" covers ") + other->objectName()));
            }
        }
        // What the screen shows: red strokes in the warning's box.
        const QImage shot = warning->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        }
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
    }
}


// A call whose file is missing turns the duty line red; a later call that
// sounds leaves it so; a real click on the line, as the operator's, puts it
// back, at either height.
void tst_SystemDesktop::dutyLine_failedCallRedUntilClicked_atBothSizes()
{
    for (const bool expanded : {false, true}) {
        Desktop d(Wednesday);
        MemoryDutyLog log;
        PlayJournal journal(log);
        d.engine.reportTo(journal);
        d.write(0, d.todayNumber, QStringLiteral("08:00:01"));
        d.write(1, d.todayNumber, QStringLiteral("08:00:02"));
        d.engine.schedule().choose(d.todayNumber); // today's files again
        if (expanded)
            d.window->editMusicAction->trigger();
        QTRY_COMPARE(d.window->frameGeometry().size(), QSize(348, expanded ? 503 : 277));
        ClickLabel *line = d.window->dutyLineLabel;
        QCOMPARE(redPixels(line), 0);

        d.clock.setNow(QDateTime(Wednesday, QTime(8, 0, 1)));
        d.engine.tickNow();
        journal.fileMissing();
        journal.playerFinished();
        const QString alert = QStringLiteral("08:00:01 %1 文件缺失").arg(ScheduleTable::fieldRole(0).section(u' ', 0, 0));
        QCOMPARE(line->text(), alert);
        QTRY_VERIFY2(redPixels(line) > 20, qPrintable(QString::number(redPixels(line))));
        const QFontMetrics metrics(line->font());
        QVERIFY(metrics.horizontalAdvance(alert) <= line->contentsRect().width());

        d.clock.setNow(QDateTime(Wednesday, QTime(8, 0, 2)));
        d.engine.tickNow();
        journal.soundReachedOutput();
        QCOMPARE(line->text(), alert);
        QVERIFY(redPixels(line) > 20);

        QVERIFY(click(line));
        QTRY_VERIFY(d.engine.unacknowledgedAlerts().isEmpty());
        QTRY_COMPARE(redPixels(line), 0);
        QVERIFY(line->text().startsWith(QStringLiteral("今天已无放号")));
    }
}

QTEST_MAIN(tst_SystemDesktop)
#include "tst_system_desktop.moc"
