// The real recorder against the test sound server: what plays into the null
// sink is what the loopback source records.
#include "audiorecorder.h"
#include "recordertestutil.h"
#include "soundserver.h"
#include "toneanalysis.h"
#include "tonefile.h"
#include "wavformat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <optional>
#include <vector>

using namespace corvane;
using namespace corvane::testsupport;

class TestAudioRecorder : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tones;
    QString m_tone1000;
    QString m_tone1500;

    std::unique_ptr<AudioRecorder> openRecorder(const QString &fileName)
    {
        auto r = std::make_unique<AudioRecorder>();
        r->setInputDevice(loopbackInput().id());
        r->setNotify(false);
        r->setWait(true);
        r->setShareable(false);
        r->setDeviceType(QStringLiteral("WaveAudio"));
        r->setFileName(fileName);
        r->command(QStringLiteral("Open"));
        r->setRecordMode(1);
        return r;
    }

    // Records for about `ms` and returns the wall time between the two
    // commands, in seconds: the tests that call it compare that wall time
    // with the length recorded, so the span of wall time is what is tested.
    static double recordFor(AudioRecorder &r, int ms)
    {
        QElapsedTimer t;
        t.start();
        r.command(QStringLiteral("Record"));
        QTest::qWait(ms);
        r.command(QStringLiteral("stop"));
        return t.nsecsElapsed() / 1e9;
    }

    // Records until the take holds `frames` frames more; false when it
    // does not within ten seconds.
    static bool recordFrames(AudioRecorder &r, qint64 frames)
    {
        r.command(QStringLiteral("Record"));
        const bool recorded = waitForFramesRecorded(r, frames);
        r.command(QStringLiteral("stop"));
        return recorded;
    }

private slots:
    void initTestCase()
    {
        CORVANE_REQUIRE_SOUND_SERVER();
        QVERIFY(m_tones.isValid());
        m_tone1000 = m_tones.filePath(QStringLiteral("tone1000.wav"));
        m_tone1500 = m_tones.filePath(QStringLiteral("tone1500.wav"));
        QVERIFY(writeToneWav(m_tone1000, {{1000.0, 6000, 0.5}}));
        QVERIFY(writeToneWav(m_tone1500, {{1500.0, 3500, 0.5}}));
    }

    void save_writesValidWavWithTheToneAndTheWallTimeLength()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播2.wav"));
        auto r = openRecorder(target);
        QCOMPARE(r->state(), AudioRecorder::State::Stopped);
        // While recording, the take lives beside its target.
        TonePlayer player;
        QVERIFY(player.start(m_tone1000));
        QVERIFY2(waitUntilToneHeard(*r), "the tone was not heard");
        QSignalSpy progress(r.get(), &AudioRecorder::progressed);
        QElapsedTimer t;
        t.start();
        r->command(QStringLiteral("Record"));
        QCOMPARE(r->state(), AudioRecorder::State::Recording);
        QCOMPARE(QFileInfo(r->takeFilePath()).absolutePath(), QFileInfo(target).absolutePath());
        QVERIFY(!QFileInfo::exists(target));
        // Four seconds of wall time, compared below with the length recorded.
        QTest::qWait(4000);
        r->command(QStringLiteral("stop"));
        const double wall = t.nsecsElapsed() / 1e9;
        QVERIFY(progress.count() > 0);
        r->command(QStringLiteral("save"));
        settle();

        const auto wav = readWav(target);
        QVERIFY2(wav, "the saved file is not a PCM wave file");
        QCOMPARE(wav->info.audioFormat, 1);
        QCOMPARE(wav->info.channels, 2);
        QCOMPARE(wav->info.sampleRate, 44100);
        QCOMPARE(wav->info.bitsPerSample, 16);
        QCOMPARE(QFileInfo(target).size(), wav->info.dataOffset + wav->info.dataBytes);
        const double seconds = double(wav->frames()) / 44100.0;
        qInfo("recorded %.3f s in %.3f s of wall time", seconds, wall);
        // The stream starts and stops some tens of milliseconds after the
        // commands on a loaded machine; a lost buffer or a stall of the
        // capture would show as much more. Exact drop rates are
        // bench_recorder's.
        QVERIFY2(qAbs(seconds - wall) <= 0.03 * wall,
                 qPrintable(QStringLiteral("recorded %1 s in %2 s of wall time").arg(seconds).arg(wall)));
        // The tone, at about -6 dBFS, stands far above any other frequency.
        const Samples middle = wav->seconds(1.0, 3.0);
        const double level = toneLevelDb(middle, 1000.0, 44100);
        QVERIFY2(level > -12.0, qPrintable(QString::number(level)));
        QVERIFY(toneLevelDb(middle, 1500.0, 44100) < level - 30.0);
        r->command(QStringLiteral("close"));
    }

    void take_isAPlayableWaveFileWhileItRecords()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播1.wav"));
        auto r = openRecorder(target);
        TonePlayer player;
        QVERIFY(player.start(m_tone1000));
        QVERIFY2(waitUntilToneHeard(*r), "the tone was not heard");
        r->command(QStringLiteral("Record"));
        // Nothing saved yet: the take is a hidden file beside its target,
        // named after it, and already a wave file of what it recorded, up
        // to the last second.
        const QString take = r->takeFilePath();
        const auto secondsOnDisk = [&take] {
            const auto wav = readWav(take);
            return wav ? wav->seconds() : -1.0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(secondsOnDisk() >= 1.0, 10000);
        QCOMPARE(QFileInfo(take).absolutePath(), QFileInfo(target).absolutePath());
        QVERIFY2(QFileInfo(take).fileName().startsWith(QStringLiteral(".新闻联播1.wav~")), qPrintable(take));
        QVERIFY(!QFileInfo::exists(target));
        const auto wav = readWav(take);
        QVERIFY2(wav, "the take is not a wave file while it records");
        QVERIFY2(wav->seconds() >= 1.0, qPrintable(QString::number(wav->seconds())));
        QVERIFY(wav->seconds() <= double(r->framesRecorded()) / 44100.0);
        QVERIFY(toneLevelDb(wav->seconds(0.2, 1.0), 1000.0, 44100) > -12.0);
        r->command(QStringLiteral("close"));
        settle();
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    void open_duringRecording_savesTheRunningTakeFirst()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("新闻联播2.wav"));
        const QString second = dir.filePath(QStringLiteral("军事报道2.wav"));
        auto r = openRecorder(first);
        QSignalSpy events(r.get(), &AudioRecorder::recorderEvent);
        r->command(QStringLiteral("Record"));
        QTRY_VERIFY(r->framesRecorded() > 44100 / 2);
        r->setFileName(second);
        r->command(QStringLiteral("Open"));
        QCOMPARE(r->state(), AudioRecorder::State::Stopped);
        QCOMPARE(r->framesRecorded(), 0);
        settle();
        const auto wav = readWav(first);
        QVERIFY2(wav, "the running take was not saved under its own name");
        QVERIFY(wav->seconds() >= 0.5);
        bool saved = false;
        for (const QList<QVariant> &e : events) {
            const auto event = e.at(0).value<RecorderEvent>();
            saved = saved || (event.kind == RecorderEvent::Kind::Saved && event.file == first);
        }
        QVERIFY(saved);
        QVERIFY(!QFileInfo::exists(second));
        r->command(QStringLiteral("close"));
        settle();
        QCOMPARE(filesIn(dir.path()), QStringList {QStringLiteral("新闻联播2.wav")});
    }

    void save_withNothingRecorded_leavesTheOldFileAsItWas()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播2.wav"));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("last week's recording");
        }
        auto r = openRecorder(target);
        QSignalSpy events(r.get(), &AudioRecorder::recorderEvent);
        // An end time before the start time: "stop" and "save" come first.
        r->command(QStringLiteral("stop"));
        r->command(QStringLiteral("save"));
        settle();
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("last week's recording"));
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last().at(0).value<RecorderEvent>().kind, RecorderEvent::Kind::NothingToSave);
        r->command(QStringLiteral("close"));
        settle();
        QCOMPARE(filesIn(dir.path()), QStringList {QStringLiteral("新闻联播2.wav")});
    }

    void recordAfterStop_continuesTheSameTake()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("take.wav"));
        auto r = openRecorder(target);
        double wall = 0;
        {
            TonePlayer player;
            QVERIFY(player.start(m_tone1500));
            QVERIFY2(waitUntilToneHeard(*r), "the first tone was not heard");
            wall += recordFor(*r, 2500);
            QVERIFY(player.waitForEnd());
            QVERIFY2(waitUntilQuiet(*r), "the first tone did not end");
        }
        const qint64 firstFrames = r->framesRecorded();
        {
            TonePlayer player;
            QVERIFY(player.start(m_tone1000));
            QVERIFY2(waitUntilToneHeard(*r), "the second tone was not heard");
            wall += recordFor(*r, 2500);
        }
        r->command(QStringLiteral("save"));
        settle();
        const auto wav = readWav(target);
        QVERIFY(wav);
        const double seconds = double(wav->frames()) / 44100.0;
        qInfo("recorded %.3f s in %.3f s of wall time", seconds, wall);
        // The stream starts and stops some tens of milliseconds after the
        // commands on a loaded machine; a lost buffer or a stall of the
        // capture would show as much more. Exact drop rates are
        // bench_recorder's.
        QVERIFY2(qAbs(seconds - wall) <= 0.03 * wall,
                 qPrintable(QStringLiteral("recorded %1 s in %2 s of wall time").arg(seconds).arg(wall)));
        const double split = double(firstFrames) / 44100.0;
        const Samples first = wav->seconds(0.2, split - 0.2);
        const Samples second = wav->seconds(split + 0.2, seconds - 0.2);
        QVERIFY(toneLevelDb(first, 1500.0, 44100) > -12.0);
        QVERIFY(toneLevelDb(first, 1000.0, 44100) < -40.0);
        QVERIFY(toneLevelDb(second, 1000.0, 44100) > -12.0);
        QVERIFY(toneLevelDb(second, 1500.0, 44100) < -40.0);
    }

    void save_replacesAnExistingFileAtomically()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("old.wav"));
        {
            // Last week's recording of the programme.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(1000, 'x'));
            QVERIFY(old.flush());
            QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-7), QFileDevice::FileModificationTime));
        }
        // The device keeps the old file until "save" replaces it whole.
        auto r = openRecorder(target);
        QVERIFY(recordFrames(*r, 44100 / 2));
        QCOMPARE(QFileInfo(target).size(), 1000);
        r->command(QStringLiteral("save"));
        settle();
        const auto wav = readWav(target);
        QVERIFY(wav);
        QVERIFY(wav->frames() > 44100 / 4);
        // A second save after more sound replaces it again.
        QVERIFY(recordFrames(*r, 44100 / 4));
        r->command(QStringLiteral("save"));
        settle();
        const auto again = readWav(target);
        QVERIFY(again);
        QVERIFY(again->frames() > wav->frames());
        r->command(QStringLiteral("close"));
        settle();
        QCOMPARE(filesIn(dir.path()), QStringList {QStringLiteral("old.wav")});
    }

    void save_duringRecording_writesWhatWasRecordedSoFar()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("live.wav"));
        auto r = openRecorder(target);
        r->command(QStringLiteral("Record"));
        QTRY_VERIFY(r->framesRecorded() > 44100 / 2);
        r->command(QStringLiteral("save"));
        QCOMPARE(r->state(), AudioRecorder::State::Recording);
        settle();
        const auto wav = readWav(target);
        QVERIFY(wav);
        QVERIFY(wav->frames() > 44100 / 4);
        // Recording goes on into the saved file; closing without another
        // save leaves it as it was saved.
        QVERIFY(waitForFramesRecorded(*r, 44100 / 4));
        r->command(QStringLiteral("close"));
        settle();
        QCOMPARE(filesIn(dir.path()), QStringList {QStringLiteral("live.wav")});
        const auto after = readWav(target);
        QVERIFY(after);
        QCOMPARE(after->frames(), wav->frames());
    }

    // After "save" the recording goes on in the saved file (quenlix's 存储).
    // When another program puts a file of its own under that name, the
    // recorder notices within a second and goes on, whole, in a file of its
    // own; it never writes on into a file that is gone from the disk.
    void save_thenFileReplacedOnDisk_recordingGoesOnInItsOwnFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播2.wav"));
        const QString own = dir.filePath(QStringLiteral("新闻联播2(2).wav"));
        auto r = openRecorder(target);
        QSignalSpy events(r.get(), &AudioRecorder::recorderEvent);
        r->command(QStringLiteral("Record"));
        QTRY_VERIFY(r->framesRecorded() >= 44100 / 2);
        r->command(QStringLiteral("save"));
        settle();
        QVERIFY(readWav(target));
        {
            const QString other = dir.filePath(QStringLiteral("other.wav"));
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("another program's recording");
            f.close();
            QVERIFY(QFile::rename(target, target + QStringLiteral(".gone")) && QFile::rename(other, target));
            QVERIFY(QFile::remove(target + QStringLiteral(".gone")));
        }
        const auto replacedEvent = [&events]() -> std::optional<RecorderEvent> {
            for (const QList<QVariant> &e : events) {
                const auto event = e.at(0).value<RecorderEvent>();
                if (event.kind == RecorderEvent::Kind::FileReplaced)
                    return event;
            }
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(replacedEvent().has_value(), 10000);
        QCOMPARE(replacedEvent()->detail, target);
        QCOMPARE(replacedEvent()->file, own);
        QCOMPARE(r->takeFilePath(), own);
        r->command(QStringLiteral("stop"));
        r->command(QStringLiteral("save"));
        const qint64 frames = r->framesRecorded();
        settle();
        r->command(QStringLiteral("close"));
        settle();
        QCOMPARE(filesIn(dir.path()), (QStringList {QStringLiteral("新闻联播2(2).wav"), QStringLiteral("新闻联播2.wav")}));
        const auto wav = readWav(own);
        QVERIFY2(wav, "the recording was lost with the replaced file");
        QCOMPARE(wav->frames(), frames);
        QFile other(target);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("another program's recording"));
    }

    void save_intoMissingFolder_writesNothing()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("missing/news.wav"));
        AudioRecorder r;
        QSignalSpy events(&r, &AudioRecorder::recorderEvent);
        r.setInputDevice(loopbackInput().id());
        r.setDeviceType(QStringLiteral("WaveAudio"));
        r.setFileName(target);
        r.command(QStringLiteral("Open"));
        QCOMPARE(r.state(), AudioRecorder::State::Stopped);
        QCOMPARE(events.count(), 1);
        QCOMPARE(events.at(0).at(0).value<RecorderEvent>().kind, RecorderEvent::Kind::FolderMissing);
        // Input comes in while it records, and none of it is recorded.
        r.command(QStringLiteral("Record"));
        QVERIFY(waitForInputBlocks(r, 10));
        r.command(QStringLiteral("stop"));
        QCOMPARE(r.framesRecorded(), 0);
        r.command(QStringLiteral("save"));
        r.command(QStringLiteral("close"));
        settle();
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    void close_releasesAndRemovesTheTake()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("x.wav"));
        auto r = openRecorder(target);
        r->command(QStringLiteral("Record"));
        QVERIFY(waitForFramesRecorded(*r, 44100 / 4));
        const QString take = r->takeFilePath();
        QVERIFY(QFileInfo::exists(take));
        QVERIFY(QFileInfo(take).size() > 0);
        r->command(QStringLiteral("close"));
        QCOMPARE(r->state(), AudioRecorder::State::NotOpen);
        settle();
        QVERIFY(!QFileInfo::exists(take));
        QVERIFY(filesIn(dir.path()).isEmpty());
        // Destroying an open recorder removes its take as well.
        auto other = openRecorder(target);
        other->command(QStringLiteral("Record"));
        QVERIFY(waitForFramesRecorded(*other, 4410));
        const QString otherTake = other->takeFilePath();
        other.reset();
        settle();
        QVERIFY(!QFileInfo::exists(otherTake));
    }

    void commandsThatDoNotApply_doNothing()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("n.wav"));
        AudioRecorder r;
        r.setInputDevice(loopbackInput().id());
        r.setFileName(target);
        for (const char *c : {"Record", "stop", "save", "close"}) {
            r.command(QString::fromLatin1(c));
            QCOMPARE(r.state(), AudioRecorder::State::NotOpen);
        }
        // Without the wave-audio device type there is nothing to open.
        r.command(QStringLiteral("Open"));
        QCOMPARE(r.state(), AudioRecorder::State::NotOpen);
        r.setDeviceType(QStringLiteral("WaveAudio"));
        r.command(QStringLiteral("Open"));
        QCOMPARE(r.state(), AudioRecorder::State::Stopped);
        r.command(QStringLiteral("stop"));
        QCOMPARE(r.state(), AudioRecorder::State::Stopped);
        r.command(QStringLiteral("Record"));
        r.command(QStringLiteral("Record"));
        QCOMPARE(r.state(), AudioRecorder::State::Recording);
        r.command(QStringLiteral("bogus"));
        QCOMPARE(r.state(), AudioRecorder::State::Recording);
        r.command(QStringLiteral("close"));
        r.command(QStringLiteral("close"));
        QCOMPARE(r.state(), AudioRecorder::State::NotOpen);
        settle();
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    void level_showsInputBeforeAndDuringRecording()
    {
        QTemporaryDir dir;
        auto r = openRecorder(dir.filePath(QStringLiteral("l.wav")));
        TonePlayer player;
        QVERIFY(player.start(m_tone1000));
        // The tone is at half scale: the meter sees it while the device is
        // open, before anything is recorded.
        QTRY_VERIFY_WITH_TIMEOUT(r->level() > 0.3f, 5000);
        QVERIFY(r->level() < 0.7f);
        QCOMPARE(r->framesRecorded(), 0);
        r->command(QStringLiteral("Record"));
        QTRY_VERIFY(r->framesRecorded() > 4410);
        QVERIFY(r->level() > 0.3f);
        r->command(QStringLiteral("close"));
        QCOMPARE(r->level(), 0.0f);
    }

    void openAgain_startsAnEmptyTake()
    {
        QTemporaryDir dir;
        auto r = openRecorder(dir.filePath(QStringLiteral("a.wav")));
        QVERIFY(recordFrames(*r, 44100 / 4));
        const QString firstTake = r->takeFilePath();
        r->setFileName(dir.filePath(QStringLiteral("b.wav")));
        r->command(QStringLiteral("Open"));
        QCOMPARE(r->framesRecorded(), 0);
        // An empty take writes no file.
        r->command(QStringLiteral("save"));
        settle();
        QVERIFY(!QFileInfo::exists(firstTake));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("b.wav"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("a.wav"))));
    }
};

QTEST_GUILESS_MAIN(TestAudioRecorder)
#include "tst_audiorecorder.moc"
