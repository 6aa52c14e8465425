// Both recorder windows driving the real recorder on the test sound server,
// with a virtual clock standing in for the time of day.
#include "audiorecorder.h"
#include "clock.h"
#include "clockticker.h"
#include "diskqueue.h"
#include "dutylog.h"
#include "recorderdutylog.h"
#include "mmcontrolbar.h"
#include "record.h"
#include "recorderwindows.h"
#include "soundserver.h"
#include "wavformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// Lets every disk job posted so far run, and their results arrive.
void settle()
{
    // The wait comes first so that every disk job has posted its result before processEvents
    // delivers them; in the other order, results posted after processEvents would stay queued
    // while the test goes on to check the disk and the bar.
    QVERIFY(diskqueue::waitForIdle(30000));
    QCoreApplication::processEvents();
}

// Gives nullopt when the file cannot be opened, for example when nothing was saved under that
// name.
std::optional<WavInfo> wavInfo(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The first 4096 bytes hold the whole 80-byte header the recorder writes. The real file size
    // is passed so that a data chunk claiming more bytes than the file holds is rejected.
    return parseWavHeader(f.read(4096), f.size());
}

// Writes last week's recording at `path`: `text`, modified seven days ago.
bool writeLastWeeksFile(const QString &path, const QByteArray &text)
{
    // Any open failure, short write or failed flush gives false before the time is set.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.flush())
        return false;
    // The modification time is moved seven days back so the file reads as an earlier recording;
    // the quenlix empty-take test writes its file without this step.
    return f.setFileTime(QDateTime::currentDateTime().addDays(-7), QFileDevice::FileModificationTime);
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    // A missing file gives an empty array, so a comparison against the expected text fails instead
    // of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One window with its own recorder and virtual clock. Members are built in declaration order, so
// dir exists before the constructor body uses it. window is declared last, so it is destroyed
// before the recorder and clock passed to it.
struct Flow
{
    // `sharedNewsDir`: the recording folder, when another window records
    // into it too; else a folder of this flow's own.
    explicit Flow(bool quenlix, const QString &sharedNewsDir = QString())
    {
        // Captures from the test sound server's loopback input rather than whatever input is the
        // default.
        recorder.setInputDevice(loopbackInput().id());
        // With no shared folder the recordings go to dir.filePath("news"); two flows given the
        // same folder write side by side.
        newsDir = sharedNewsDir.isEmpty() ? dir.filePath(QStringLiteral("news")) : sharedNewsDir;
        if (quenlix) {
            window = std::make_unique<Form1>(recorder, clock, dir.filePath(QStringLiteral("path.dat")), newsDir);
        } else {
            // Only the record window needs the folder made here. When the folder is shared it
            // already exists, and mkdir's false result is ignored.
            QDir().mkdir(newsDir);
            window = std::make_unique<record>(recorder, clock, dir.path());
            window->folderField->setFocus();
            // The folder is typed into the field key by key, as an operator would, rather than
            // passed to the constructor as quenlix's is.
            QTest::keyClicks(window->folderField, newsDir);
        }
        // The recorder is wired to the window before it is shown, so no tick or click can reach
        // the window unconnected.
        connectRecorder(recorder, *window);
        window->show();
    }

    void tickAt(int second)
    {
        // Only the seconds of 08:00 move, on the clock's current date. `second` must stay within
        // 0–59 or the QTime is invalid; jumps further away set the clock directly.
        clock.setNow(QDateTime(clock.now().date(), QTime(8, 0, second)));
        // Forces a tick at once, so the window reacts to the new time without waiting for a timer.
        window->clockTicker->tickNow();
    }

    // The defaults give a two-second take: tickAt(10) reaches the start time and tickAt(12) the
    // end time.
    void armWithTimes(int row = 0, const QString &start = QStringLiteral("08:00:10"),
                      const QString &end = QStringLiteral("08:00:12"))
    {
        const QListWidget *list = window->programmeList;
        // Clicks the centre of the row in viewport coordinates, which is why the window must
        // already be shown.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        // Selecting the whole field first makes the typed time replace the old text instead of
        // adding to it.
        window->startTimeField->selectAll();
        QTest::keyClicks(window->startTimeField, start);
        window->endTimeField->selectAll();
        QTest::keyClicks(window->endTimeField, end);
    }

    QTemporaryDir dir;
    QString newsDir;
    // The clock starts at 08:00:00, before every start time used below, so arming alone never
    // starts a take.
    VirtualClock clock {QDateTime(QDate(2026, 12, 14), QTime(8, 0))};
    AudioRecorder recorder;
    std::unique_ptr<record> window;
};

} // namespace

class TestRecorderFlow : public QObject
{
    Q_OBJECT
private slots:
    // Every test here records real sound, so the whole case depends on the sound server.
    void initTestCase() { CORVANE_REQUIRE_SOUND_SERVER(); }

    void startAndEndTime_writeTheWaveFile_data()
    {
        QTest::addColumn<bool>("quenlix");
        QTest::newRow("record window") << false;
        QTest::newRow("quenlix") << true;
    }
    void startAndEndTime_writeTheWaveFile()
    {
        QFETCH(bool, quenlix);
        Flow f(quenlix);
        f.armWithTimes();
        // The target is fixed as soon as the row is chosen: row 0 gives "新闻联播2.wav" in newsDir.
        const QString target = f.window->controller().recordFileName();
        QCOMPARE(target, f.newsDir + QDir::separator() + QStringLiteral("新闻联播2.wav"));
        QCOMPARE(f.recorder.state(), AudioRecorder::State::Stopped);
        f.tickAt(10);
        QCOMPARE(f.recorder.state(), AudioRecorder::State::Recording);
        QCOMPARE(f.window->recorderBar->deviceState(), MMControlBar::DeviceState::Recording);
        // Capture runs on real time, not on the virtual clock, so the test waits until at least
        // one second of frames has arrived.
        QTRY_VERIFY(f.recorder.framesRecorded() >= WavFormat::SampleRate);
        f.tickAt(12);
        QCOMPARE(f.recorder.state(), AudioRecorder::State::Stopped);
        settle();
        const auto info = wavInfo(target);
        QVERIFY(info);
        // The data chunk holds exactly framesRecorded × BytesPerFrame bytes, so every captured
        // frame reached the file.
        QCOMPARE(info->dataBytes, f.recorder.framesRecorded() * WavFormat::BytesPerFrame);
        // Real capture between the two ticks lasts one to two seconds, and the bar rounds to the
        // nearest second, so either text is accepted.
        QVERIFY(f.window->recorderBar->elapsedText() == QStringLiteral("00:01")
                || f.window->recorderBar->elapsedText() == QStringLiteral("00:02"));
        // "存储" then releases the device and its temporary file.
        QTest::mouseClick(f.window->saveButton, Qt::LeftButton);
        // After 存储 the record window closes the device at once, while quenlix keeps it Stopped
        // until its window closes.
        QCOMPARE(f.recorder.state(), quenlix ? AudioRecorder::State::Stopped : AudioRecorder::State::NotOpen);
        f.window->close();
        QCOMPARE(f.recorder.state(), AudioRecorder::State::NotOpen);
        settle();
        // Hidden files are listed too, so a leftover hidden take would make this comparison fail.
        QCOMPARE(QDir(f.newsDir).entryList(QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("新闻联播2.wav")});
    }

    void quenlix_emptyTake_leavesLastWeeksFileAsItWas()
    {
        Flow f(true);
        const QString lastWeek = f.newsDir + QDir::separator() + QStringLiteral("新闻联播2.wav");
        {
            // This file is written without back-dating, and the scope closes it before the
            // programme is armed.
            QFile file(lastWeek);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("last week's news");
        }
        // The end time comes before the start time: "stop" and "save" with
        // nothing recorded. Then "存储" with nothing recorded.
        f.armWithTimes(0, QStringLiteral("08:00:30"), QStringLiteral("08:00:12"));
        // 08:00:12 is the end time, while the start time 08:00:30 is never reached.
        f.tickAt(12);
        QTest::mouseClick(f.window->saveButton, Qt::LeftButton);
        settle();
        QFile file(lastWeek);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("last week's news"));
        // Besides leaving the file alone, the bar reports that there was nothing to save.
        QCOMPARE(f.window->recorderBar->statusText(), QStringLiteral("无录音可存"));
        f.window->close();
        settle();
        QCOMPARE(QDir(f.newsDir).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("新闻联播2.wav")});
    }

    // Choosing a programme in the main program's window leaves last week's
    // file alone: a take stopped with 不存储 (or never made) loses nothing;
    // only a saved take replaces it, in one rename.
    void recordWindow_lastWeeksFile_staysUntilATakeIsSaved_data()
    {
        QTest::addColumn<bool>("record");  // the start time comes before the button
        QTest::addColumn<QString>("button"); // "存储" or "不存储"
        QTest::addColumn<bool>("replaced");
        QTest::newRow("不存储 while armed") << false << QStringLiteral("不存储") << false;
        QTest::newRow("不存储 while recording") << true << QStringLiteral("不存储") << false;
        QTest::newRow("存储 with nothing recorded") << false << QStringLiteral("存储") << false;
        QTest::newRow("存储 after recording: replaced") << true << QStringLiteral("存储") << true;
    }
    void recordWindow_lastWeeksFile_staysUntilATakeIsSaved()
    {
        QFETCH(bool, record);
        QFETCH(QString, button);
        QFETCH(bool, replaced);
        Flow f(false);
        const QString lastWeek = f.newsDir + QDir::separator() + QStringLiteral("新闻联播2.wav");
        // The file is back-dated by seven days before anything is armed.
        QVERIFY(writeLastWeeksFile(lastWeek, "last week's news"));
        // The end time is 08:00:50, far enough off that no tick ends the take before the button is
        // clicked.
        f.armWithTimes(0, QStringLiteral("08:00:10"), QStringLiteral("08:00:50"));
        // Choosing the programme alone must not touch last week's file.
        QCOMPARE(contentOf(lastWeek), QByteArray("last week's news"));
        if (record) {
            f.tickAt(10);
            // Half a second of frames is enough to make the take non-empty.
            QTRY_VERIFY(f.recorder.framesRecorded() >= WavFormat::SampleRate / 2);
        }
        QTest::mouseClick(button == QStringLiteral("存储") ? f.window->saveButton : f.window->discardButton,
                          Qt::LeftButton);
        // Both the button and the close can post disk jobs, so each is followed by settle.
        settle();
        f.window->close();
        settle();
        // Exactly one file in every row: no numbered copy and no leftover take.
        QCOMPARE(QDir(f.newsDir).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("新闻联播2.wav")});
        if (replaced) {
            const auto info = wavInfo(lastWeek);
            QVERIFY(info);
            QVERIFY(info->dataBytes >= WavFormat::SampleRate / 2 * WavFormat::BytesPerFrame);
        } else {
            QCOMPARE(contentOf(lastWeek), QByteArray("last week's news"));
        }
    }

    // A second take of the same programme on the same day, in the same
    // window or in the other program at the same time, never replaces the
    // first: both are kept, the second under "(2)", the bar says so and the
    // log names the program that saved each.
    void sameProgrammeTwiceInADay_bothKept_data()
    {
        QTest::addColumn<bool>("twoPrograms"); // else twice in the main program's window
        QTest::newRow("two takes in the record window") << false;
        QTest::newRow("corvane and quenlix at once") << true;
    }
    void sameProgrammeTwiceInADay_bothKept()
    {
        QFETCH(bool, twoPrograms);
        // shared is declared before both flows, so the folder outlives the windows writing into
        // it.
        QTemporaryDir shared;
        const QString newsDir = shared.filePath(QStringLiteral("news"));
        QVERIFY(QDir().mkdir(newsDir));
        // A single log collects the events of both controllers in the order they happen.
        MemoryDutyLog log;
        Flow corvane(false, newsDir);
        logRecorderEvents(corvane.window->controller(), log, corvane.clock);
        std::unique_ptr<Flow> quenlix;
        if (twoPrograms) {
            quenlix = std::make_unique<Flow>(true, newsDir);
            logRecorderEvents(quenlix->window->controller(), log, quenlix->clock);
        }
        const QString first = newsDir + QDir::separator() + QStringLiteral("新闻联播2.wav");
        const QString second = newsDir + QDir::separator() + QStringLiteral("新闻联播2(2).wav");
        // other is the window whose take ends second: quenlix when both programs run, otherwise
        // corvane again.
        Flow &other = twoPrograms ? *quenlix : corvane;

        corvane.armWithTimes();
        if (twoPrograms)
            quenlix->armWithTimes();
        corvane.tickAt(10);
        if (twoPrograms)
            quenlix->tickAt(10);
        QTRY_VERIFY(corvane.recorder.framesRecorded() >= WavFormat::SampleRate);
        if (twoPrograms)
            QTRY_VERIFY(quenlix->recorder.framesRecorded() >= WavFormat::SampleRate);
        // corvane reaches its end time first, so its take claims the plain name.
        corvane.tickAt(12);
        settle();
        if (!twoPrograms) {
            // 存储, then the same programme again.
            QTest::mouseClick(corvane.window->saveButton, Qt::LeftButton);
            // The same row again, with times after the first take: 08:00:20 to 08:00:22.
            corvane.armWithTimes(0, QStringLiteral("08:00:20"), QStringLiteral("08:00:22"));
            corvane.tickAt(20);
            QTRY_VERIFY(corvane.recorder.framesRecorded() >= WavFormat::SampleRate);
        }
        // The second take ends here: quenlix at 08:00:12, or corvane's second take at 08:00:22.
        other.tickAt(twoPrograms ? 12 : 22);
        settle();

        QVERIFY2(wavInfo(first), "the first recording was lost");
        QVERIFY2(wavInfo(second), "the second recording was not saved beside the first");
        // The list is sorted by name. '(' comes before '.', so "新闻联播2(2).wav" sorts first.
        QCOMPARE(QDir(newsDir).entryList(QDir::Files),
                 (QStringList {QStringLiteral("新闻联播2(2).wav"), QStringLiteral("新闻联播2.wav")}));
        QCOMPARE(other.window->recorderBar->statusText(), QStringLiteral("已另存"));
        QVERIFY2(other.window->recorderBar->toolTip().contains(QStringLiteral("新闻联播2(2).wav")),
                 qPrintable(other.window->recorderBar->toolTip()));
        QStringList saved;
        // Each Saved entry becomes "filename detail", so the checks below can test both the name
        // and the wording of the detail.
        for (const DutyEntry &e : log.entries()) {
            if (e.outcome == DutyOutcome::Saved)
                saved << QFileInfo(e.file).fileName() + QLatin1Char(' ') + e.detail;
        }
        QCOMPARE(saved.size(), 2);
        // The first save names the plain file and corvane.
        QVERIFY2(saved.at(0).startsWith(QStringLiteral("新闻联播2.wav length")) && saved.at(0).contains(QStringLiteral("saved by corvane")),
                 qPrintable(saved.at(0)));
        // The second names the "(2)" file and the program that saved it, and is marked as a
        // same-day take.
        QVERIFY2(saved.at(1).startsWith(QStringLiteral("新闻联播2(2).wav length"))
                     && saved.at(1).contains(twoPrograms ? QStringLiteral("saved by quenlix") : QStringLiteral("saved by corvane"))
                     && saved.at(1).contains(QStringLiteral("same day")),
                 qPrintable(saved.at(1)));
        // Closing keeps both as saved.
        corvane.window->close();
        if (twoPrograms)
            quenlix->window->close();
        settle();
        QVERIFY(wavInfo(first) && wavInfo(second));
    }

    // The clock jumps from within the take to past its end time (a resume
    // from suspend): the take is stopped and saved at the jump, not a day
    // later.
    void endTimeJumpedOver_savedAtTheJump_data()
    {
        QTest::addColumn<bool>("quenlix");
        QTest::newRow("record window") << false;
        QTest::newRow("quenlix") << true;
    }
    void endTimeJumpedOver_savedAtTheJump()
    {
        QFETCH(bool, quenlix);
        Flow f(quenlix);
        f.armWithTimes(0, QStringLiteral("08:00:10"), QStringLiteral("08:00:30"));
        const QString target = f.window->controller().recordFileName();
        f.tickAt(10);
        QTRY_VERIFY(f.recorder.framesRecorded() >= WavFormat::SampleRate);
        // 08:00:11 is still inside the take, which runs to 08:00:30.
        f.tickAt(11);
        // A jump to 09:30 is beyond what tickAt can set, so the clock is set directly and then
        // ticked.
        f.clock.setNow(QDateTime(f.clock.now().date(), QTime(9, 30)));
        f.window->clockTicker->tickNow();
        QCOMPARE(f.recorder.state(), AudioRecorder::State::Stopped);
        // The frame count is read right after the stop, and the file's data must match it exactly.
        const qint64 frames = f.recorder.framesRecorded();
        settle();
        const auto info = wavInfo(target);
        QVERIFY2(info, "nothing saved at the jump");
        QCOMPARE(info->dataBytes, frames * WavFormat::BytesPerFrame);
        QCOMPARE(f.window->recorderBar->statusText(), QStringLiteral("已存储"));
        f.window->close();
        settle();
    }

    void quenlix_choosingAnotherProgrammeWhileRecording_savesTheRunningTake()
    {
        Flow f(true);
        f.armWithTimes(0, QStringLiteral("08:00:10"), QStringLiteral("08:00:50"));
        f.tickAt(10);
        QTRY_VERIFY(f.recorder.framesRecorded() >= WavFormat::SampleRate);
        // Frames keep arriving after this read, so the saved file is checked with >= against it.
        const qint64 recorded = f.recorder.framesRecorded();
        // "不存储" only unlocks the list in quenlix; the operator then picks
        // the next programme while the first still records.
        QTest::mouseClick(f.window->discardButton, Qt::LeftButton);
        // Row 1 is chosen with new times while the first take is still recording.
        f.armWithTimes(1, QStringLiteral("08:00:20"), QStringLiteral("08:00:30"));
        // Row 1's programme gives "军事报道2.wav".
        QCOMPARE(f.window->controller().recordFileName(),
                 f.newsDir + QDir::separator() + QStringLiteral("军事报道2.wav"));
        // Choosing another programme stopped the running take.
        QCOMPARE(f.recorder.state(), AudioRecorder::State::Stopped);
        settle();
        const auto first = wavInfo(f.newsDir + QDir::separator() + QStringLiteral("新闻联播2.wav"));
        QVERIFY2(first, "the running take was dropped");
        QVERIFY(first->dataBytes >= recorded * WavFormat::BytesPerFrame);
        QCOMPARE(f.window->recorderBar->statusText(), QStringLiteral("已存储"));
        // The next programme records as usual.
        f.tickAt(20);
        QTRY_VERIFY(f.recorder.framesRecorded() >= WavFormat::SampleRate / 2);
        f.tickAt(30);
        settle();
        QVERIFY(wavInfo(f.newsDir + QDir::separator() + QStringLiteral("军事报道2.wav")));
    }

    void closingDuringRecording_savesWhatWasRecorded()
    {
        Flow f(false);
        f.armWithTimes();
        const QString target = f.window->controller().recordFileName();
        f.tickAt(10);
        QTRY_VERIFY(f.recorder.framesRecorded() >= WavFormat::SampleRate / 2);
        // The window is closed in the middle of a take, with no button clicked.
        f.window->close();
        QCOMPARE(f.recorder.state(), AudioRecorder::State::NotOpen);
        settle();
        const auto info = wavInfo(target);
        QVERIFY(info);
        // At least the half second waited for above must be in the saved file.
        QVERIFY(info->dataBytes >= WavFormat::SampleRate / 2 * WavFormat::BytesPerFrame);
        QCOMPARE(QDir(f.newsDir).entryList(QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("新闻联播2.wav")});
    }
};

// The windows need a full widget application, not the GUI-less main.
QTEST_MAIN(TestRecorderFlow)

#include "tst_recorderflow.moc"
