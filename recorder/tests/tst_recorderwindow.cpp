// The recorder windows over a fake component and a virtual clock: what they
// send to the component, in which order, and what the operator can click.
#include "clock.h"
#include "clockticker.h"
#include "clocktext.h"
#include "fakerecorder.h"
#include "fieldfile.h"
#include "mmcontrolbar.h"
#include "record.h"
#include "recorderevent.h"
#include "recorderwindows.h"
#include "diskqueue.h"
#include "dutylog.h"
#include "filepermissions.h"
#include "recorderdutylog.h"
#include "takefile.h"
#include "takename.h"
#include "twips.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvane;

namespace {

// Chooses which window class Fixture::open builds. RecordWindow makes a plain record, and Quenlix
// makes a Form1 held through the same record pointer, so every test reaches both windows through
// one set of members. Most tests run both variants because their commands, button states and texts
// differ.
enum class Variant {
    RecordWindow,
    Quenlix,
};

// The stages reach() drives a window to. Armed means programme 0 is chosen and both times are
// typed. Recording adds a tick at StartTime, and Finished adds one more at EndTime. Released and
// Dropped are an armed window after a click on 存储 or 不存储, with no tick in between. Ready does
// nothing.
enum class Phase {
    Ready,
    Armed,
    Recording,
    Finished,
    Released,
    Dropped,
};

// Default day of the virtual clock. A programme chosen on it gets the weekday digit 2, which is
// why fileFor is called with 2 throughout. StartTime and EndTime lie ten seconds apart and after
// the fixture's opening time of 08:00:00, so nothing fires until a test ticks to them.
const QDate Monday(2026, 12, 14);
const QString StartTime = QStringLiteral("08:00:10");
const QString EndTime = QStringLiteral("08:00:20");

// Expected file names are joined with the native separator, because recordFileName and the folder
// field are compared as native paths.
QString sep()
{
    return QString(QDir::separator());
}

// One window with its fake component, clock and folders.
struct Fixture
{
    // The clock starts at 08:00:00 on Monday unless a test passes another moment. fileNameRule
    // passes one because the weekday digit comes from the moment the programme is chosen. Here
    // pathFile and newsDir are only paths inside the temporary folder; neither is created, so a
    // test that needs the news folder makes it itself.
    explicit Fixture(Variant v, const QDateTime &now = QDateTime(Monday, QTime(8, 0)))
        : variant(v)
        , clock(now)
    {
        QVERIFY(dir.isValid());
        pathFile = dir.filePath(QStringLiteral("path.dat"));
        newsDir = dir.filePath(QStringLiteral("news"));
    }

    // A plain record gets the temporary folder as its start folder and looks for path.dat there,
    // which is why pathFile lies in that folder. Form1 is handed the path.dat file and its default
    // news folder directly. Assigning a new window destroys any earlier one. If the window is not
    // exposed, the test only logs a warning and goes on.
    record &open()
    {
        if (variant == Variant::RecordWindow)
            window = std::make_unique<record>(recorder, clock, dir.path());
        else
            window = std::make_unique<Form1>(recorder, clock, pathFile, newsDir);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return *window;
    }

    // Keeps the clock's current date and replaces only the time, so a tick on another day needs
    // setNow with that date first. tickNow runs the window's clock check at once instead of
    // waiting for its timer, so each call is exactly one check. Example: tickAt("08:00:10") on the
    // default day sets 08:00:10 of that day and checks once.
    void tickAt(const QString &clockText)
    {
        clock.setNow(QDateTime(clock.now().date(), QTime::fromString(clockText, QStringLiteral("hh:mm:ss"))));
        window->clockTicker->tickNow();
    }

    // The field is first emptied by code and then typed into with key events, so the window sees
    // an operator edit and enables 确定. An empty text has nothing to type, so an "x" is set and
    // removed with Backspace. That produces an edit whose result is empty.
    void typePath(const QString &text)
    {
        window->folderField->selectAll();
        window->folderField->del();
        if (text.isEmpty()) {
            // Clearing by key is an edit too.
            window->folderField->setText(QStringLiteral("x"));
            window->folderField->setFocus();
            window->folderField->selectAll();
            QTest::keyClick(window->folderField, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(window->folderField, text);
        }
    }

    // Key clicks cannot type the placeholder 未设定, so a test that wants it leaves the field alone,
    // and the comparison returns without any edit. When the text differs, select-all and Backspace
    // clear the field by key before the new text is typed. The window therefore sees the same
    // edits the operator would make.
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        // Key clicks carry ASCII only; the placeholder is already there.
        if (edit->text() == text)
            return;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // The click lands on the centre of the row's visual rectangle in the viewport, so the choice
    // goes through the list's mouse handling. The row has to be visible for that point to hit it.
    void clickProgramme(int row)
    {
        QListWidget *list = window->programmeList;
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Each phase builds on arming. Times are typed after the programme is chosen, because choosing
    // it is what enables the time fields. Recording and Finished tick from 08:00:00 straight to
    // StartTime, and Finished then ticks on to EndTime. Released and Dropped click their button on
    // an armed window without ticking, so no take was recorded before the click.
    void reach(Phase phase)
    {
        if (phase == Phase::Ready)
            return;
        clickProgramme(0);
        typeInto(window->startTimeField, StartTime);
        typeInto(window->endTimeField, EndTime);
        if (phase == Phase::Recording || phase == Phase::Finished)
            tickAt(StartTime);
        if (phase == Phase::Finished)
            tickAt(EndTime);
        if (phase == Phase::Released)
            QTest::mouseClick(window->saveButton, Qt::LeftButton);
        if (phase == Phase::Dropped)
            QTest::mouseClick(window->discardButton, Qt::LeftButton);
    }

    // Builds the name a window is expected to choose: folder, separator, programme name, weekday
    // digit and ".wav". Example: fileFor("军事报道", 2) gives newsDir, a separator and 军事报道2.wav. It
    // only matches when the window's folder is newsDir.
    QString fileFor(const QString &programme, int weekday) const
    {
        return newsDir + sep() + programme + QString::number(weekday) + QStringLiteral(".wav");
    }

    Variant variant;
    // Holds path.dat, the news folder and anything a test creates there. QTemporaryDir removes all
    // of it when the fixture is destroyed.
    QTemporaryDir dir;
    QString pathFile;
    QString newsDir;
    // Shared with the window. Tests move it with setNow, and the window reads it on each tick.
    VirtualClock clock;
    FakeRecorder recorder; // declared before the window: outlives it
    // Tests that reopen the window, or that check what destruction sends, reset this pointer
    // explicitly.
    std::unique_ptr<record> window;
};

// The calls the recorder logs when a programme is chosen, in the order they must arrive: the
// device settings, FileName, then Command=Open. Only the record window adds RecordMode=1 after
// Open. Example: armCalls(name, false) gives six entries ending with Command=Open.
QStringList armCalls(const QString &fileName, bool recordMode)
{
    QStringList calls = {
        QStringLiteral("Notify=false"),   QStringLiteral("Wait=true"),
        QStringLiteral("Shareable=false"), QStringLiteral("DeviceType=WaveAudio"),
        QStringLiteral("FileName=") + fileName, QStringLiteral("Command=Open"),
    };
    if (recordMode)
        calls << QStringLiteral("RecordMode=1");
    return calls;
}

// Enabled flags in a fixed order: List1, path field (RichTextBox1), Text1, Text2, 确定, 存储,
// 不存储.
QString enabledFlags(const record &w)
{
    QString s;
    // The order here must match the flag strings written in the data rows.
    const QList<const QWidget *> controls {w.programmeList, w.folderField, w.startTimeField, w.endTimeField,
                                           w.confirmFolderButton, w.saveButton, w.discardButton};
    for (const QWidget *c : controls)
        s += c->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// The horizontal extent of the pixels that differ between two pictures of
// the same size; -1 when none do.
int inkWidth(const QImage &a, const QImage &b)
{
    int left = a.width();
    int right = -1;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    return right < 0 ? -1 : right - left + 1;
}

// How wide `text` is in `font` when nothing cuts it: drawn alone on a
// large picture.
int wholeInkWidth(const QFont &font, const QString &text)
{
    QImage blank(QFontMetrics(font).horizontalAdvance(text) * 2 + 40, QFontMetrics(font).height() * 2,
                 QImage::Format_RGB32);
    blank.fill(Qt::white);
    QImage drawn = blank;
    QPainter p(&drawn);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(20, QFontMetrics(font).ascent() + 4, text);
    p.end();
    return inkWidth(blank, drawn);
}

// Whether the widget shows `text` whole: its picture with the text, against
// its picture without, has as wide a stroke of ink as the text drawn alone.
// A text cut at an edge, or scrolled out of a field, is narrower.
bool shownWhole(QWidget *widget, const std::function<void(const QString &)> &setText, const QString &text)
{
    setText(QString());
    const QImage without = widget->grab().toImage();
    setText(text);
    const QImage with = widget->grab().toImage();
    const int shown = inkWidth(without, with);
    const int whole = wholeInkWidth(widget->font(), text);
    if (shown + 1 < whole) {
        qWarning("%s shows %d of the %d pixels of \"%s\"", qPrintable(widget->objectName()), shown, whole,
                 qPrintable(text));
        return false;
    }
    return true;
}

using Kind = RecorderEvent::Kind;

// The length is 44100 * 75 frames. The bar test shows 44100 frames per second, so this is 75
// seconds, which the status tooltips show as 1:15 or 01:15. The file and the detail are among the
// texts the status rows look for in the tooltip.
RecorderEvent reportOf(Kind kind, const QString &detail = QString())
{
    return RecorderEvent {kind, QStringLiteral("/news/新闻联播2.wav"), 44100 * 75, detail};
}

// While it lives, the disk thread checks file permissions as the user
// nobody does (root may write anywhere), so a folder without write
// permission is one the recorder cannot write.
class DiskThreadAsNobody
{
public:
    DiskThreadAsNobody() { post(testsupport::FilePermissionsOfNobody::Nobody, testsupport::FilePermissionsOfNobody::Nobody); }
    ~DiskThreadAsNobody() { end(); }
    void end()
    {
        if (!m_active)
            return;
        m_active = false;
        post(0, 0);
        QVERIFY(diskqueue::waitForIdle(30000));
    }

private:
    static void post(unsigned user, unsigned group)
    {
        // For a non-root user the switch is skipped entirely, and the permission bits alone
        // decide.
        if (::geteuid() != 0)
            return;
        diskqueue::post([user, group] {
            ::setfsgid(group);
            ::setfsuid(user);
        });
    }
    bool m_active = true;
};

// QFile::copy does not overwrite an existing file, so the target is removed first. The source file
// is looked up in the folder named by the CORVANE_TEST_DATA environment variable.
void writePathDat(const QString &path, const QString &dataFile)
{
    QFile::remove(path);
    QVERIFY(QFile::copy(QString::fromLocal8Bit(qgetenv("CORVANE_TEST_DATA")) + QLatin1Char('/') + dataFile, path));
}

} // namespace

// These declarations let QTest data columns and QSignalSpy arguments carry the types as QVariant
// values.
Q_DECLARE_METATYPE(Variant)
Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(QList<corvane::RecorderEvent>)
Q_DECLARE_METATYPE(corvane::MMControlBar::StatusLevel)

class TestRecorderWindow : public QObject
{
    Q_OBJECT
private slots:
    // The record window starts with only the list and the path field enabled and lists eight
    // programmes. Form1 also enables 存储 and 不存储 from the start and lists four.
    void open_startsInReady_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("programmes");
        QTest::newRow("record window: list and path only") << Variant::RecordWindow << "1100000" << 8;
        QTest::newRow("quenlix: save buttons enabled from the start") << Variant::Quenlix << "1100011" << 4;
    }
    // Both variants share the window title and the 未设定 placeholders. Opening a window sends
    // nothing to the recorder.
    void open_startsInReady()
    {
        QFETCH(Variant, variant);
        QFETCH(QString, flags);
        QFETCH(int, programmes);
        Fixture f(variant);
        record &w = f.open();
        QCOMPARE(enabledFlags(w), flags);
        QCOMPARE(w.programmeList->count(), programmes);
        QCOMPARE(w.startTimeField->text(), QStringLiteral("未设定"));
        QCOMPARE(w.endTimeField->text(), QStringLiteral("未设定"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Quenlix"));
        QVERIFY(!w.windowIcon().isNull());
        QVERIFY(f.recorder.calls.isEmpty());
        // The first tick shows the clock at once.
        QCOMPARE(w.clockLabel->text(), QStringLiteral("08:00:00"));
    }

    // Checks the exact names and order, since clickProgramme picks by row. Rows 0 to 2 match in
    // both windows, and 其它新闻 is row 7 in the record window but row 3 in Form1.
    void programmeLists()
    {
        Fixture r(Variant::RecordWindow);
        r.open();
        QStringList eight;
        for (int i = 0; i < r.window->programmeList->count(); ++i)
            eight << r.window->programmeList->item(i)->text();
        QCOMPARE(eight, (QStringList {QStringLiteral("新闻联播"), QStringLiteral("军事报道"),
                                      QStringLiteral("新闻三十分"), QStringLiteral("晚间新闻"),
                                      QStringLiteral("早安中国"), QStringLiteral("国际新闻"),
                                      QStringLiteral("正点播报"), QStringLiteral("其它新闻")}));
        Fixture q(Variant::Quenlix);
        q.open();
        QStringList four;
        for (int i = 0; i < q.window->programmeList->count(); ++i)
            four << q.window->programmeList->item(i)->text();
        QCOMPARE(four, (QStringList {QStringLiteral("新闻联播"), QStringLiteral("军事报道"),
                                     QStringLiteral("新闻三十分"), QStringLiteral("其它新闻")}));
    }

    // Both variants end with the same enabled flags and differ only in whether RecordMode=1
    // follows Command=Open.
    void arm_issuesCommandsInOrder_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<bool>("recordMode");
        QTest::addColumn<QString>("flagsAfter");
        QTest::newRow("record window: RecordMode 1 after Open, buttons enabled")
            << Variant::RecordWindow << true << "0011011";
        QTest::newRow("quenlix: no RecordMode, buttons as they were") << Variant::Quenlix << false << "0011011";
    }
    // The folder is confirmed first, and take() then empties the recorder's log. The comparison
    // therefore holds only the calls made by choosing row 1, 军事报道, on the default day with digit
    // 2.
    void arm_issuesCommandsInOrder()
    {
        QFETCH(Variant, variant);
        QFETCH(bool, recordMode);
        QFETCH(QString, flagsAfter);
        Fixture f(variant);
        record &w = f.open();
        f.typePath(f.newsDir);
        QTest::mouseClick(w.confirmFolderButton, Qt::LeftButton);
        f.recorder.take();
        f.clickProgramme(1);
        const QString name = f.fileFor(QStringLiteral("军事报道"), 2);
        QCOMPARE(w.controller().recordFileName(), name);
        QCOMPARE(f.recorder.take(), armCalls(name, recordMode));
        QCOMPARE(enabledFlags(w), flagsAfter);
    }

    // Last week's file stays when a programme is chosen, and after 不存储:
    // only a saved take replaces it.
    void arm_oldFileOfSameName_staysUntilASave_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::newRow("record window") << Variant::RecordWindow;
        QTest::newRow("quenlix") << Variant::Quenlix;
    }
    // The old file is written before the window opens, so it is already in place when the
    // programme is chosen. After 不存储 its content is compared byte for byte.
    void arm_oldFileOfSameName_staysUntilASave()
    {
        QFETCH(Variant, variant);
        Fixture f(variant);
        QVERIFY(QDir().mkdir(f.newsDir));
        const QString old = f.fileFor(QStringLiteral("新闻联播"), 2);
        {
            QFile file(old);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("last week");
        }
        record &w = f.open();
        f.typePath(f.newsDir);
        f.clickProgramme(0);
        QCOMPARE(w.controller().recordFileName(), old);
        QVERIFY(QFile::exists(old));
        QTest::mouseClick(w.discardButton, Qt::LeftButton);
        QFile file(old);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("last week"));
    }

    // The rows show the weekday digit running from 1 for Sunday to 7 for Saturday. Folder text and
    // file name are joined with one separator whatever the text ends with, so a trailing separator
    // gives two, and an empty folder gives a name starting with the separator. The last row is
    // chosen at 23:55 so that the recording starts after midnight.
    void fileNameRule_data()
    {
        QTest::addColumn<QDateTime>("chosenAt");
        QTest::addColumn<QString>("directory"); // relative to the temporary folder; "" stays empty
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected"); // "<dir>" stands for the temporary folder
        const QString s = sep();
        QTest::newRow("Sunday gives 1") << QDateTime(QDate(2026, 12, 13), QTime(9, 0)) << "rec" << 1
                                        << "<dir>" + s + "rec" + s + QStringLiteral("军事报道1.wav");
        QTest::newRow("Saturday gives 7") << QDateTime(QDate(2026, 12, 19), QTime(9, 0)) << "news" << 7
                                          << "<dir>" + s + "news" + s + QStringLiteral("其它新闻7.wav");
        QTest::newRow("trailing separator is doubled, not merged")
            << QDateTime(QDate(2026, 12, 15), QTime(9, 0)) << "news" + s << 0
            << "<dir>" + s + "news" + s + s + QStringLiteral("新闻联播3.wav");
        QTest::newRow("empty directory starts with the separator")
            << QDateTime(QDate(2026, 12, 15), QTime(9, 0)) << "" << 0 << s + QStringLiteral("新闻联播3.wav");
        QTest::newRow("chosen Tuesday 23:55 keeps Tuesday's digit")
            << QDateTime(QDate(2026, 12, 15), QTime(23, 55)) << "news" << 0
            << "<dir>" + s + "news" + s + QStringLiteral("新闻联播3.wav");
    }
    // The temporary folder's native path is only known here, so it replaces "<dir>" in the
    // expected name and prefixes the typed folder. After arming, the clock moves 600 seconds on
    // and that time is typed as the start. For the 23:55 row this is 00:05 on the next day, yet
    // the name keeps the digit of the day the programme was chosen.
    void fileNameRule()
    {
        QFETCH(QDateTime, chosenAt);
        QFETCH(QString, directory);
        QFETCH(int, row);
        QFETCH(QString, expected);
        Fixture f(Variant::RecordWindow, chosenAt);
        record &w = f.open();
        const QString base = QDir::toNativeSeparators(f.dir.path());
        f.typePath(directory.isEmpty() ? QString() : base + sep() + directory);
        QCOMPARE(w.folderField->text(), directory.isEmpty() ? QString() : base + sep() + directory);
        f.clickProgramme(row);
        expected.replace(QStringLiteral("<dir>"), base);
        QCOMPARE(w.controller().recordFileName(), expected);
        QVERIFY(f.recorder.calls.contains(QStringLiteral("FileName=") + expected));
        // A recording that starts after midnight keeps the name chosen.
        f.recorder.take();
        f.clock.setNow(chosenAt.addSecs(600));
        Fixture::typeInto(w.startTimeField, clockText(f.clock.now().time()));
        w.clockTicker->tickNow();
        QCOMPARE(f.recorder.take(), QStringList {QStringLiteral("Command=Record")});
        QCOMPARE(w.controller().recordFileName(), expected);
    }

    // A time fires only when its text is in hh:mm:ss form, and the rows show that a trailing blank
    // is still accepted. When start equals end, that tick only records, and the end is not acted
    // on in the same tick.
    void clockCheck_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QStringList>("commands");
        const QStringList record {QStringLiteral("Command=Record")};
        const QStringList stopSave {QStringLiteral("Command=stop"), QStringLiteral("Command=save")};
        QTest::newRow("start time records") << "08:00:10" << "08:00:20" << "08:00:10" << record;
        QTest::newRow("end time stops and saves") << "08:00:10" << "08:00:20" << "08:00:20" << stopSave;
        QTest::newRow("start = end only records") << "08:00:10" << "08:00:10" << "08:00:10" << record;
        QTest::newRow("other second does nothing") << "08:00:10" << "08:00:20" << "08:00:11" << QStringList();
        QTest::newRow("no leading zero never fires") << "8:00:10" << "未设定" << "08:00:10" << QStringList();
        QTest::newRow("no seconds never fires") << "08:00" << "未设定" << "08:00:00" << QStringList();
        QTest::newRow("trailing blank fires, as in the main window") << "08:00:10 " << "未设定" << "08:00:10" << record;
        QTest::newRow("placeholder never fires") << QStringLiteral("未设定") << QStringLiteral("未设定")
                                                 << "08:00:10" << QStringList();
    }
    // Every row runs against both variants. The first tick is one second before the tested time,
    // and take() then empties the log, so the comparison sees only what the tested second sends.
    void clockCheck()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, at);
        QFETCH(QStringList, commands);
        for (const Variant v : {Variant::RecordWindow, Variant::Quenlix}) {
            Fixture f(v);
            record &w = f.open();
            f.clickProgramme(0);
            Fixture::typeInto(w.startTimeField, start);
            Fixture::typeInto(w.endTimeField, end);
            // The second before, so that no skipped second is caught up.
            f.tickAt(clockText(QTime::fromString(at, QStringLiteral("hh:mm:ss")).addSecs(-1)));
            f.recorder.take();
            f.tickAt(at);
            QCOMPARE(f.recorder.take(), commands);
            // The same text again is no change of the clock label.
            f.tickAt(at);
            QVERIFY(f.recorder.calls.isEmpty());
        }
    }

    // Each row pairs two times with which fields turn pink and what the bar says before the start.
    // A time without seconds or without a leading zero can never match the clock, so it is marked
    // and the bar shows the format message. Valid times, also with a trailing blank, give the wait
    // message, and an unset start gives no status at all.
    void timeThatNeverFires_isMarkedAndTheBarSaysSo_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("startMarked");
        QTest::addColumn<bool>("endMarked");
        QTest::addColumn<QString>("bar"); // before the start time
        const QString format = QStringLiteral("时间格式应为 hh:mm:ss");
        QTest::newRow("start without seconds") << "18:12" << "08:00:20" << true << false << format;
        QTest::newRow("end without seconds") << "08:00:10" << "18:12" << false << true << format;
        QTest::newRow("both without seconds") << "18:12" << "18:30" << true << true << format;
        QTest::newRow("no leading zero") << "8:00:10" << "08:00:20" << true << false << format;
        QTest::newRow("valid times: waits for the start") << "08:00:10" << "08:00:20" << false << false
                                                          << QStringLiteral("等待 08:00:10 开始");
        QTest::newRow("trailing blank: waits for the start") << "08:00:10 " << "08:00:20" << false << false
                                                             << QStringLiteral("等待 08:00:10 开始");
        QTest::newRow("start unset: nothing to wait for") << QStringLiteral("未设定") << "08:00:20" << false << false
                                                          << QString();
    }
    // A field counts as marked when its Base palette colour equals UnusableTimeBaseRgb. shownText
    // falls back to stateText when there is no status, so both are checked. The bar's list of
    // texts to fit must contain the message, so that the layout checks in texts_areShownWhole
    // cover it. In marked rows, typing correct times over the bad ones must clear the marks and
    // bring up the wait message.
    void timeThatNeverFires_isMarkedAndTheBarSaysSo()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, startMarked);
        QFETCH(bool, endMarked);
        QFETCH(QString, bar);
        const QColor pink = QColor::fromRgba(UnusableTimeBaseRgb);
        const auto marked = [&pink](const QLineEdit *field) { return field->palette().color(QPalette::Base) == pink; };
        for (const Variant v : {Variant::RecordWindow, Variant::Quenlix}) {
            Fixture f(v);
            record &w = f.open();
            f.typePath(f.newsDir);
            f.clickProgramme(0);
            const QRect startPlace = w.startTimeField->geometry();
            const QRect barPlace = w.recorderBar->geometry();
            Fixture::typeInto(w.startTimeField, start);
            Fixture::typeInto(w.endTimeField, end);
            QCOMPARE(marked(w.startTimeField), startMarked);
            QCOMPARE(marked(w.endTimeField), endMarked);
            QCOMPARE(w.recorderBar->statusText(), bar);
            QCOMPARE(w.recorderBar->shownText(), bar.isEmpty() ? w.recorderBar->stateText() : bar);
            QVERIFY(!w.recorderBar->textsToFit().filter(bar.left(3)).isEmpty());
            if (startMarked || endMarked) {
                QCOMPARE(w.recorderBar->statusLevel(), MMControlBar::StatusLevel::Error);
                // Typed again in full, the field is plain and the bar waits.
                Fixture::typeInto(w.startTimeField, StartTime);
                Fixture::typeInto(w.endTimeField, EndTime);
                QVERIFY(!marked(w.startTimeField) && !marked(w.endTimeField));
                QCOMPARE(w.recorderBar->statusText(), QStringLiteral("等待 08:00:10 开始"));
            }
            // Nothing moves or changes size.
            QCOMPARE(w.startTimeField->geometry(), startPlace);
            QCOMPARE(w.recorderBar->geometry(), barPlace);
            // At the start time the recording starts and the wait is over.
            f.tickAt(QStringLiteral("08:00:09"));
            f.tickAt(StartTime);
            if (w.recorderBar->statusText().startsWith(QStringLiteral("等待")))
                QFAIL(qPrintable(w.recorderBar->statusText()));
        }
    }

    void clockCheck_skippedSecondStillFires()
    {
        // A stalled event loop jumps the label from :09 to :12; the start
        // time :10 and end time :11 in between still fire, in order.
        Fixture f(Variant::RecordWindow);
        record &w = f.open();
        f.clickProgramme(0);
        Fixture::typeInto(w.startTimeField, QStringLiteral("08:00:10"));
        Fixture::typeInto(w.endTimeField, QStringLiteral("08:00:11"));
        // The tick at :09 and the following take() leave an empty log, so the single tick at :12
        // must account for all three commands.
        f.tickAt(QStringLiteral("08:00:09"));
        f.recorder.take();
        f.tickAt(QStringLiteral("08:00:12"));
        QCOMPARE(f.recorder.take(), (QStringList {QStringLiteral("Command=Record"), QStringLiteral("Command=stop"),
                                                  QStringLiteral("Command=save")}));
    }

    // The clock steps forward further than the catch-up reaches (a resume
    // from suspend, a corrected clock): a take ends at the first tick past
    // its end time, and a start time jumped over is skipped and said so,
    // not started late. A step back changes nothing.
    void clockJump_data()
    {
        QTest::addColumn<bool>("recording"); // before the jump; else armed
        QTest::addColumn<QString>("end");
        QTest::addColumn<QDateTime>("jumpTo");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("skipped");
        const QStringList stopSave {QStringLiteral("Command=stop"), QStringLiteral("Command=save")};
        const QStringList record {QStringLiteral("Command=Record")};
        // at9 lies an hour after StartTime. The next-day rows land exactly on a time's second, and
        // there the time fires just as it does on an ordinary tick.
        const QDateTime at9(Monday, QTime(9, 0));
        QTest::newRow("over the end time: stopped and saved at the jump")
            << true << "08:00:20" << at9 << stopSave << false;
        QTest::newRow("to the next day, past the end time") << true << "08:00:20"
                                                            << QDateTime(Monday.addDays(1), QTime(7, 0)) << stopSave << false;
        QTest::newRow("a day and more, onto the end time's second") << true << "08:00:20"
                                                                      << QDateTime(Monday.addDays(1), QTime(8, 0, 20))
                                                                      << stopSave << false;
        QTest::newRow("not as far as the end time: records on") << true << "10:00:00" << at9 << QStringList() << false;
        QTest::newRow("back over the end time: records on") << true << "08:00:12"
                                                             << QDateTime(Monday, QTime(7, 0)) << QStringList() << false;
        QTest::newRow("over the start time: skipped, not started") << false << "10:00:00" << at9 << QStringList()
                                                                   << true;
        QTest::newRow("over start and end: skipped") << false << "08:00:20" << at9 << QStringList() << true;
        QTest::newRow("onto the start time, the next day: started")
            << false << "10:00:00" << QDateTime(Monday.addDays(1), QTime(8, 0, 10)) << record << false;
        QTest::newRow("back over the start time: nothing") << false << "10:00:00" << QDateTime(Monday, QTime(7, 0))
                                                           << QStringList() << false;
    }
    // Before the jump, the recording case ticks 08:00:09, StartTime and 08:00:11 so that a take is
    // under way. The armed case ticks only 08:00:05, and that is the time the skipped message's
    // tooltip must name. The spy is created after take(), so both the command log and the event
    // count cover only the jump.
    void clockJump()
    {
        QFETCH(bool, recording);
        QFETCH(QString, end);
        QFETCH(QDateTime, jumpTo);
        QFETCH(QStringList, commands);
        QFETCH(bool, skipped);
        for (const Variant v : {Variant::RecordWindow, Variant::Quenlix}) {
            Fixture f(v);
            record &w = f.open();
            f.typePath(f.newsDir);
            f.clickProgramme(0);
            Fixture::typeInto(w.startTimeField, StartTime);
            Fixture::typeInto(w.endTimeField, end);
            if (recording) {
                f.tickAt(QStringLiteral("08:00:09"));
                f.tickAt(StartTime);
                f.tickAt(QStringLiteral("08:00:11"));
            } else {
                f.tickAt(QStringLiteral("08:00:05"));
            }
            f.recorder.take();
            QSignalSpy reported(&w.controller(), &RecorderController::recorderEvent);
            f.clock.setNow(jumpTo);
            w.clockTicker->tickNow();
            QCOMPARE(f.recorder.take(), commands);
            QCOMPARE(reported.size(), skipped ? 1 : 0);
            if (skipped) {
                const auto event = reported.at(0).at(0).value<RecorderEvent>();
                QCOMPARE(event.kind, Kind::StartSkipped);
                QCOMPARE(event.file, w.controller().recordFileName());
                QCOMPARE(w.recorderBar->statusText(), QStringLiteral("错过开始"));
                QVERIFY2(w.recorderBar->toolTip().contains(QStringLiteral("08:00:05")),
                         qPrintable(w.recorderBar->toolTip()));
            }
            // The next second is an ordinary tick again.
            f.clock.setNow(jumpTo.addSecs(1));
            w.clockTicker->tickNow();
            QCOMPARE(f.recorder.take(), QStringList());
        }
    }

    void clockCheck_runsInEveryPhase_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::newRow("ready") << Phase::Ready;
        QTest::newRow("released") << Phase::Released;
        QTest::newRow("dropped") << Phase::Dropped;
        QTest::newRow("finished, the next day") << Phase::Finished;
    }
    // In Ready the time fields are disabled, so the times are handed to the controller directly.
    // After a tick at 08:00:00, setNow adds a day without ticking, so the next tick lands on
    // StartTime of the following day and fires there. EndTime follows ten seconds later within the
    // catch-up, so every phase must yield a full record, stop and save.
    void clockCheck_runsInEveryPhase()
    {
        QFETCH(Phase, phase);
        Fixture f(Variant::RecordWindow);
        record &w = f.open();
        f.reach(phase);
        if (phase == Phase::Ready) {
            // Time fields are disabled, but the check runs on their texts.
            w.controller().startTimeEdited(StartTime);
            w.controller().endTimeEdited(EndTime);
        }
        f.tickAt(QStringLiteral("08:00:00"));
        f.clock.setNow(f.clock.now().addDays(1));
        f.recorder.take();
        f.tickAt(StartTime);
        f.tickAt(EndTime);
        QCOMPARE(f.recorder.take(), (QStringList {QStringLiteral("Command=Record"), QStringLiteral("Command=stop"),
                                                  QStringLiteral("Command=save")}));
    }

    // In the record window, 存储 sends save and close from every phase but Ready, where it is
    // disabled. Its 不存储 sends stop except in Ready and Dropped, where it is disabled. In Form1, 存储
    // sends only save, 不存储 sends nothing, and neither button changes the flags.
    void buttons_inEachPhase_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("flagsAfter");
        const QStringList saveClose {QStringLiteral("Command=save"), QStringLiteral("Command=close")};
        const QStringList stop {QStringLiteral("Command=stop")};
        const QStringList save {QStringLiteral("Command=save")};
        const QStringList none;
        const Variant r = Variant::RecordWindow;
        const Variant q = Variant::Quenlix;
        // Flags: List1, path, Text1, Text2, 确定, 存储, 不存储.
        QTest::newRow("record: 存储 in Ready is disabled") << r << Phase::Ready << "存储" << none << "1100000";
        QTest::newRow("record: 存储 in Armed saves nothing recorded and closes")
            << r << Phase::Armed << "存储" << saveClose << "1111011";
        QTest::newRow("record: 存储 in Recording") << r << Phase::Recording << "存储" << saveClose << "1111011";
        QTest::newRow("record: 存储 in Finished") << r << Phase::Finished << "存储" << saveClose << "1111011";
        QTest::newRow("record: 存储 in Released goes to a closed device")
            << r << Phase::Released << "存储" << saveClose << "1111011";
        QTest::newRow("record: 存储 in Dropped writes the sound after all")
            << r << Phase::Dropped << "存储" << saveClose << "1111010";
        QTest::newRow("record: 不存储 in Ready is disabled") << r << Phase::Ready << "不存储" << none << "1100000";
        QTest::newRow("record: 不存储 in Armed") << r << Phase::Armed << "不存储" << stop << "1111010";
        QTest::newRow("record: 不存储 in Recording") << r << Phase::Recording << "不存储" << stop << "1111010";
        QTest::newRow("record: 不存储 in Finished") << r << Phase::Finished << "不存储" << stop << "1111010";
        QTest::newRow("record: 不存储 in Released stops a closed device")
            << r << Phase::Released << "不存储" << stop << "1111010";
        QTest::newRow("record: 不存储 in Dropped is disabled") << r << Phase::Dropped << "不存储" << none << "1111010";
        QTest::newRow("quenlix: 存储 in Ready") << q << Phase::Ready << "存储" << save << "1100011";
        QTest::newRow("quenlix: 存储 in Armed") << q << Phase::Armed << "存储" << save << "1111011";
        QTest::newRow("quenlix: 存储 in Recording, no close") << q << Phase::Recording << "存储" << save << "1111011";
        QTest::newRow("quenlix: 存储 in Finished") << q << Phase::Finished << "存储" << save << "1111011";
        QTest::newRow("quenlix: 不存储 in Ready") << q << Phase::Ready << "不存储" << none << "1100011";
        QTest::newRow("quenlix: 不存储 in Armed sends nothing") << q << Phase::Armed << "不存储" << none << "1111011";
        QTest::newRow("quenlix: 不存储 in Recording does not stop")
            << q << Phase::Recording << "不存储" << none << "1111011";
        QTest::newRow("quenlix: 不存储 in Finished") << q << Phase::Finished << "不存储" << none << "1111011";
    }
    // take() after reach() empties the log, so only the click's commands are compared. The button
    // is picked by its caption text from the data row.
    void buttons_inEachPhase()
    {
        QFETCH(Variant, variant);
        QFETCH(Phase, phase);
        QFETCH(QString, button);
        QFETCH(QStringList, commands);
        QFETCH(QString, flagsAfter);
        Fixture f(variant);
        record &w = f.open();
        f.reach(phase);
        f.recorder.take();
        QTest::mouseClick(button == QStringLiteral("存储") ? w.saveButton : w.discardButton, Qt::LeftButton);
        QCOMPARE(f.recorder.take(), commands);
        QCOMPARE(enabledFlags(w), flagsAfter);
    }

    // In Form1, 不存储 during a recording sends nothing, so the end time still finds the take running
    // and sends stop and save.
    void quenlix_dontSaveDuringRecording_endTimeStillStopsAndSaves()
    {
        Fixture f(Variant::Quenlix);
        record &w = f.open();
        f.reach(Phase::Recording);
        QTest::mouseClick(w.discardButton, Qt::LeftButton);
        f.recorder.take();
        f.tickAt(EndTime);
        QCOMPARE(f.recorder.take(), (QStringList {QStringLiteral("Command=stop"), QStringLiteral("Command=save")}));
    }

    void rearm_afterReleaseOrDrop_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<Phase>("phase");
        QTest::newRow("record window after 存储") << Variant::RecordWindow << Phase::Released;
        QTest::newRow("record window after 不存储") << Variant::RecordWindow << Phase::Dropped;
        QTest::newRow("quenlix after 存储, device still open") << Variant::Quenlix << Phase::Released;
        QTest::newRow("quenlix after 不存储") << Variant::Quenlix << Phase::Dropped;
    }
    // After 存储 or 不存储, choosing row 2 arms again with the full open sequence, giving 新闻三十分2.wav on
    // the default day. Form1 also reopens although its device stayed open after 存储. Arming
    // disables the list again and enables both save buttons.
    void rearm_afterReleaseOrDrop()
    {
        QFETCH(Variant, variant);
        QFETCH(Phase, phase);
        Fixture f(variant);
        record &w = f.open();
        f.reach(phase);
        f.recorder.take();
        f.clickProgramme(2);
        const QString name = w.controller().recordFileName();
        QVERIFY(name.endsWith(QStringLiteral("新闻三十分2.wav")));
        QCOMPARE(f.recorder.take(), armCalls(name, variant == Variant::RecordWindow));
        QVERIFY(!w.programmeList->isEnabled());
        QVERIFY(w.saveButton->isEnabled());
        QVERIFY(w.discardButton->isEnabled());
    }

    // Form1 puts its prefix and the file name on 存储 itself, and only the prefix before any choice.
    // The record window puts the bare name on 不存储 and nothing on 存储. "<name>" is replaced with
    // recordFileName in the test.
    void tooltips_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("command2Tip");
        QTest::addColumn<QString>("command3Tip"); // "<name>" is the record file name
        QTest::newRow("record window, nothing chosen: empty") << Variant::RecordWindow << false << "" << "";
        QTest::newRow("record window: name on 不存储, none on 存储")
            << Variant::RecordWindow << true << "" << "<name>";
        QTest::newRow("quenlix, nothing chosen: prefix alone")
            << Variant::Quenlix << false << QStringLiteral("存储为") << "";
        QTest::newRow("quenlix: prefixed name on 存储 itself")
            << Variant::Quenlix << true << QStringLiteral("存储为<name>") << "";
    }
    // The mouse is moved onto 存储 and then a few pixels within it before the tooltips are read. The
    // fetched texts are copied before replace, because replace changes the string it is called on.
    void tooltips()
    {
        QFETCH(Variant, variant);
        QFETCH(bool, chosen);
        QFETCH(QString, command2Tip);
        QFETCH(QString, command3Tip);
        Fixture f(variant);
        record &w = f.open();
        if (chosen)
            f.clickProgramme(0);
        QTest::mouseMove(w.saveButton);
        QTest::mouseMove(w.saveButton, w.saveButton->rect().center() + QPoint(2, 1));
        const QString name = w.controller().recordFileName();
        QCOMPARE(w.saveButton->toolTip(), QString(command2Tip).replace(QStringLiteral("<name>"), name));
        QCOMPARE(w.discardButton->toolTip(), QString(command3Tip).replace(QStringLiteral("<name>"), name));
        if (chosen)
            QVERIFY(!name.isEmpty());
    }

    // Only Form1 gives its time fields tooltips; the record window's are empty.
    void timeFieldTooltips()
    {
        Fixture r(Variant::RecordWindow);
        r.open();
        QCOMPARE(r.window->startTimeField->toolTip(), QString());
        QCOMPARE(r.window->endTimeField->toolTip(), QString());
        Fixture q(Variant::Quenlix);
        q.open();
        QCOMPARE(q.window->startTimeField->toolTip(), QStringLiteral("录音起始时间"));
        QCOMPARE(q.window->endTimeField->toolTip(), QStringLiteral("录音结束时间"));
    }

    // A single key click in the path field enables 确定 in both variants.
    void pathField_typingEnablesConfirm()
    {
        for (const Variant v : {Variant::RecordWindow, Variant::Quenlix}) {
            Fixture f(v);
            record &w = f.open();
            QVERIFY(!w.confirmFolderButton->isEnabled());
            QTest::keyClicks(w.folderField, QStringLiteral("x"));
            QVERIFY(w.confirmFolderButton->isEnabled());
        }
    }

    // The record window's 确定 makes only the last folder level. An existing folder counts as
    // created, and a missing parent leaves nothing made.
    void confirm_recordWindow_createsOneLevelAndSavesPathDat_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("created");
        QTest::newRow("new folder is created") << "news" << true;
        QTest::newRow("existing folder is no error") << "." << true;
        QTest::newRow("missing parent creates nothing") << "missing/news" << false;
    }
    // The path is cleaned so that "." becomes the temporary folder itself. Whether or not the
    // folder could be made, path.dat gets the typed text, and the reopened window shows it with 确定
    // disabled. The window is closed before reset, so its close handling runs before destruction.
    void confirm_recordWindow_createsOneLevelAndSavesPathDat()
    {
        QFETCH(QString, folder);
        QFETCH(bool, created);
        Fixture f(Variant::RecordWindow);
        record &w = f.open();
        const QString path = QDir::cleanPath(f.dir.filePath(folder));
        f.typePath(path);
        QTest::mouseClick(w.confirmFolderButton, Qt::LeftButton);
        QCOMPARE(QFileInfo(path).isDir(), created);
        QVERIFY(!w.confirmFolderButton->isEnabled());
        // path.dat holds the text either way, and the next opening shows it.
        QCOMPARE(FieldFile::load(f.pathFile), std::optional<QString>(path));
        w.close();
        f.window.reset();
        f.open();
        QCOMPARE(f.window->folderField->text(), path);
        QVERIFY(!f.window->confirmFolderButton->isEnabled());
    }

    // The field shows the stored text as it is, although it names no folder on this machine.
    // Opening the window does not create that folder.
    void open_recordWindow_readsPathDatFromStartDir()
    {
        Fixture f(Variant::RecordWindow);
        writePathDat(f.pathFile, QStringLiteral("path_rec_chinese.dat"));
        record &w = f.open();
        QCOMPARE(w.folderField->text(), QStringLiteral("D:\\录音\\新闻"));
        QVERIFY(!w.confirmFolderButton->isEnabled());
        QVERIFY(!QFileInfo::exists(QStringLiteral("D:\\录音\\新闻")));
    }

    // A path that is typed but not confirmed with 确定 is gone after reopening, and the field is
    // empty.
    void closing_discardsTypedPath()
    {
        Fixture f(Variant::RecordWindow);
        f.open();
        f.typePath(QStringLiteral("typed but not confirmed"));
        f.window->close();
        f.window.reset();
        f.open();
        QCOMPARE(f.window->folderField->text(), QString());
    }

    // Form1 creates its default news folder on opening even when path.dat names another folder,
    // and the field shows path.dat's text. path.dat's bytes are read before opening and compared
    // after confirming a folder, arming, saving and closing, so none of these steps may write it.
    void quenlix_startCreatesDefaultFolderThenReadsPathDat()
    {
        Fixture f(Variant::Quenlix);
        writePathDat(f.pathFile, QStringLiteral("path_rec_chinese.dat"));
        const QByteArray before = [&] {
            QFile file(f.pathFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        record &w = f.open();
        QVERIFY(QFileInfo(f.newsDir).isDir());
        QCOMPARE(w.folderField->text(), QStringLiteral("D:\\录音\\新闻"));
        QVERIFY(!w.confirmFolderButton->isEnabled());
        // "确定" creates the folder typed but never writes path.dat.
        const QString typed = f.dir.filePath(QStringLiteral("typed"));
        f.typePath(typed);
        QTest::mouseClick(w.confirmFolderButton, Qt::LeftButton);
        QVERIFY(QFileInfo(typed).isDir());
        QVERIFY(!w.confirmFolderButton->isEnabled());
        f.clickProgramme(0);
        QTest::mouseClick(w.saveButton, Qt::LeftButton);
        w.close();
        QFile file(f.pathFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // Without path.dat, Form1 shows its default folder. A confirmed folder then takes effect for
    // the file name without being stored. The expected name is fileFor with newsDir replaced by
    // the other folder.
    void quenlix_withoutPathDat_showsDefaultFolderAndWritesNoPathDat()
    {
        Fixture f(Variant::Quenlix);
        record &w = f.open();
        QCOMPARE(w.folderField->text(), f.newsDir);
        QVERIFY(QFileInfo(f.newsDir).isDir());
        f.typePath(f.dir.filePath(QStringLiteral("other")));
        QTest::mouseClick(w.confirmFolderButton, Qt::LeftButton);
        f.clickProgramme(0);
        QCOMPARE(w.controller().recordFileName(), f.fileFor(QStringLiteral("新闻联播"), 2).replace(
                                                      f.newsDir, f.dir.filePath(QStringLiteral("other"))));
        w.close();
        QVERIFY(!QFileInfo::exists(f.pathFile));
    }

    // Closing finishes whatever stage the window is in. A running take is stopped and saved before
    // release, an open device is closed, and Ready or an already released record window sends
    // nothing. Form1 still has its device open after 存储, so closing it sends close.
    void closing_finishesWhatIsUnderWay_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QStringList>("commands");
        const QStringList stopSaveClose {QStringLiteral("Command=stop"), QStringLiteral("Command=save"),
                                         QStringLiteral("Command=close")};
        const QStringList close {QStringLiteral("Command=close")};
        QTest::newRow("ready: nothing") << Variant::RecordWindow << Phase::Ready << QStringList();
        QTest::newRow("armed: release") << Variant::RecordWindow << Phase::Armed << close;
        QTest::newRow("recording: stop, save, release") << Variant::RecordWindow << Phase::Recording << stopSaveClose;
        QTest::newRow("finished: release") << Variant::RecordWindow << Phase::Finished << close;
        QTest::newRow("released: nothing") << Variant::RecordWindow << Phase::Released << QStringList();
        QTest::newRow("dropped: release without saving") << Variant::RecordWindow << Phase::Dropped << close;
        QTest::newRow("quenlix recording: stop, save, release")
            << Variant::Quenlix << Phase::Recording << stopSaveClose;
        QTest::newRow("quenlix after 存储: release") << Variant::Quenlix << Phase::Released << close;
    }
    // After close the ticker must be stopped, so no later tick can fire a time. Destroying the
    // closed window must then add no further calls.
    void closing_finishesWhatIsUnderWay()
    {
        QFETCH(Variant, variant);
        QFETCH(Phase, phase);
        QFETCH(QStringList, commands);
        Fixture f(variant);
        record &w = f.open();
        f.reach(phase);
        f.recorder.take();
        w.close();
        QVERIFY(!w.clockTicker->isActive());
        QCOMPARE(f.recorder.take(), commands);
        f.window.reset();
        QVERIFY(f.recorder.calls.isEmpty());
    }

    // Sizes are in twips, 1/1440 of an inch. The client size, the bar's rectangle, whether there
    // is a path caption and whether the clock label is opaque differ between the two windows.
    void geometry_inTwips_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("mmControl");
        QTest::addColumn<bool>("hasPathCaption");
        QTest::addColumn<bool>("clockOpaque");
        QTest::newRow("record window") << Variant::RecordWindow << QSize(5055, 2190) << QRect(1440, 600, 3540, 495)
                                       << true << false;
        QTest::newRow("quenlix") << Variant::Quenlix << QSize(4335, 2100) << QRect(1440, 600, 2760, 495) << false
                                 << true;
    }
    // Expected values are converted with twipsToPixels at the screen's logical DPI, so the
    // comparison follows the screen the window is on. A fixed size shows as equal minimum and
    // maximum sizes, and a resize with extra pixels must leave the size unchanged.
    void geometry_inTwips()
    {
        QFETCH(Variant, variant);
        QFETCH(QSize, client);
        QFETCH(QRect, mmControl);
        QFETCH(bool, hasPathCaption);
        QFETCH(bool, clockOpaque);
        Fixture f(variant);
        record &w = f.open();
        const qreal dpi = w.screen()->logicalDotsPerInch();
        const auto px = [dpi](int t) { return twipsToPixels(t, dpi); };
        QCOMPARE(w.size(), QSize(px(client.width()), px(client.height())));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.recorderBar->geometry(),
                 QRect(px(mmControl.x()), px(mmControl.y()), px(mmControl.width()), px(mmControl.height())));
        QCOMPARE(w.programmeList->geometry(), QRect(px(120), px(120), px(1215), px(960)));
        QCOMPARE(w.folderLabel != nullptr, hasPathCaption);
        if (w.folderLabel)
            QCOMPARE(w.folderLabel->text(), QStringLiteral("请输入新的路径"));
        QCOMPARE(w.clockLabel->autoFillBackground(), clockOpaque);
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.confirmFolderButton->text(), QStringLiteral("确定"));
        QCOMPARE(w.saveButton->text(), QStringLiteral("存储"));
        QCOMPARE(w.discardButton->text(), QStringLiteral("不存储"));
        // The operator cannot change the size.
        w.resize(w.width() + 50, w.height() + 30);
        QCOMPARE(w.size(), QSize(px(client.width()), px(client.height())));
    }

    // The window system places the window after it is shown, so QTRY polls until the frame's
    // centre is within one pixel of the available area's centre on each axis.
    void recordWindow_isCentred()
    {
        Fixture f(Variant::RecordWindow);
        record &w = f.open();
        const QPoint centre = w.screen()->availableGeometry().center();
        QTRY_VERIFY(qAbs(w.frameGeometry().center().x() - centre.x()) <= 1);
        QTRY_VERIFY(qAbs(w.frameGeometry().center().y() - centre.y()) <= 1);
    }

    // showRecorderWindow keeps a single window. A hidden instance is shown again and returned, as
    // the list disabled by the test proves. Closing deletes the window, which the QPointer turning
    // null shows. The next call builds a new window with the list enabled and the device not open.
    // The window is not modal.
    void showRecorderWindow_oneInstance_freshAfterClose()
    {
        QTemporaryDir dir;
        QPointer<record> first = showRecorderWindow(dir.path());
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QVERIFY(!first->isModal());
        first->programmeList->setEnabled(false); // marks this instance
        first->hide();
        QPointer<record> again = showRecorderWindow(dir.path());
        QCOMPARE(again.data(), first.data());
        QVERIFY(again->isVisible());
        first->close();
        QTRY_VERIFY(first.isNull());
        QPointer<record> fresh = showRecorderWindow(dir.path());
        QVERIFY(fresh);
        QVERIFY(fresh->programmeList->isEnabled());
        QCOMPARE(fresh->recorderBar->deviceState(), MMControlBar::DeviceState::NotOpen);
        fresh->close();
        QTRY_VERIFY(fresh.isNull());
    }

    // Each row gives events fed in order, the expected status, its level and texts the tooltip
    // must contain. Later events can outrank or clear earlier ones. DiskFull outranks InputLost
    // and stays after Saved. WriteResumed, InputBack, TakeOpened, a later Saved and
    // RecordingStarted each clear what came before. The 75 seconds of reportOf appear as 1:15 or
    // 01:15.
    void status_showsOnTheBarWithoutAMessageBox_data()
    {
        QTest::addColumn<QList<RecorderEvent>>("events");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<MMControlBar::StatusLevel>("level");
        QTest::addColumn<QStringList>("details"); // each is in the tooltip
        using L = MMControlBar::StatusLevel;
        QTest::newRow("all well") << QList<RecorderEvent> {reportOf(Kind::TakeOpened), reportOf(Kind::RecordingStarted)}
                                  << QString() << L::Info << QStringList();
        QTest::newRow("missing folder") << QList<RecorderEvent> {reportOf(Kind::FolderMissing)}
                                        << QStringLiteral("文件夹不存在") << L::Error << QStringList {"/news"};
        QTest::newRow("folder that may not be written")
            << QList<RecorderEvent> {reportOf(Kind::FolderNotWritable, QStringLiteral("Read-only file system"))}
            << QStringLiteral("文件夹不可写") << L::Error << QStringList {"/news", "Read-only file system"};
        QTest::newRow("no input: recording goes on with a gap")
            << QList<RecorderEvent> {reportOf(Kind::InputLost, QStringLiteral("无法连接声音服务器"))}
            << QStringLiteral("无录音输入") << L::Warning << QStringList {"无法连接声音服务器"};
        QTest::newRow("input back") << QList<RecorderEvent> {reportOf(Kind::InputLost), reportOf(Kind::InputBack)}
                                    << QString() << L::Info << QStringList();
        QTest::newRow("full disk outranks no input")
            << QList<RecorderEvent> {reportOf(Kind::InputLost, QStringLiteral("无法连接声音服务器")),
                                     reportOf(Kind::DiskFull)}
            << QStringLiteral("磁盘已满") << L::Error << QStringList {"1:15", "无法连接声音服务器"};
        QTest::newRow("full disk stays after the save")
            << QList<RecorderEvent> {reportOf(Kind::DiskFull), reportOf(Kind::Saved)} << QStringLiteral("磁盘已满")
            << L::Error << QStringList {"磁盘已满", "已存储"};
        QTest::newRow("writing works again") << QList<RecorderEvent> {reportOf(Kind::DiskFull), reportOf(Kind::WriteResumed)}
                                             << QString() << L::Info << QStringList();
        QTest::newRow("saved") << QList<RecorderEvent> {reportOf(Kind::RecordingStarted), reportOf(Kind::Saved)}
                               << QStringLiteral("已存储") << L::Info << QStringList {"新闻联播2.wav", "01:15"};
        QTest::newRow("failed save: the take is kept")
            << QList<RecorderEvent> {reportOf(Kind::SaveFailed, QStringLiteral("Is a directory"))}
            << QStringLiteral("存储失败") << L::Error << QStringList {"Is a directory", "保留"};
        QTest::newRow("a later save that works") << QList<RecorderEvent> {reportOf(Kind::SaveFailed), reportOf(Kind::Saved)}
                                                 << QStringLiteral("已存储") << L::Info << QStringList();
        QTest::newRow("nothing recorded: the old file stays")
            << QList<RecorderEvent> {reportOf(Kind::NothingToSave)} << QStringLiteral("无录音可存") << L::Warning
            << QStringList {"保持原样"};
        QTest::newRow("a take for the folder after all") << QList<RecorderEvent> {reportOf(Kind::FolderMissing),
                                                                                  reportOf(Kind::TakeOpened)}
                                                         << QString() << L::Info << QStringList();
        QTest::newRow("saved beside a recording of the same day")
            << QList<RecorderEvent> {reportOf(Kind::RecordingStarted),
                                     RecorderEvent {Kind::SavedBeside, QStringLiteral("/news/新闻联播2(2).wav"), 44100 * 75,
                                                    QStringLiteral("/news/新闻联播2.wav")}}
            << QStringLiteral("已另存") << L::Warning << QStringList {"新闻联播2.wav", "新闻联播2(2).wav", "01:15", "保留"};
        QTest::newRow("saved file replaced by another program")
            << QList<RecorderEvent> {RecorderEvent {Kind::FileReplaced, QStringLiteral("/news/新闻联播2(2).wav"), 44100 * 75,
                                                    QStringLiteral("/news/新闻联播2.wav")}}
            << QStringLiteral("文件被替换") << L::Warning << QStringList {"新闻联播2.wav", "新闻联播2(2).wav", "另存"};
        QTest::newRow("start time jumped over") << QList<RecorderEvent> {reportOf(Kind::StartSkipped,
                                                                                  QStringLiteral("07:59:50 → 09:00:00"))}
                                                << QStringLiteral("错过开始") << L::Error
                                                << QStringList {"07:59:50 → 09:00:00", "没有录音"};
        QTest::newRow("a take left behind that cannot be recovered")
            << QList<RecorderEvent> {RecorderEvent {Kind::RecoveryFailed, QStringLiteral("/news/.新闻联播2.wav~x.take.wav"), 0,
                                                    QStringLiteral("Read-only file system")}}
            << QStringLiteral("恢复失败") << L::Error
            << QStringList {".新闻联播2.wav~x.take.wav", "Read-only file system", "再试"};
        QTest::newRow("a new recording clears the last outcome")
            << QList<RecorderEvent> {reportOf(Kind::Saved), reportOf(Kind::RecordingStarted)} << QString() << L::Info
            << QStringList();
    }
    // Events go in through componentEvent, as they would come from the component, and each must
    // come out of recorderEvent once, in order. No modal widget may be active, so a problem is
    // shown on the bar alone. Afterwards, 不存储 and choosing row 1 must clear the status.
    void status_showsOnTheBarWithoutAMessageBox()
    {
        QFETCH(QList<RecorderEvent>, events);
        QFETCH(QString, shown);
        QFETCH(MMControlBar::StatusLevel, level);
        QFETCH(QStringList, details);
        for (const Variant v : {Variant::RecordWindow, Variant::Quenlix}) {
            Fixture f(v);
            record &w = f.open();
            f.typePath(f.newsDir);
            f.clickProgramme(0);
            QCOMPARE(w.recorderBar->statusText(), QString());
            QSignalSpy reported(&w.controller(), &RecorderController::recorderEvent);
            for (const RecorderEvent &e : events)
                w.controller().componentEvent(e);
            QCOMPARE(w.recorderBar->statusText(), shown);
            QCOMPARE(w.recorderBar->shownText(), shown.isEmpty() ? w.recorderBar->stateText() : shown);
            QCOMPARE(w.recorderBar->statusLevel(), level);
            for (const QString &d : details)
                QVERIFY2(w.recorderBar->toolTip().contains(d), qPrintable(w.recorderBar->toolTip()));
            // Every event leaves the controller once, in order.
            QCOMPARE(reported.size(), events.size());
            for (int i = 0; i < events.size(); ++i)
                QCOMPARE(reported.at(i).at(0).value<RecorderEvent>().kind, events.at(i).kind);
            QCOMPARE(QApplication::activeModalWidget(), nullptr);
            // Choosing a programme again starts afresh.
            QTest::mouseClick(w.discardButton, Qt::LeftButton);
            f.clickProgramme(1);
            QCOMPARE(w.recorderBar->statusText(), QString());
        }
    }

    void emptyPathField_armsAndSaysSoOnTheBar_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::newRow("record window") << Variant::RecordWindow;
        QTest::newRow("quenlix") << Variant::Quenlix;
    }
    // An empty folder text still arms. The name starts with the separator, as in fileNameRule's
    // empty row, and the commands are the usual ones. The controller reports Armed and then
    // NoFolder, which shows as an Error. A later FolderNotWritable from the component does not
    // replace that status.
    void emptyPathField_armsAndSaysSoOnTheBar()
    {
        QFETCH(Variant, variant);
        Fixture f(variant);
        record &w = f.open();
        f.typePath(QString());
        QSignalSpy reported(&w.controller(), &RecorderController::recorderEvent);
        f.recorder.take();
        f.clickProgramme(0);
        // The commands are as always; the name is in the root folder.
        const QString name = w.controller().recordFileName();
        QVERIFY(name.startsWith(QDir::separator()));
        QCOMPARE(f.recorder.take(), armCalls(name, variant == Variant::RecordWindow));
        QCOMPARE(w.recorderBar->statusText(), QStringLiteral("未设文件夹"));
        QCOMPARE(w.recorderBar->statusLevel(), MMControlBar::StatusLevel::Error);
        QCOMPARE(reported.size(), 2);
        QCOMPARE(reported.at(0).at(0).value<RecorderEvent>().kind, Kind::Armed);
        QCOMPARE(reported.at(1).at(0).value<RecorderEvent>().kind, Kind::NoFolder);
        // The component's own report of the root folder does not hide it.
        w.controller().componentEvent(reportOf(Kind::FolderNotWritable));
        QCOMPARE(w.recorderBar->statusText(), QStringLiteral("未设文件夹"));
    }

    void texts_areShownWhole_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::newRow("record window") << Variant::RecordWindow;
        QTest::newRow("quenlix") << Variant::Quenlix;
    }
    // Choosing a programme enables the time fields so they are drawn as when typed in. Focus goes
    // to the window, so neither field has it while grabbed. Each text is set on its widget and
    // measured with shownWhole. On the bar, each text to fit is shown as an Error status. The bar
    // must also fit "10:00:00" in its elapsed area, keep the text area left of it, and keep both
    // inside its rectangle.
    void texts_areShownWhole()
    {
        QFETCH(Variant, variant);
        Fixture f(variant);
        record &w = f.open();
        f.clickProgramme(0); // the time fields are enabled, as when they are typed in
        w.setFocus();
        const QStringList times {QStringLiteral("13:36:07"), QStringLiteral("00:00:00"), QStringLiteral("23:59:59"),
                                 QStringLiteral("18:48:48")};
        for (QLineEdit *field : {w.startTimeField, w.endTimeField}) {
            for (const QString &t : times + QStringList {QStringLiteral("未设定")})
                QVERIFY(shownWhole(field, [field](const QString &s) { field->setText(s); }, t));
        }
        for (const QString &t : times)
            QVERIFY(shownWhole(w.clockLabel, [&w](const QString &s) { w.clockLabel->setText(s); }, t));
        if (w.folderLabel) {
            const QString caption = w.folderLabel->text();
            QVERIFY(shownWhole(w.folderLabel, [&w](const QString &s) { w.folderLabel->setText(s); }, caption));
        }
        for (QPushButton *b : {w.confirmFolderButton, w.saveButton, w.discardButton}) {
            const QString caption = b->text();
            QVERIFY(shownWhole(b, [b](const QString &s) { b->setText(s); }, caption));
        }
        // The bar: every state and status text beside the longest time.
        MMControlBar *bar = w.recorderBar;
        for (const QString &t : bar->textsToFit()) {
            QVERIFY(shownWhole(bar, [bar](const QString &s) {
                // An empty text is given to the bar as a single blank status.
                bar->setStatus(s.isEmpty() ? QStringLiteral(" ") : s, MMControlBar::StatusLevel::Error, QString());
            }, t));
        }
        QVERIFY(bar->textsToFit().contains(QStringLiteral("磁盘已满")));
        QVERIFY(bar->fontMetrics().horizontalAdvance(QStringLiteral("10:00:00")) <= bar->elapsedRect().width());
        QVERIFY(bar->textRect().right() < bar->elapsedRect().left());
        QVERIFY(bar->rect().contains(bar->textRect()) && bar->rect().contains(bar->elapsedRect()));
        // The programme list: every name whole when scrolled to, no
        // horizontal scroll bar, no row cut at the bottom.
        QListWidget *list = w.programmeList;
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        for (int i = 0; i < list->count(); ++i) {
            list->scrollToItem(list->item(i));
            const QRect r = list->visualItemRect(list->item(i));
            QVERIFY2(list->viewport()->rect().contains(r),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                    .arg(list->item(i)->text()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                    .arg(list->viewport()->width()).arg(list->viewport()->height())));
            QVERIFY(list->fontMetrics().horizontalAdvance(list->item(i)->text()) < r.width());
        }
        list->scrollToTop();
        // Row height is read from the first row after scrolling to the top. The viewport must hold
        // whole rows, or be tall enough for all of them: with 20-pixel rows, an 80-pixel viewport
        // shows four whole rows. The record window must show at least four rows at once, and Form1
        // all of its four without a scroll bar.
        const int rowHeight = list->visualItemRect(list->item(0)).height();
        QCOMPARE(list->viewport()->height() % rowHeight == 0 || list->viewport()->height() >= list->count() * rowHeight,
                 true);
        if (variant == Variant::Quenlix)
            QVERIFY(!list->verticalScrollBar()->isVisible()); // all four at once
        else
            QVERIFY(list->viewport()->height() / rowHeight >= 4);
    }

    // path.dat in the start folder names a second folder, and a take file is created there and
    // left unfinished. recoverRecordingsAtStart works through the disk queue, so the test waits
    // for the queue and then polls for the callback. The take must become one file whose name adds
    // the unfinished marker with the take's creation time, and it must be the only file left in
    // the folder, hidden files included.
    void recoverRecordingsAtStart_completesTakesInThePathDatFolder()
    {
        QTemporaryDir startDir;
        QTemporaryDir folder;
        QVERIFY(FieldFile::save(startDir.filePath(QStringLiteral("path.dat")), folder.path()));
        {
            // A take that a killed program left behind.
            auto take = TakeFile::create(folder.filePath(QStringLiteral("新闻联播1.wav")),
                                         QDateTime(QDate(2026, 12, 13), QTime(4, 12)), nullptr);
            QVERIFY(take);
            take->append(QByteArray(44100 * 4, '\x10'));
        }
        QList<RecoveredTake> recovered;
        recoverRecordingsAtStart(startDir.path(), [&](const QList<RecoveredTake> &takes) { recovered = takes; });
        QVERIFY(diskqueue::waitForIdle(30000));
        QTRY_COMPARE(recovered.size(), 1);
        QCOMPARE(recovered.first().file, folder.filePath(QStringLiteral("新闻联播1 (未完成 2026-12-13 0412).wav")));
        QVERIFY(QFileInfo::exists(recovered.first().file));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // A take left behind in a folder the recorder may not write: the bar
    // and the log say so, and opening the window again tries once more.
    void recoveryFailed_showsOnTheBarAndIsTriedAgainWhenTheWindowOpens()
    {
        Fixture f(Variant::RecordWindow);
        QVERIFY(QDir().mkdir(f.newsDir));
        QVERIFY(FieldFile::save(f.dir.filePath(QStringLiteral("path.dat")), f.newsDir));
        {
            // A take that a killed program left behind.
            auto take = TakeFile::create(f.fileFor(QStringLiteral("新闻联播"), 2), QDateTime(Monday, QTime(7, 30)), nullptr);
            QVERIFY(take);
            take->append(QByteArray(44100 * 4, '\x10'));
        }
        // The only entry in the folder, hidden files included. TakeName::parse must accept it, so
        // it is the unfinished take and not a finished recording.
        const QString takeName = QDir(f.newsDir).entryList(QDir::Files | QDir::Hidden).value(0);
        QVERIFY(TakeName::parse(takeName));
        const auto writable = [&f](bool yes) {
            return QFile::setPermissions(f.newsDir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                                                          | (yes ? QFile::WriteOwner : QFile::Permissions()));
        };
        QVERIFY(writable(false));
        // The folder above may be entered by anyone, as a recording folder's is.
        QVERIFY(QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadOther | QFile::ExeOther));
        DiskThreadAsNobody nobody;

        MemoryDutyLog log;
        f.window = std::make_unique<record>(f.recorder, f.clock, f.dir.path());
        logRecorderEvents(f.window->controller(), log, f.clock);
        f.window->show();
        QVERIFY(diskqueue::waitForIdle(30000));
        QTRY_COMPARE(f.window->recorderBar->statusText(), QStringLiteral("恢复失败"));
        QCOMPARE(f.window->recorderBar->statusLevel(), MMControlBar::StatusLevel::Error);
        QVERIFY2(f.window->recorderBar->toolTip().contains(takeName),
                 qPrintable(f.window->recorderBar->toolTip()));
        // One Failed entry must be logged, with the programme's role and the take's full path, and
        // the take must still be on disk.
        QCOMPARE(log.entries().size(), 1);
        QCOMPARE(log.entries().constFirst().outcome, DutyOutcome::Failed);
        QCOMPARE(log.entries().constFirst().role, QStringLiteral("录音 新闻联播"));
        QCOMPARE(log.entries().constFirst().file, QDir(f.newsDir).filePath(takeName));
        QVERIFY(QFileInfo::exists(QDir(f.newsDir).filePath(takeName)));

        // The folder is writable again; the window is opened again.
        nobody.end();
        QVERIFY(writable(true));
        f.window->hide();
        f.window->show();
        QVERIFY(diskqueue::waitForIdle(30000));
        QTRY_COMPARE(f.window->recorderBar->statusText(), QStringLiteral("已恢复录音"));
        QCOMPARE(log.entries().size(), 2);
        QCOMPARE(log.entries().constLast().outcome, DutyOutcome::Saved);
        QVERIFY(!QFileInfo::exists(QDir(f.newsDir).filePath(takeName)));
    }

    // The bar alone: 44100 * 3725 frames is 3725 seconds, that is 1 hour, 2 minutes and 5 seconds,
    // shown as 1:02:05. Stopping sets the meter to 0 but keeps the elapsed time. The resize to 236
    // by 33 and the grab check that the bar paints at that size.
    void bar_showsStateAndElapsedTime()
    {
        MMControlBar bar;
        QCOMPARE(bar.stateText(), QStringLiteral("未打开"));
        bar.setDeviceState(MMControlBar::DeviceState::Recording);
        bar.setElapsedFrames(44100LL * 3725);
        bar.setLevel(1.0f);
        QCOMPARE(bar.stateText(), QStringLiteral("录音中"));
        QCOMPARE(bar.elapsedText(), QStringLiteral("1:02:05"));
        QCOMPARE(bar.meterPosition(), 1.0f);
        bar.setDeviceState(MMControlBar::DeviceState::Stopped);
        QCOMPARE(bar.meterPosition(), 0.0f);
        QCOMPARE(bar.elapsedText(), QStringLiteral("1:02:05"));
        bar.resize(236, 33);
        QVERIFY(!bar.grab().isNull());
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot once for
// every row of its _data slot.
QTEST_MAIN(TestRecorderWindow)
#include "tst_recorderwindow.moc"
