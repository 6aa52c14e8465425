// Both recorder windows driving the real recorder on the test sound server,
// with a virtual clock standing in for the time of day.
#include "audiorecorder.h"
#include "clock.h"
#include "clockticker.h"
#include "diskqueue.h"
#include "mmcontrolbar.h"
#include "record.h"
#include "recorderwindows.h"
#include "soundserver.h"
#include "wavformat.h"

#include <QDir>
#include <QFile>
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
    QVERIFY(diskqueue::waitForIdle(30000));
    QCoreApplication::processEvents();
}

std::optional<WavInfo> wavInfo(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseWavHeader(f.read(4096), f.size());
}

struct Flow
{
    explicit Flow(bool quenlix)
    {
        recorder.setInputDevice(loopbackInput().id());
        newsDir = dir.filePath(QStringLiteral("news"));
        if (quenlix) {
            window = std::make_unique<Form1>(recorder, clock, dir.filePath(QStringLiteral("path.dat")), newsDir);
        } else {
            QDir().mkdir(newsDir);
            window = std::make_unique<record>(recorder, clock, dir.path());
            window->RichTextBox1->setFocus();
            QTest::keyClicks(window->RichTextBox1, newsDir);
        }
        connectRecorder(recorder, *window);
        window->show();
    }

    void tickAt(int second)
    {
        clock.setNow(QDateTime(clock.now().date(), QTime(8, 0, second)));
        window->Timer1->tickNow();
    }

    void armWithTimes(int row = 0, const QString &start = QStringLiteral("08:00:10"),
                      const QString &end = QStringLiteral("08:00:12"))
    {
        const QListWidget *list = window->List1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        window->Text1->selectAll();
        QTest::keyClicks(window->Text1, start);
        window->Text2->selectAll();
        QTest::keyClicks(window->Text2, end);
    }

    QTemporaryDir dir;
    QString newsDir;
    VirtualClock clock {QDateTime(QDate(2026, 12, 14), QTime(8, 0))};
    AudioRecorder recorder;
    std::unique_ptr<record> window;
};

} // namespace

class TestRecorderFlow : public QObject
{
    Q_OBJECT
private slots:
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
        const QString target = f.window->controller().recordFileName();
        QCOMPARE(target, f.newsDir + QDir::separator() + QStringLiteral("新闻联播2.wav"));
        QCOMPARE(f.recorder.state(), AudioRecorder::State::Stopped);
        f.tickAt(10);
        QCOMPARE(f.recorder.state(), AudioRecorder::State::Recording);
        QCOMPARE(f.window->MMControl1->deviceState(), MMControlBar::DeviceState::Recording);
        QTRY_VERIFY(f.recorder.framesRecorded() >= WavFormat::SampleRate);
        f.tickAt(12);
        QCOMPARE(f.recorder.state(), AudioRecorder::State::Stopped);
        settle();
        const auto info = wavInfo(target);
        QVERIFY(info);
        QCOMPARE(info->dataBytes, f.recorder.framesRecorded() * WavFormat::BytesPerFrame);
        QVERIFY(f.window->MMControl1->elapsedText() == QStringLiteral("00:01")
                || f.window->MMControl1->elapsedText() == QStringLiteral("00:02"));
        // "存储" then releases the device and its temporary file.
        QTest::mouseClick(f.window->Command2, Qt::LeftButton);
        QCOMPARE(f.recorder.state(), quenlix ? AudioRecorder::State::Stopped : AudioRecorder::State::NotOpen);
        f.window->close();
        QCOMPARE(f.recorder.state(), AudioRecorder::State::NotOpen);
        settle();
        QCOMPARE(QDir(f.newsDir).entryList(QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("新闻联播2.wav")});
    }

    void quenlix_emptyTake_leavesLastWeeksFileAsItWas()
    {
        Flow f(true);
        const QString lastWeek = f.newsDir + QDir::separator() + QStringLiteral("新闻联播2.wav");
        {
            QFile file(lastWeek);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("last week's news");
        }
        // The end time comes before the start time: "stop" and "save" with
        // nothing recorded. Then "存储" with nothing recorded.
        f.armWithTimes(0, QStringLiteral("08:00:30"), QStringLiteral("08:00:12"));
        f.tickAt(12);
        QTest::mouseClick(f.window->Command2, Qt::LeftButton);
        settle();
        QFile file(lastWeek);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("last week's news"));
        QCOMPARE(f.window->MMControl1->statusText(), QStringLiteral("无录音可存"));
        f.window->close();
        settle();
        QCOMPARE(QDir(f.newsDir).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("新闻联播2.wav")});
    }

    void quenlix_choosingAnotherProgrammeWhileRecording_savesTheRunningTake()
    {
        Flow f(true);
        f.armWithTimes(0, QStringLiteral("08:00:10"), QStringLiteral("08:00:50"));
        f.tickAt(10);
        QTRY_VERIFY(f.recorder.framesRecorded() >= WavFormat::SampleRate);
        const qint64 recorded = f.recorder.framesRecorded();
        // "不存储" only unlocks the list in quenlix; the operator then picks
        // the next programme while the first still records.
        QTest::mouseClick(f.window->Command3, Qt::LeftButton);
        f.armWithTimes(1, QStringLiteral("08:00:20"), QStringLiteral("08:00:30"));
        QCOMPARE(f.window->controller().recordFileName(),
                 f.newsDir + QDir::separator() + QStringLiteral("军事报道2.wav"));
        QCOMPARE(f.recorder.state(), AudioRecorder::State::Stopped);
        settle();
        const auto first = wavInfo(f.newsDir + QDir::separator() + QStringLiteral("新闻联播2.wav"));
        QVERIFY2(first, "the running take was dropped");
        QVERIFY(first->dataBytes >= recorded * WavFormat::BytesPerFrame);
        QCOMPARE(f.window->MMControl1->statusText(), QStringLiteral("已存储"));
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
        f.window->close();
        QCOMPARE(f.recorder.state(), AudioRecorder::State::NotOpen);
        settle();
        const auto info = wavInfo(target);
        QVERIFY(info);
        QVERIFY(info->dataBytes >= WavFormat::SampleRate / 2 * WavFormat::BytesPerFrame);
        QCOMPARE(QDir(f.newsDir).entryList(QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("新闻联播2.wav")});
    }
};

QTEST_MAIN(TestRecorderFlow)

#include "tst_recorderflow.moc"
