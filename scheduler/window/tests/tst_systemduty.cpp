// The main window's duty work: every scheduled play, manual play, the
// emergency call, 停号 and 退出 become the duty log's lines, with what the player
// said about each; the duty line shows the next call of the live table and
// the last outcome; Label32 warns while the clock is unsynchronised.
#include "clicklabel.h"
#include "clock.h"
#include "clocksync.h"
#include "dutylog.h"
#include "dutylogformat.h"
#include "fakes.h"
#include "fieldfile.h"
#include "playjournal.h"
#include "schedulefiles.h"
#include "dutyengine.h"
#include "system.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvane;

namespace {

const QDateTime Monday8 = QDateTime(QDate(2026, 12, 14), QTime(8, 0, 0));
constexpr int Monday = 2;

// A player that answers as the real one does: a name that is no file in
// the current folder is "missing" at once, during open(), and the open is
// finished; a file whose name ends in ".broken" fails at once, likewise; any other file plays, and its first sound
// reaches the output when the test says so (heard()).
class AnsweringPlayer final : public Player
{
public:
    void stop() override { commands << QStringLiteral("stop"); }
    void openAt(const QString &name, TimePoint) override
    {
        commands << QStringLiteral("open ") + name;
        if (!journal)
            return;
        if (!QFileInfo(name).isFile()) {
            journal->fileMissing(QStringLiteral("no such file"));
            journal->playerFinished();
        } else if (name.endsWith(QLatin1String(".broken"))) {
            journal->playFailed(QStringLiteral("not a sound file"));
            journal->playerFinished();
        }
    }
    void heard() { journal->soundReachedOutput(); }
    void say(const Progress &progress) { reportProgress(progress); }

    PlayJournal *journal = nullptr;
    QStringList commands;
};

struct Fixture
{
    explicit Fixture(std::chrono::milliseconds outcomeTimeout = PlayJournal::DefaultOutcomeTimeout)
        : clock(Monday8)
        , journal(log, outcomeTimeout)
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setup")));
        player.journal = &journal;
    }
    void writeField(int index, const QString &text) const
    {
        QVERIFY(FieldFile::save(ScheduleFiles(dir.path()).fieldPath(index, Monday), text));
    }
    // A file that passes for a sound where the day-ahead check looks (it
    // begins like an MP3), so only the files a test leaves out are missing.
    void makeFile(const QString &name) const
    {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("ID3"), 3);
    }
    void start()
    {
        engine.reportTo(journal);
        engine.start(QDir::currentPath());
        window = std::make_unique<corvane::system>(engine, fileDialog, confirmation, notice);
        window->show();
    }
    void tickAt(const QTime &time)
    {
        clock.setNow(QDateTime(clock.now().date(), time));
        engine.tickNow();
    }
    void unlock()
    {
        window->manualModeAction->trigger(); // no password file: unlocks at once
        QTRY_VERIFY(window->manualUnlocked());
    }
    // The log's lines as they go into the file, without the line end.
    QStringList lines() const
    {
        QStringList out;
        for (const DutyEntry &entry : log.entries()) {
            // Which table plays and the day-ahead warnings have tests of
            // their own, over the engine.
            if (entry.outcome == DutyOutcome::Table || entry.outcome == DutyOutcome::Warning)
                continue;
            out << QString::fromUtf8(dutylogformat::formatLine(entry)).chopped(1);
        }
        return out;
    }

    QTemporaryDir dir;
    VirtualClock clock;
    MemoryDutyLog log;
    PlayJournal journal;
    AnsweringPlayer player;
    FakeFileDialog fileDialog;
    FakeConfirmation confirmation;
    FakeNotice notice;
    DutyEngine engine{clock, player};
    std::unique_ptr<corvane::system> window;
};

} // namespace

class tst_SystemDuty : public QObject
{
    Q_OBJECT
private slots:
    void playsBecomeLines_data();
    void playsBecomeLines();
    void silentPlayer_lineWrittenAsFailedAfterTheTimeout();
    void dutyLine_nextCallOfTheLiveTableAndLastOutcome();
    void dutyLine_followsTheLiveTableNotTheEditor();
    void dutyLine_elidedWithTheWholeTextInItsTooltip();
    void dutyLine_betweenTheBugleRowsAndTheMusicRows();
    void clockSync_warnsWhileUnsynchronised();
    void clockSync_noSourceNoWarning();
    void dutyLine_saveNamesTheWeekdayWritten_data();
    void dutyLine_saveNamesTheWeekdayWritten();
    void dutyLine_aTableNotTodaysInRed();
    void dutyLine_unsavedTimesUntilSavedOrLoaded_data();
    void dutyLine_unsavedTimesUntilSavedOrLoaded();
    void dutyLine_whatPlaysNowUntilStopped();
    void dutyLine_failureRedUntilClicked();
    void dutyLine_afterARestartTheLastOutcomeOfTodaysLog();
};

namespace {

bool isRed(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText) == QColor(200, 0, 0);
}

} // namespace

// Each row sets Monday's fields and the files of the folder, then runs
// steps: "tick HH:MM:SS" (the clock shows that second), "heard" (the first
// sound of the newest open reached the output), "manual N" and "refuse N"
// (a click on Label N answered Yes or No), "emergency", "stop" (停号),
// "quit" (退出).
// The log's lines follow, time, field, role, file and outcome.
void tst_SystemDuty::playsBecomeLines_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lines");

    const QStringList calls{QStringLiteral("起床号.mp3"), QStringLiteral("出操号.mp3"), QStringLiteral("紧急集合号.mp3")};
    QTest::newRow("scheduled call heard")
        << QStringList{"0=08:00:01"} << calls << QStringList{"tick 08:00:01", "heard"}
        << QStringList{QStringLiteral("08:00:01.000\t0\t起床号 时间1\t起床号.mp3\tplayed\t")};
    QTest::newRow("scheduled call without its file")
        << QStringList{"0=08:00:01"} << QStringList{} << QStringList{"tick 08:00:01"}
        << QStringList{QStringLiteral("08:00:01.000\t0\t起床号 时间1\t起床号.mp3\tmissing\tno such file")};
    QTest::newRow("two columns at one second: the first stopped before it sounded")
        << QStringList{"0=08:00:01", "6=08:00:01"} << calls << QStringList{"tick 08:00:01", "heard"}
        << QStringList{QStringLiteral("08:00:01.000\t0\t起床号 时间1\t起床号.mp3\tstopped\t"
                                      "a later call stopped it before its first sound"),
                       QStringLiteral("08:00:01.000\t6\t出操号 时间2\t出操号.mp3\tplayed\t")};
    QTest::newRow("a call then a music item whose file is missing")
        << QStringList{"3=08:00:01", "35=08:00:01", "45=D:\\音乐\\早操.mp3"} << calls << QStringList{"tick 08:00:01"}
        << QStringList{QStringLiteral("08:00:01.000\t3\t起床号 时间4\t起床号.mp3\tstopped\t"
                                      "a later call stopped it before its first sound"),
                       QStringLiteral("08:00:01.000\t35\t音乐一 时间\tD:\\\\音乐\\\\早操.mp3\tmissing\tno such file")};
    QTest::newRow("a news item that cannot be played")
        << QStringList{"44=08:00:02\r\n", "54=晚间.broken"} << QStringList{"晚间.broken"}
        << QStringList{"tick 08:00:02"}
        << QStringList{QStringLiteral("08:00:02.000\t44\t新闻五 时间\t晚间.broken\tfailed\tnot a sound file")};
    // A stalled event loop: 08:00:01 is matched late, at 08:00:03, and the
    // line says when its command really went out.
    QTest::newRow("a second caught up late is logged at the real time")
        << QStringList{"5=08:00:01"} << calls << QStringList{"tick 08:00:00", "tick 08:00:03", "heard"}
        << QStringList{QStringLiteral("08:00:03.000\t5\t出操号 时间1\t出操号.mp3\tplayed\t")};
    QTest::newRow("manual play heard, another refused")
        << QStringList{} << calls << QStringList{"manual 1", "heard", "refuse 2"}
        << QStringList{QStringLiteral("08:00:00.000\t-\t手动 起床号\t起床号.mp3\tplayed\t")};
    QTest::newRow("manual music item without a file set")
        << QStringList{} << calls << QStringList{"manual 10"}
        << QStringList{QStringLiteral("08:00:00.000\t-\t手动 音乐三\t未设定\tmissing\tno such file")};
    QTest::newRow("emergency call stopped by 停号 before it sounded")
        << QStringList{} << calls << QStringList{"emergency", "stop"}
        << QStringList{QStringLiteral("08:00:00.000\t-\t紧急集合号\t紧急集合号.mp3\tstopped\t"
                                      "停号 stopped it before its first sound"),
                       QStringLiteral("08:00:00.000\t-\t停号\t-\tstopped\t")};
    QTest::newRow("停号 after the call was heard")
        << QStringList{"34=08:00:05"} << QStringList{"熄灯号.mp3"} << QStringList{"tick 08:00:05", "heard", "tick 08:00:09", "stop"}
        << QStringList{QStringLiteral("08:00:05.000\t34\t熄灯号 时间5\t熄灯号.mp3\tplayed\t"),
                       QStringLiteral("08:00:09.000\t-\t停号\t-\tstopped\t")};
    QTest::newRow("a scheduled call cuts a manual play short")
        << QStringList{"20=08:00:04"} << calls + QStringList{"熄灯号.mp3", "休息号.mp3"}
        << QStringList{"tick 08:00:02", "manual 7", "tick 08:00:04", "heard"}
        << QStringList{QStringLiteral("08:00:02.000\t-\t手动 熄灯号\t熄灯号.mp3\tstopped\t"
                                      "a later call stopped it before its first sound"),
                       QStringLiteral("08:00:04.000\t20\t休息号 时间1\t休息号.mp3\tplayed\t")};
    // 退出 ends the calls for good: the log says why they stopped.
    QTest::newRow("退出 after a call was heard")
        << QStringList{"0=08:00:01"} << calls << QStringList{"tick 08:00:01", "heard", "tick 08:00:07", "quit"}
        << QStringList{QStringLiteral("08:00:01.000\t0\t起床号 时间1\t起床号.mp3\tplayed\t"),
                       QStringLiteral("08:00:07.000\t-\t退出\t-\tquit\t"
                                      "the operator quit the program: no call sounds until it is started again")};
    QTest::newRow("退出 while the emergency call waits for its first sound")
        << QStringList{} << calls << QStringList{"emergency", "quit"}
        << QStringList{QStringLiteral("08:00:00.000\t-\t紧急集合号\t紧急集合号.mp3\tstopped\t"
                                      "退出 ended the program before its first sound"),
                       QStringLiteral("08:00:00.000\t-\t退出\t-\tquit\t"
                                      "the operator quit the program: no call sounds until it is started again")};
}

void tst_SystemDuty::playsBecomeLines()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, files);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lines);
    Fixture f;
    for (const QString &field : fields)
        f.writeField(field.section(u'=', 0, 0).toInt(), field.section(u'=', 1));
    for (const QString &file : files)
        f.makeFile(file);
    f.start();
    f.unlock();
    for (const QString &step : steps) {
        const QString what = step.section(u' ', 0, 0);
        const QString arg = step.section(u' ', 1);
        if (what == QLatin1String("tick")) {
            f.tickAt(QTime::fromString(arg, QStringLiteral("HH:mm:ss")));
        } else if (what == QLatin1String("heard")) {
            f.player.heard();
        } else if (what == QLatin1String("manual") || what == QLatin1String("refuse")) {
            f.confirmation.answer = what == QLatin1String("manual");
            QTest::mouseClick(f.window->label(arg.toInt()), Qt::LeftButton);
        } else if (what == QLatin1String("emergency")) {
            QTest::mouseClick(f.window->emergencyButton, Qt::LeftButton);
        } else if (what == QLatin1String("stop")) {
            f.window->stopAction->trigger();
        } else if (what == QLatin1String("quit")) {
            f.window->quitAction->trigger();
            QVERIFY(f.window->isHidden());
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    if (f.lines() != lines) {
        qWarning().noquote() << "lines:\n " << f.lines().join(QStringLiteral("\n  "));
        qWarning().noquote() << "expected:\n " << lines.join(QStringLiteral("\n  "));
    }
    QCOMPARE(f.lines(), lines);
    QVERIFY(!f.journal.waiting());
}

// No sound server: the player never says a word. The play still gets its
// line, as failed, once the outcome timeout has passed.
void tst_SystemDuty::silentPlayer_lineWrittenAsFailedAfterTheTimeout()
{
    Fixture f(std::chrono::milliseconds(50));
    f.writeField(0, QStringLiteral("08:00:01"));
    f.makeFile(QStringLiteral("起床号.mp3"));
    f.start();
    f.tickAt(QTime(8, 0, 1));
    QVERIFY(f.lines().isEmpty());
    QTRY_COMPARE(f.lines().size(), 1);
    QVERIFY2(f.lines().constFirst().contains(QStringLiteral("\tfailed\t")), qPrintable(f.lines().constFirst()));
    QVERIFY2(f.lines().constFirst().contains(QStringLiteral("\t0\t")), qPrintable(f.lines().constFirst()));
    QVERIFY(f.window->dutyLineLabel->toolTip().endsWith(QStringLiteral("上一个 08:00:01 起床号 播放失败")));
}

void tst_SystemDuty::dutyLine_nextCallOfTheLiveTableAndLastOutcome()
{
    Fixture f;
    f.writeField(0, QStringLiteral("08:00:02"));
    f.writeField(6, QStringLiteral("08:00:02")); // the later column is heard
    f.writeField(35, QStringLiteral("08:00:05\r\n"));
    f.makeFile(QStringLiteral("起床号.mp3"));
    f.makeFile(QStringLiteral("出操号.mp3"));
    f.start();
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("下一个 08:00:02 出操号"));
    QCOMPARE(f.window->dutyLineLabel->toolTip(), QStringLiteral("下一个 08:00:02 出操号"));

    f.tickAt(QTime(8, 0, 2));
    // Reveille was stopped by the drill call, whose outcome is not known yet.
    QCOMPARE(f.window->dutyLineText(), QStringLiteral("下一个 08:00:05 音乐一　上一个 08:00:02 起床号 已停止"));
    f.player.heard();
    QCOMPARE(f.window->dutyLineText(), QStringLiteral("下一个 08:00:05 音乐一　上一个 08:00:02 出操号 已放"));
    QCOMPARE(f.window->dutyLineLabel->toolTip(), f.window->dutyLineText());

    f.tickAt(QTime(8, 0, 5)); // its path is the placeholder: missing at once
    // The failure leads the line until acknowledged; the tooltip has it all.
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("08:00:05 音乐一 文件缺失"));
    QCOMPARE(f.window->dutyLineText(),
             QStringLiteral("08:00:05 音乐一 文件缺失\n今天已无放号　上一个 08:00:05 音乐一 文件缺失"));
    QTest::mouseClick(f.window->dutyLineLabel, Qt::LeftButton);
    QCOMPARE(f.window->dutyLineText(), QStringLiteral("今天已无放号　上一个 08:00:05 音乐一 文件缺失"));

    // A time typed in counts from the next second on.
    f.window->editTimesAction->trigger();
    f.window->scheduleFields[34]->setText(QStringLiteral("23:59:59"));
    f.tickAt(QTime(8, 0, 6));
    QVERIFY(f.window->dutyLineText().endsWith(QStringLiteral("\n下一个 23:59:59 熄灯号　上一个 08:00:05 音乐一 文件缺失")));
}

// Sunday's edits kept unsaved over midnight: the editor shows Sunday, while
// Monday's table plays. The line names Monday's next call.
void tst_SystemDuty::dutyLine_followsTheLiveTableNotTheEditor()
{
    Fixture f;
    f.clock.setNow(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 58)));
    QVERIFY(FieldFile::save(ScheduleFiles(f.dir.path()).fieldPath(0, 1), QStringLiteral("23:59:59")));
    f.writeField(1, QStringLiteral("06:30:00"));
    f.start();
    f.window->editTimesAction->trigger();
    f.window->scheduleFields[2]->setText(QStringLiteral("00:00:05")); // an unsaved edit of Sunday
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("有未存储的修改"));
    QCOMPARE(f.window->dutyLineText(), QStringLiteral("有未存储的修改\n下一个 23:59:59 起床号"));
    f.clock.setNow(QDateTime(QDate(2026, 12, 14), QTime(0, 0, 1)));
    f.engine.tickNow();
    QCOMPARE(f.window->tableWeekday(), QStringLiteral("1")); // the editor keeps Sunday
    QCOMPARE(f.window->scheduleFields[2]->text(), QStringLiteral("00:00:05"));
    // Sunday's 23:59:59 was caught up at 00:00:01 (no file for it here).
    QVERIFY(f.window->dutyLineText().endsWith(QStringLiteral("\n下一个 06:30:00 起床号　上一个 00:00:01 起床号 文件缺失")));
}

void tst_SystemDuty::dutyLine_elidedWithTheWholeTextInItsTooltip()
{
    Fixture f;
    f.writeField(40, QStringLiteral("08:00:01"));
    f.writeField(50, QStringLiteral("/srv/新闻/新闻联播.mp3"));
    f.writeField(44, QStringLiteral("21:00:00"));
    f.start();
    f.unlock();
    QTest::mouseClick(f.window->label(17), Qt::LeftButton); // 新闻五 has no file: missing
    QTest::mouseClick(f.window->dutyLineLabel, Qt::LeftButton); // seen
    const QString whole = QStringLiteral("下一个 08:00:01 新闻一　上一个 08:00:00 手动 新闻五 文件缺失");
    QCOMPARE(f.window->dutyLineText(), whole);
    QCOMPARE(f.window->dutyLineLabel->toolTip(), whole);
    const QFontMetrics metrics(f.window->dutyLineLabel->font());
    const int room = f.window->dutyLineLabel->contentsRect().width();
    QVERIFY(metrics.horizontalAdvance(f.window->dutyLineLabel->text()) <= room);
    if (metrics.horizontalAdvance(whole) > room) {
        QVERIFY(f.window->dutyLineLabel->text().endsWith(QChar(0x2026)));
        QVERIFY(whole.startsWith(f.window->dutyLineLabel->text().chopped(1)));
    } else {
        QCOMPARE(f.window->dutyLineLabel->text(), whole);
    }
}

// The two new labels sit in room the layout left empty: nothing of the
// window moves, and neither overlaps another control at either height.
void tst_SystemDuty::dutyLine_betweenTheBugleRowsAndTheMusicRows()
{
    Fixture f;
    f.start();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QCOMPARE(f.window->dutyLineLabel->geometry(), QRect(8, 125, 329, 18));
    QCOMPARE(f.window->clockSyncLabel->geometry(), QRect(232, 169, 105, 14));
    QVERIFY(QFontMetrics(f.window->clockSyncLabel->font()).height() <= f.window->clockSyncLabel->height());
    for (const bool expanded : {false, true}) {
        if (expanded)
            f.window->editTimesAction->trigger();
        const QWidget *client = f.window->centralWidget();
        for (QLabel *mine : {static_cast<QLabel *>(f.window->dutyLineLabel), f.window->clockSyncLabel}) {
            QVERIFY(client->rect().contains(mine->geometry()));
            for (const QObject *child : client->children()) {
                const auto *other = qobject_cast<const QWidget *>(child);
                if (!other || other == mine)
                    continue;
                QVERIFY2(!other->geometry().intersects(mine->geometry()),
                         qPrintable(mine->objectName() + QStringLiteral(" overlaps ") + other->objectName()));
            }
        }
    }
}

void tst_SystemDuty::clockSync_warnsWhileUnsynchronised()
{
    Fixture f;
    f.start();
    FixedClockSync source({ClockSyncState::Unsynchronised, 16'000'000, {}});
    f.window->watchClockSync(source);
    QVERIFY(f.window->clockSyncLabel->isVisible());
    QCOMPARE(f.window->clockSyncLabel->text(), QStringLiteral("时钟未同步"));
    QCOMPARE(f.window->clockSyncLabel->alignment(), Qt::AlignCenter);
    QCOMPARE(f.window->clockSyncLabel->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    QVERIFY(f.window->clockSyncLabel->toolTip().contains(QStringLiteral("16 秒")));
    // Read again once a minute.
    QVERIFY(f.window->clockSyncTimer.isActive());
    QCOMPARE(f.window->clockSyncTimer.interval(), 60'000);
    source.set({ClockSyncState::Synchronised, 12'000, {}});
    f.window->readClockSync();
    QVERIFY(!f.window->clockSyncLabel->isVisible());
    // A state that cannot be read is no alarm.
    source.set({ClockSyncState::Unknown, -1, QStringLiteral("adjtimex: not permitted")});
    f.window->readClockSync();
    QVERIFY(!f.window->clockSyncLabel->isVisible());
    source.set({ClockSyncState::Unsynchronised, 16'000'000, {}});
    f.window->readClockSync();
    QVERIFY(f.window->clockSyncLabel->isVisible());
}

void tst_SystemDuty::clockSync_noSourceNoWarning()
{
    Fixture f;
    f.start();
    QVERIFY(!f.window->clockSyncLabel->isVisible());
    QVERIFY(!f.window->clockSyncTimer.isActive());
}

void tst_SystemDuty::dutyLine_saveNamesTheWeekdayWritten_data()
{
    QTest::addColumn<int>("weekday");
    QTest::addColumn<bool>("music");
    QTest::addColumn<QString>("message");
    QTest::newRow("times of today") << Monday << false << QStringLiteral("已存储星期一的时间表");
    QTest::newRow("music of today") << Monday << true << QStringLiteral("已存储星期一的音乐表");
    QTest::newRow("times of Wednesday") << 4 << false << QStringLiteral("已存储星期三的时间表");
    QTest::newRow("music of Sunday") << 1 << true << QStringLiteral("已存储星期日的音乐表");
}

// After a save the line says for a few seconds which weekday it wrote, then
// what it said before.
void tst_SystemDuty::dutyLine_saveNamesTheWeekdayWritten()
{
    QFETCH(int, weekday);
    QFETCH(bool, music);
    QFETCH(QString, message);
    Fixture f;
    f.writeField(0, QStringLiteral("09:00:00"));
    f.makeFile(QStringLiteral("起床号.mp3"));
    f.start();
    if (weekday != Monday)
        f.engine.schedule().choose(weekday);
    f.window->setSavedMessageMs(300);
    const QString before = f.window->dutyLineLabel->text();
    (music ? f.window->editMusicAction : f.window->editTimesAction)->trigger();
    (music ? f.window->saveMusicButton : f.window->saveTimesButton)->click();
    QCOMPARE(f.window->dutyLineLabel->text(), message);
    QVERIFY(!isRed(f.window->dutyLineLabel));
    QTRY_COMPARE(f.window->dutyLineLabel->text(), before);
}

// A weekday chosen in the editor plays: the line says so in red, until
// today's own table plays again. A reason given (a date exception) follows
// the weekday.
void tst_SystemDuty::dutyLine_aTableNotTodaysInRed()
{
    Fixture f;
    f.writeField(0, QStringLiteral("09:00:00"));
    f.start();
    QVERIFY(!isRed(f.window->dutyLineLabel));
    f.engine.schedule().choose(3);
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("正在按星期二的表放号"));
    QVERIFY(isRed(f.window->dutyLineLabel));
    QVERIFY(f.window->dutyLineLabel->toolTip().startsWith(QStringLiteral("正在按星期二的表放号\n今天已无放号")));
    f.engine.schedule().choose(Monday);
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("下一个 09:00:00 起床号"));
    QVERIFY(!isRed(f.window->dutyLineLabel));

    QCOMPARE(liveTableText(7, QStringLiteral("（12月25日）")), QStringLiteral("正在按星期六的表放号（12月25日）"));
    const DutyLine line = corvane::dutyLine({{}, {}, liveTableText(7), true, QStringLiteral("正在放 x"), {}});
    QCOMPARE(line.text, QStringLiteral("正在按星期六的表放号"));
    QVERIFY(line.red);
}

void tst_SystemDuty::dutyLine_unsavedTimesUntilSavedOrLoaded_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("saved") << "save";
    QTest::newRow("the weekday loaded again") << "load";
}

// Times typed count at once, also after 取消: until they are saved or the
// weekday is loaded again, the line says they are not saved.
void tst_SystemDuty::dutyLine_unsavedTimesUntilSavedOrLoaded()
{
    QFETCH(QString, then);
    Fixture f;
    f.writeField(0, QStringLiteral("09:00:00"));
    f.start();
    f.window->editTimesAction->trigger();
    f.window->scheduleFields[0]->setText(QStringLiteral("08:30:00"));
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("有未存储的修改"));
    QVERIFY(!isRed(f.window->dutyLineLabel));
    f.window->cancelEditButton->click(); // 取消: the time stays in force
    f.tickAt(QTime(8, 0, 1));
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("有未存储的修改"));
    QCOMPARE(f.window->dutyLineText(), QStringLiteral("有未存储的修改\n下一个 08:30:00 起床号"));
    if (then == QLatin1String("save")) {
        f.window->editTimesAction->trigger();
        f.window->saveTimesButton->click();
        QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("已存储星期一的时间表"));
        QCOMPARE(f.window->dutyLineText(), QStringLiteral("已存储星期一的时间表\n下一个 08:30:00 起床号"));
    } else {
        f.engine.schedule().choose(Monday);
        QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("下一个 09:00:00 起床号"));
    }
}

// While something plays, the line says what and how far it has got, as the
// player tells; 停号 ends it.
void tst_SystemDuty::dutyLine_whatPlaysNowUntilStopped()
{
    Fixture f;
    f.writeField(ScheduleTable::musicTimeIndex(1), QStringLiteral("08:00:01"));
    f.writeField(ScheduleTable::musicPathIndex(1), QStringLiteral("军歌联唱.mp3"));
    f.makeFile(QStringLiteral("军歌联唱.mp3"));
    f.start();
    f.tickAt(QTime(8, 0, 1));
    f.player.heard();
    f.player.say({f.dir.filePath(QStringLiteral("军歌联唱.mp3")), std::chrono::seconds(83), std::chrono::seconds(220)});
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("正在放 音乐一 军歌联唱.mp3 01:23 / 03:40"));
    QVERIFY(!isRed(f.window->dutyLineLabel));
    f.player.say({f.dir.filePath(QStringLiteral("军歌联唱.mp3")), std::chrono::seconds(84), std::chrono::seconds(220)});
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("正在放 音乐一 军歌联唱.mp3 01:24 / 03:40"));
    f.window->stopAction->trigger();
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("今天已无放号　上一个 08:00:01 音乐一 已放"));
    QCOMPARE(nowPlayingText(QStringLiteral("紧急集合号"), QStringLiteral("a.wav"), std::chrono::seconds(3725), {}),
             QStringLiteral("正在放 紧急集合号 a.wav 1:02:05"));
}

// A call that did not sound turns the line red with its time, call and why,
// and keeps it so when later calls sound, until the operator clicks it.
void tst_SystemDuty::dutyLine_failureRedUntilClicked()
{
    Fixture f;
    f.writeField(ScheduleTable::bugleTimeIndex(1, 0), QStringLiteral("08:00:01"));
    f.writeField(ScheduleTable::bugleTimeIndex(2, 0), QStringLiteral("08:00:03"));
    f.makeFile(ScheduleTable::bugleCallFile(2));
    f.start();
    f.tickAt(QTime(8, 0, 1)); // no file: missing
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("08:00:01 出操号 文件缺失"));
    QVERIFY(isRed(f.window->dutyLineLabel));
    f.tickAt(QTime(8, 0, 3));
    f.player.heard();
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("08:00:01 出操号 文件缺失"));
    QVERIFY(isRed(f.window->dutyLineLabel));
    QTest::mouseClick(f.window->dutyLineLabel, Qt::LeftButton);
    QVERIFY(f.engine.unacknowledgedAlerts().isEmpty());
    QVERIFY(!isRed(f.window->dutyLineLabel));
    QVERIFY(f.window->dutyLineLabel->text().endsWith(QStringLiteral("上一个 08:00:03 ") + ScheduleTable::fieldRole(ScheduleTable::bugleTimeIndex(2, 0)).section(u' ', 0, 0) + QStringLiteral(" 已放")));
}

// Started again after a call today: the line tells the last outcome of
// today's log at once.
void tst_SystemDuty::dutyLine_afterARestartTheLastOutcomeOfTodaysLog()
{
    Fixture f;
    f.writeField(ScheduleTable::bugleTimeIndex(1, 0), QStringLiteral("09:00:00"));
    QVERIFY(QDir(f.dir.path()).mkpath(dutylogformat::folderName()));
    QFile today(dutylogformat::filePath(f.dir.path(), Monday8.date()));
    QVERIFY(today.open(QIODevice::WriteOnly));
    DutyEntry entry;
    entry.when = QDateTime(Monday8.date(), QTime(7, 30, 0));
    entry.field = 0;
    entry.role = ScheduleTable::fieldRole(0);
    entry.file = ScheduleTable::bugleCallFile(0);
    entry.outcome = DutyOutcome::Failed;
    today.write(dutylogformat::formatLine(entry));
    today.close();
    f.start();
    QCOMPARE(f.window->dutyLineLabel->text(), QStringLiteral("下一个 09:00:00 出操号　上一个 07:30:00 起床号 播放失败"));
}

QTEST_MAIN(tst_SystemDuty)
#include "tst_systemduty.moc"
