// The real player, heard through the test sound server: every kind of file
// the picker offers sounds, in order for playlists, 6 dB below the file's
// level; open replaces, stop silences, a replay after the end is heard, and
// failures leave silence without stopping the next open.
#include "audiocapture.h"
#include "blockguard.h"
#include "gstreamersetup.h"
#include "mediafixtures.h"
#include "mediaplayer.h"
#include "qtplayback.h"
#include "soundserver.h"
#include "tonefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gst/gst.h>
#include <pthread.h>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// Detection threshold for the test tones: they are written at -6 dBFS and
// play at -12 dBFS, so -30 dB is clearly the tone and never leakage.
constexpr double kToneDb = -30.0;
// Anything at or above this counts as sound when silence is expected.
constexpr double kSilenceDb = -60.0;

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Puts the two threads of an entry's pipeline at the worst moment for each
// other, as a busy machine may: the thread that plays the entry pauses just
// after setSource has set the pipeline going (its seek comes next), and a
// streaming thread pauses just after it has linked the audio output into
// the pipeline (it starts the output next). Off until armed.
std::atomic<bool> g_worstMomentArmed{false};

struct WorstMomentTracer
{
    GstTracer parent;
};

struct WorstMomentTracerClass
{
    GstTracerClass parent;
};

bool onPlaybackThread()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return qstrncmp(name, "corvane-playbac", 15) == 0;
}

void afterStateChange(GObject *, GstClockTime, GstElement *element, GstStateChange transition,
                      GstStateChangeReturn)
{
    if (g_worstMomentArmed && g_strcmp0(G_OBJECT_TYPE_NAME(element), "GstURIDecodeBin") == 0
        && transition == GST_STATE_CHANGE_READY_TO_PAUSED && onPlaybackThread())
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void afterLink(GObject *, GstClockTime, GstPad *source, GstPad *, GstPadLinkReturn result)
{
    if (!g_worstMomentArmed || result != GST_PAD_LINK_OK || onPlaybackThread())
        return;
    // Qt links its stream selector to the audio output, then starts the
    // output.
    GstElement *parent = gst_pad_get_parent_element(source);
    const bool selector = parent != nullptr && g_strcmp0(G_OBJECT_TYPE_NAME(parent), "GstInputSelector") == 0;
    if (parent != nullptr)
        gst_object_unref(parent);
    if (selector)
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}

void worstMomentTracerInit(GTypeInstance *instance, gpointer)
{
    auto *tracer = reinterpret_cast<GstTracer *>(instance);
    gst_tracing_register_hook(tracer, "element-change-state-post", G_CALLBACK(afterStateChange));
    gst_tracing_register_hook(tracer, "pad-link-post", G_CALLBACK(afterLink));
}

void installWorstMomentTracer()
{
    static const bool installed = [] {
        gst_init(nullptr, nullptr);
        const GType type = g_type_register_static_simple(GST_TYPE_TRACER, "CorvaneTestWorstMoment",
                                                         sizeof(WorstMomentTracerClass), nullptr,
                                                         sizeof(WorstMomentTracer), worstMomentTracerInit,
                                                         GTypeFlags(0));
        // The hook list keeps it for the rest of the process.
        gst_object_unref(g_object_new(type, nullptr));
        return true;
    }();
    Q_UNUSED(installed);
}


} // namespace

class TestMediaPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construct_holdsNoFileAndNoBackend();
    void log_isOffUnlessEnabled();
    void open_eachKindSounds_data();
    void open_eachKindSounds();
    void play_leavesPulseDeviceProviderOff();
    void open_playlistPlaysEntriesInOrder_data();
    void open_playlistPlaysEntriesInOrder();
    void output_isSixDbBelowFileLevel();
    void open_whilePlaying_replacesIt();
    void stop_silencesWithinHundredMs();
    void stop_endsWholePlaylist();
    void stop_whenNothingPlays_isHarmless();
    void open_sameFileAfterItEnded_isHeardAgain();
    void open_bareName_usesCurrentDirectory();
    void open_standInCallByBareName_sounds();
    void open_failure_leavesSilenceAndNextOpenPlays_data();
    void open_failure_leavesSilenceAndNextOpenPlays();
    void open_streamConnectedWhileSourceIsSet_sounds();
    void noSoundServer_playsSilentlyAndKeepsTicking();
    void open_firstTenMillisecondsReachTheOutput_data();
    void open_firstTenMillisecondsReachTheOutput();
    void open_firstSampleSoundsTheStartDelayAfterTheOpen_data();
    void open_firstSampleSoundsTheStartDelayAfterTheOpen();
    void open_shortClick_isHeardToItsEnd_data();
    void open_shortClick_isHeardToItsEnd();
    void open_preparedFileChanged_playsWhatItHoldsNow_data();
    void open_preparedFileChanged_playsWhatItHoldsNow();
    void calls_returnAtOnce_whateverTheFile_data();
    void calls_returnAtOnce_whateverTheFile();
    void progress_whatSoundsItsLengthAndHowFarThenNothing();
    // Last: it restarts the sound server under the player.
    void soundServerRestart_nextCallSounds();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // First frame from `from` on where the tone stands at `minDb`, or -1.
    qsizetype hear(double frequency, qsizetype from, double minDb = kToneDb, int timeoutMs = 8000);
    // Runs until the player has finished the current open.
    bool waitFinished(QSignalSpy &finished, int timeoutMs = 10000);

    QTemporaryDir m_dir;
    QString m_startDir;
    std::unique_ptr<AudioCapture> m_capture;
    std::unique_ptr<MediaPlayer> m_player;
    // Ends the test process when the player hangs, its destructor included.
    std::optional<BlockGuard> m_hangGuard;
};

qsizetype TestMediaPlayer::hear(double frequency, qsizetype from, double minDb, int timeoutMs)
{
    return m_capture->waitForTone(frequency, minDb, from, timeoutMs);
}

bool TestMediaPlayer::waitFinished(QSignalSpy &finished, int timeoutMs)
{
    return !finished.isEmpty() || finished.wait(timeoutMs);
}

void TestMediaPlayer::initTestCase()
{
    CORVANE_REQUIRE_SOUND_SERVER();
    QVERIFY(m_dir.isValid());
    m_startDir = QDir::currentPath();

    // Tones at -6 dBFS with soft edges; each kind of file gets its own pitch.
    QVERIFY(writeToneWav(path("tone660.wav"), {{660.0, 500, 0.5}}));
    QVERIFY(writeToneWav(path("tone880-src.wav"), {{880.0, 600, 0.5}}));
    QString error;
    QVERIFY2(encodeMp3(path("tone880-src.wav"), path("tone880.mp3"), &error), qPrintable(error));
    // A4 on a church organ: a steady note with a strong fundamental.
    QVERIFY(writeMidiNote(path("a440.mid"), 69, 19, 1000));
    QVERIFY(writeToneWav(path("tone500.wav"), {{500.0, 400, 0.5}}));
    QVERIFY(writeToneWav(path("tone1000.wav"), {{1000.0, 400, 0.5}}));
    QVERIFY(writeToneWav(path("long600.wav"), {{600.0, 4000, 0.5}}));
    QVERIFY(writeToneWav(path("long900.wav"), {{900.0, 4000, 0.5}}));
    QVERIFY(writeToneWav(path("short750.wav"), {{750.0, 300, 0.5}}));
    QVERIFY(writeToneWav(path("level1k.wav"), {{1000.0, 1500, 0.5}}));
    // A call whose first 10 ms are a marker of their own: 3 kHz, then 1 kHz.
    QVERIFY(writeToneWav(path("lead.wav"), {{3000.0, 10, 0.5, 0.5}, {1000.0, 400, 0.5, 1.0}}));
    QVERIFY2(encodeMp3(path("lead.wav"), path("lead.mp3"), &error), qPrintable(error));
    // 40 ms of 2 kHz: all of it sits in the sink's buffer when the file ends.
    QVERIFY(writeToneWav(path("click40.wav"), {{2000.0, 40, 0.5, 2.0}}));
    QVERIFY2(encodeMp3(path("click40.wav"), path("click40.mp3"), &error), qPrintable(error));
    QVERIFY(writeText(path("claims4g-data.wav"), wavClaimingNearly4GB(false)));
    QVERIFY(writeText(path("claims4g-list.wav"), wavClaimingNearly4GB(true)));

    QVERIFY(writeText(path("text.mp3"), QByteArray("This is a note, not an MPEG audio stream.\n").repeated(200)));
    QVERIFY(writeText(path("empty.wav"), QByteArray()));
    QVERIFY(writeText(path("id3only.mp3"), QByteArray("ID3\x04\0\0\0\0\0\0", 10) + QByteArray(4096, '\0')));
    QVERIFY(writeText(path("allmissing.m3u"), "#EXTM3U\ngone1.mp3\n/nowhere/gone2.wav\n"));
    QVERIFY(writeText(path("empty.m3u"), "#EXTM3U\n"));
    QVERIFY(QDir(m_dir.path()).mkpath("folder.mp3"));
    QVERIFY(QDir(m_dir.path()).mkpath("media"));
    for (const char *name : {"media/fifo.m3u", "media/fifo.mp3"})
        QCOMPARE(::mkfifo(QFile::encodeName(path(name)).constData(), 0644), 0);
    QVERIFY(QFile::link("/dev/zero", path("zero.m3u")));
    QVERIFY(QFile::link("/dev/zero", path("zero.mp3")));
    QVERIFY(writeText(path("huge.m3u"), "tone660.wav\n" + QByteArray(1024 * 1024, '#')));

    m_capture = std::make_unique<AudioCapture>();
    QVERIFY2(m_capture->start(&error), qPrintable(error));
    QVERIFY(m_capture->waitForMs(100));
}

void TestMediaPlayer::init()
{
    m_player = std::make_unique<MediaPlayer>();
    // Start every test from silence.
    QVERIFY(m_capture->waitForQuiet(m_capture->frames(), 100, kSilenceDb, 10000) >= 0);
}

void TestMediaPlayer::cleanup()
{
    m_player.reset();
    m_hangGuard.reset();
    QDir::setCurrent(m_startDir);
}

void TestMediaPlayer::construct_holdsNoFileAndNoBackend()
{
    // Backends are made per entry; the level, rate and single play of what
    // they play are checked by listening (output_isSixDbBelowFileLevel,
    // open_eachKindSounds, the playlist tests).
    QVERIFY(m_player->currentEntry().isEmpty());
    QVERIFY(m_player->preparedEntry().isEmpty());
    QCOMPARE(QtPlaybackBackend::liveWorkers(), 0);
    QVERIFY(qAbs(MediaPlayer::outputVolume() - 0.501f) < 0.001f);
}

void TestMediaPlayer::log_isOffUnlessEnabled()
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QSKIP("QT_LOGGING_RULES is set in this environment");
    QVERIFY(!lcPlayer().isDebugEnabled());
    QVERIFY(!lcPlayer().isInfoEnabled());
    QVERIFY(!lcPlayer().isWarningEnabled());
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.player*=true"));
    QVERIFY(lcPlayer().isWarningEnabled());
    QVERIFY(lcPlayer().isInfoEnabled());
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(!lcPlayer().isWarningEnabled());
}

void TestMediaPlayer::open_eachKindSounds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("minDb");
    QTest::newRow("WAV") << "tone660.wav" << 660.0 << kToneDb;
    QTest::newRow("MP3") << "tone880.mp3" << 880.0 << kToneDb;
    // Synthesised MIDI plays much quieter than the test tones.
    QTest::newRow("MIDI") << "a440.mid" << 440.0 << -55.0;
}

void TestMediaPlayer::open_eachKindSounds()
{
    QFETCH(QString, file);
    QFETCH(double, frequency);
    QFETCH(double, minDb);
    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
    const qsizetype mark = m_capture->frameNow();
    m_player->open(path(file));
    const qsizetype at = hear(frequency, mark, minDb);
    QVERIFY2(at >= 0, qPrintable(QStringLiteral("%1 Hz not heard; failures: %2").arg(frequency).arg(failed.count())));
    QVERIFY(failed.isEmpty());
    // The sink was built with the player's short buffer.
    QVERIFY(audioSinksTuned() > 0);
    QVERIFY(m_capture->waitForFrames(at + m_capture->msToFrames(300)));
    qInfo("%s: %.0f Hz at %.1f dB", qPrintable(file), frequency,
          toneLevelDb(m_capture->span(at, at + m_capture->msToFrames(300)), frequency, m_capture->sampleRate()));
}

void TestMediaPlayer::play_leavesPulseDeviceProviderOff()
{
    // Qt's backend starts GStreamer's device monitor on first use; the
    // PulseAudio provider in it loses a request on every stream event (about
    // 700 bytes each play), so the player keeps it from starting.
    QSignalSpy finished(m_player.get(), &MediaPlayer::finished);
    const qsizetype mark = m_capture->frameNow();
    m_player->open(path("tone660.wav"));
    QVERIFY(hear(660.0, mark) >= 0);
    QVERIFY(waitFinished(finished));
    QVERIFY(!pulseDeviceProviderRunning());
}

void TestMediaPlayer::open_playlistPlaysEntriesInOrder_data()
{
    QTest::addColumn<QByteArray>("playlist");
    QTest::addColumn<int>("skipped");
    QTest::newRow("two entries, relative")
        << QByteArray("#EXTM3U\ntone500.wav\ntone1000.wav\n") << 0;
    QTest::newRow("missing entry between is skipped")
        << QByteArray("tone500.wav\nnot-there.mp3\ntone1000.wav\n") << 1;
    QTest::newRow("missing entry in another letter case is found")
        << QByteArray("TONE500.WAV\ntone1000.wav\n") << 0;
    QTest::newRow("unplayable entry between is skipped")
        << QByteArray("tone500.wav\ntext.mp3\ntone1000.wav\n") << 1;
    QTest::newRow("UTF-8 BOM, CR LF, absolute second entry")
        << QByteArray("\xEF\xBB\xBFtone500.wav\r\n@DIR@/tone1000.wav\r\n") << 0;
}

void TestMediaPlayer::open_playlistPlaysEntriesInOrder()
{
    QFETCH(QByteArray, playlist);
    QFETCH(int, skipped);
    playlist.replace("@DIR@", m_dir.path().toUtf8());
    QVERIFY(writeText(path("list.m3u"), playlist));
    QSignalSpy started(m_player.get(), &MediaPlayer::entryStarted);
    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
    QSignalSpy missing(m_player.get(), &MediaPlayer::entryMissing);
    QSignalSpy finished(m_player.get(), &MediaPlayer::finished);

    const qsizetype mark = m_capture->frameNow();
    m_player->open(path("list.m3u"));
    const qsizetype first = hear(500.0, mark);
    QVERIFY2(first >= 0, "first entry not heard");
    const qsizetype second = hear(1000.0, mark);
    QVERIFY2(second >= 0, "second entry not heard");
    QVERIFY2(second > first + m_capture->msToFrames(300), "entries overlapped or came in the wrong order");
    // The first entry had ended before the second began.
    const auto during = m_capture->span(second + m_capture->msToFrames(50), second + m_capture->msToFrames(300));
    QVERIFY(toneLevelDb(during, 500.0, m_capture->sampleRate()) < kToneDb);

    QVERIFY(waitFinished(finished));
    QCOMPARE(failed.count() + missing.count(), skipped);
    QStringList failedEntries;
    for (const auto &args : failed)
        failedEntries << args.at(0).toString();
    for (const auto &args : missing)
        failedEntries << args.at(0).toString();
    QStringList played;
    for (const auto &args : started) {
        if (!failedEntries.contains(args.at(0).toString()))
            played << args.at(0).toString();
    }
    QCOMPARE(played, (QStringList{path("tone500.wav"), path("tone1000.wav")}));
}

void TestMediaPlayer::output_isSixDbBelowFileLevel()
{
    const auto file = toneSamples({{1000.0, 1500, 0.5}}, 48000);
    const double fileDb = rmsDb(Samples(file).subspan(24000, 48000));

    const qsizetype mark = m_capture->frameNow();
    m_player->open(path("level1k.wav"));
    const qsizetype at = hear(1000.0, mark);
    QVERIFY(at >= 0);
    // One second from the steady middle of the tone.
    const qsizetype from = at + m_capture->msToFrames(250);
    const qsizetype to = from + m_capture->msToFrames(1000);
    QVERIFY(m_capture->waitForFrames(to));
    // The level of the median 50 ms block: a gap where a busy machine
    // dropped a few blocks of the stream says nothing about the volume.
    const qsizetype block = m_capture->msToFrames(50);
    std::vector<double> blocks;
    for (qsizetype b = from; b + block <= to; b += block)
        blocks.push_back(rmsDb(m_capture->span(b, b + block)));
    std::nth_element(blocks.begin(), blocks.begin() + qsizetype(blocks.size() / 2), blocks.end());
    const double heardDb = blocks[blocks.size() / 2];
    const double drop = fileDb - heardDb;
    qInfo("file %.2f dB, heard %.2f dB, drop %.2f dB", fileDb, heardDb, drop);
    QVERIFY2(qAbs(drop - 6.0) <= 0.5,
             qPrintable(QStringLiteral("file %1 dB, heard %2 dB, drop %3 dB").arg(fileDb).arg(heardDb).arg(drop)));
}

void TestMediaPlayer::open_whilePlaying_replacesIt()
{
    const qsizetype mark = m_capture->frameNow();
    m_player->open(path("long600.wav"));
    QVERIFY(hear(600.0, mark) >= 0);

    m_player->open(path("long900.wav"));
    const qsizetype replaced = hear(900.0, mark);
    QVERIFY(replaced >= 0);
    // From 100 ms after the new file started, the old one is gone.
    const qsizetype from = replaced + m_capture->msToFrames(100);
    QVERIFY(m_capture->waitForFrames(from + m_capture->msToFrames(1000)));
    const auto after = m_capture->span(from, from + m_capture->msToFrames(1000));
    QVERIFY2(toneLevelDb(after, 600.0, m_capture->sampleRate()) < kSilenceDb + 10,
             "the first file kept playing under the second");
    QVERIFY(toneLevelDb(after, 900.0, m_capture->sampleRate()) > kToneDb);
    QCOMPARE(m_player->currentEntry(), path("long900.wav"));
}

// While a real file sounds, the player tells what it is, its length as the
// media framework reads it, and how far it has got, about once a second;
// 停号 makes it say that nothing plays.
void TestMediaPlayer::progress_whatSoundsItsLengthAndHowFarThenNothing()
{
    using namespace std::chrono_literals;
    QList<Player::Progress> told;
    m_player->setProgressListener([&told](const Player::Progress &progress) { told << progress; });
    const qsizetype mark = m_capture->frameNow();
    m_player->open(path("long600.wav"));
    QVERIFY(hear(600.0, mark) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty() && told.constLast().position >= 1s, 4000);
    const Player::Progress progress = told.constLast();
    QCOMPARE(progress.entry, path("long600.wav"));
    QVERIFY2(progress.duration >= 3900ms && progress.duration <= 4100ms,
             qPrintable(QString::number(progress.duration.count())));
    QVERIFY(progress.position < 2500ms);
    m_player->stop();
    QVERIFY(told.constLast().entry.isEmpty());
    m_player->setProgressListener({});
}

void TestMediaPlayer::stop_silencesWithinHundredMs()
{
    for (int round = 0; round < 3; ++round) {
        const qsizetype mark = m_capture->frameNow();
        m_player->open(path("long600.wav"));
        const qsizetype at = hear(600.0, mark);
        QVERIFY(at >= 0);
        QVERIFY(m_capture->waitForMs(200));

        const qint64 issued = AudioCapture::nowNs();
        m_player->stop();
        const qsizetype stopAt = m_capture->frameAt(issued);
        const qsizetype quietFrom = m_capture->waitForQuiet(stopAt, 300, kSilenceDb, 5000);
        QVERIFY2(quietFrom >= 0, "still sounding after stop");
        const double lagMs = m_capture->framesToMs(quietFrom - stopAt);
        QVERIFY2(lagMs <= 100.0, qPrintable(QStringLiteral("sound went on %1 ms after stop").arg(lagMs)));
        qInfo("silent %.1f ms after stop", lagMs);
        QVERIFY(m_player->currentEntry().isEmpty());
    }
}

void TestMediaPlayer::stop_endsWholePlaylist()
{
    QVERIFY(writeText(path("pair.m3u"), "long600.wav\ntone1000.wav\n"));
    QSignalSpy started(m_player.get(), &MediaPlayer::entryStarted);
    const qsizetype mark = m_capture->frameNow();
    m_player->open(path("pair.m3u"));
    QVERIFY(hear(600.0, mark) >= 0);
    QCOMPARE(m_player->pendingEntries().size(), 1);

    const qsizetype stopAt = m_capture->frameNow();
    m_player->stop();
    QVERIFY(m_player->pendingEntries().isEmpty());
    // Had the list gone on, the second entry would start at once.
    const qsizetype quiet = m_capture->waitForQuiet(stopAt, 1000, kSilenceDb, 5000);
    QVERIFY(quiet >= 0);
    QCOMPARE(started.count(), 1);
    QVERIFY(findTone(m_capture->span(0), 1000.0, m_capture->sampleRate(), kToneDb, stopAt) < 0);
}

void TestMediaPlayer::stop_whenNothingPlays_isHarmless()
{
    m_player->stop();
    m_player->stop();
    QVERIFY(m_player->currentEntry().isEmpty());
    const qsizetype mark = m_capture->frameNow();
    m_player->open(path("tone660.wav"));
    QVERIFY(hear(660.0, mark) >= 0);
}

void TestMediaPlayer::open_sameFileAfterItEnded_isHeardAgain()
{
    QSignalSpy finished(m_player.get(), &MediaPlayer::finished);
    for (int round = 1; round <= 4; ++round) {
        finished.clear();
        const qsizetype mark = m_capture->frameNow();
        m_player->open(path("short750.wav"));
        QVERIFY2(hear(750.0, mark) >= 0, qPrintable(QStringLiteral("play %1 was silent").arg(round)));
        QVERIFY(waitFinished(finished));
        QVERIFY(m_capture->waitForQuiet(m_capture->frameNow(), 100, kSilenceDb, 5000) >= 0);
    }
    // Each play had a backend object of its own; the used ones are gone.
    QTRY_COMPARE(QtPlaybackBackend::liveWorkers(), 0);
}

void TestMediaPlayer::open_bareName_usesCurrentDirectory()
{
    QVERIFY(QDir(m_dir.path()).mkpath("a"));
    QVERIFY(QDir(m_dir.path()).mkpath("b"));
    QVERIFY(writeToneWav(path("a/call.wav"), {{550.0, 400, 0.5}}));
    QVERIFY(writeToneWav(path("b/call.wav"), {{1100.0, 400, 0.5}}));

    QVERIFY(QDir::setCurrent(path("b")));
    qsizetype mark = m_capture->frameNow();
    m_player->open(QStringLiteral("call.wav"));
    QVERIFY(hear(1100.0, mark) >= 0);
    QCOMPARE(m_player->currentEntry(), path("b/call.wav"));

    QVERIFY(QDir::setCurrent(path("a")));
    mark = m_capture->frameNow();
    m_player->stop();
    m_player->open(QStringLiteral("call.wav"));
    QVERIFY(hear(550.0, mark) >= 0);
    QCOMPARE(m_player->currentEntry(), path("a/call.wav"));
}

void TestMediaPlayer::open_standInCallByBareName_sounds()
{
    const QString sounds = qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/data/sounds");
    QVERIFY(QFile::exists(sounds + QStringLiteral("/起床号.mp3")));
    QVERIFY(QDir::setCurrent(sounds));
    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
    const qsizetype mark = m_capture->frameNow();
    m_player->open(QStringLiteral("起床号.mp3"));
    QVERIFY(m_capture->waitForMs(1500));
    QVERIFY(failed.isEmpty());
    QVERIFY2(rmsDb(m_capture->span(mark)) > -40.0, "the stand-in reveille was not heard");
}

void TestMediaPlayer::open_failure_leavesSilenceAndNextOpenPlays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bare");
    // How it is reported: "missing" (entryMissing, no such file after path
    // resolution) or "failed" (entryFailed, there but not playable), and
    // how many times.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("reports");
    // The reason of the first failure, where it matters; null: not checked.
    QTest::addColumn<QString>("reason");
    const QString fifo = QStringLiteral("not a regular file but a FIFO (named pipe)");
    const QString device = QStringLiteral("not a regular file but a character device");
    QTest::newRow("missing file") << "no-such-call.mp3" << false << "missing" << 1 << QString();
    QTest::newRow("placeholder name") << QStringLiteral("未设定") << true << "missing" << 1 << QString();
    QTest::newRow("empty name") << QString() << true << "failed" << 1 << QString();
    QTest::newRow("text named .mp3") << "text.mp3" << false << "failed" << 1 << QString();
    QTest::newRow("ID3 header without audio") << "id3only.mp3" << false << "failed" << 1 << QString();
    QTest::newRow("empty WAV") << "empty.wav" << false << "failed" << 1 << QString();
    QTest::newRow("folder named .mp3") << "folder.mp3" << false << "failed" << 1
                                       << QStringLiteral("not a regular file but a folder");
    QTest::newRow("playlist of missing entries") << "allmissing.m3u" << false << "missing" << 2 << QString();
    QTest::newRow("playlist without entries") << "empty.m3u" << false << "failed" << 1 << QString();
    QTest::newRow("missing playlist") << "gone.m3u" << false << "missing" << 1 << QString();
    // Opening a FIFO waits for a writer, and a device never ends: each is
    // refused by its type, at once, and holds up nothing after it.
    QTest::newRow("FIFO named like a playlist") << "media\\fifo.m3u" << true << "failed" << 1 << fifo;
    QTest::newRow("FIFO named like a sound file") << "media\\fifo.mp3" << true << "failed" << 1 << fifo;
    QTest::newRow("playlist linked to an endless device") << "zero.m3u" << false << "failed" << 1 << device;
    QTest::newRow("sound file linked to an endless device") << "zero.mp3" << false << "failed" << 1 << device;
    QTest::newRow("playlist over the size limit") << "huge.m3u" << false << "failed" << 1
                                                  << QStringLiteral("too large for a playlist: more than 1 MiB");
}

void TestMediaPlayer::open_failure_leavesSilenceAndNextOpenPlays()
{
    QFETCH(QString, name);
    QFETCH(bool, bare);
    QFETCH(QString, kind);
    QFETCH(int, reports);
    QFETCH(QString, reason);
    // Before FIFOs were refused, the player waited on one for ever, and so
    // did its destructor (cleanup).
    m_hangGuard.emplace(60);
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
    QSignalSpy missing(m_player.get(), &MediaPlayer::entryMissing);
    QSignalSpy finished(m_player.get(), &MediaPlayer::finished);

    // Something plays when the failing open comes, as with the matcher's
    // stop-then-open.
    qsizetype mark = m_capture->frameNow();
    m_player->open(path("long600.wav"));
    QVERIFY(hear(600.0, mark) >= 0);

    m_player->stop();
    failed.clear();
    missing.clear();
    QSignalSpy sounding(m_player.get(), &MediaPlayer::entrySounding);
    const qsizetype stopAt = m_capture->frameNow();
    m_player->open(bare ? name : path(name));
    QVERIFY2(waitFinished(finished), "the failed open never came to an end");
    QCOMPARE((kind == QLatin1String("missing") ? missing : failed).count(), reports);
    QCOMPARE((kind == QLatin1String("missing") ? failed : missing).count(), 0);
    if (kind == QLatin1String("missing") && reports == 1) {
        // Named by where the file was looked for.
        QCOMPARE(missing.at(0).at(0).toString(), m_dir.filePath(name));
    }
    if (!reason.isNull())
        QCOMPARE(failed.at(0).at(1).toString(), reason);
    QVERIFY(sounding.isEmpty());
    QVERIFY(m_player->currentEntry().isEmpty());
    // Silence from shortly after the stop until well after the failure.
    QVERIFY(m_capture->waitForMs(300));
    const qsizetype quietFrom = stopAt + m_capture->msToFrames(150);
    QVERIFY2(firstAudibleFrame(m_capture->span(0), kSilenceDb, quietFrom) < 0, "a failed open made sound");

    // The next open works, and neither command blocks on the failed state.
    QElapsedTimer blocked;
    blocked.start();
    m_player->stop();
    mark = m_capture->frameNow();
    failed.clear();
    QSignalSpy sounded(m_player.get(), &MediaPlayer::entrySounding);
    m_player->open(path("tone660.wav"));
    QVERIFY2(blocked.elapsed() < 500, qPrintable(QStringLiteral("stop+open took %1 ms").arg(blocked.elapsed())));
    // What the player said of it tells a lost open from a lost tone.
    QVERIFY2(hear(660.0, mark) >= 0,
             qPrintable(QStringLiteral("the open after a failure stayed silent (the player reported %1)")
                            .arg(!failed.isEmpty()     ? "a failure: " + failed.at(0).at(1).toString()
                                 : sounded.isEmpty()  ? QStringLiteral("no sound")
                                                      : QStringLiteral("it sounding"))));

    // Nothing the failure left behind holds up the player's end.
    QElapsedTimer closing;
    closing.start();
    m_player.reset();
    QVERIFY2(closing.elapsed() < 5000, qPrintable(QStringLiteral("closing took %1 ms").arg(closing.elapsed())));
}

void TestMediaPlayer::open_streamConnectedWhileSourceIsSet_sounds()
{
    // Qt's setSource seeks through the pipeline's outputs while the
    // streaming thread connects the decoded stream to the audio output: met
    // half way, each waited for a lock the other held, and the call was
    // silent (the backend given up after five seconds). Seen once in about
    // 230 opens on a busy machine; the delays put both threads there on
    // every open.
    installWorstMomentTracer();
    g_worstMomentArmed = true;
    const auto disarm = qScopeGuard([] { g_worstMomentArmed = false; });
    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
    const qsizetype mark = m_capture->frameNow();
    m_player->open(path("tone660.wav"));
    QVERIFY2(hear(660.0, mark) >= 0, "the open stayed silent");
    QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.at(0).at(1).toString()));
}

void TestMediaPlayer::noSoundServer_playsSilentlyAndKeepsTicking()
{
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/player_probe");
    QVERIFY2(QFile::exists(probe), qPrintable(probe));
    QVERIFY(writeText(path("list-of-two.m3u"), "tone500.wav\ntone1000.wav\n"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A server address where nothing listens; an explicit address also keeps
    // libpulse from starting a daemon of its own.
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + path("no-server/native"));
    env.insert(QStringLiteral("QT_MEDIA_BACKEND"), QStringLiteral("gstreamer"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(probe, {path("tone660.wav"), path("tone880.mp3"), QStringLiteral("未设定"),
                          path("a440.mid"), path("list-of-two.m3u"), path("tone660.wav")});
    QVERIFY2(process.waitForFinished(60000), "the player hung without a sound server");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString report = QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    qInfo("%s", qPrintable(report));
    QVERIFY2(report.startsWith(QLatin1String("outputs=0 ")), "the probe found a sound server after all");
    // The stand-in clock went on through all six opens: about 2.4 s of
    // 50 ms ticks, and no stall of a second.
    const QRegularExpression fields(QStringLiteral("ticks=(\\d+) max_gap_ms=(\\d+) opened=6"));
    const auto match = fields.match(report);
    QVERIFY2(match.hasMatch(), qPrintable(report));
    QVERIFY(match.captured(1).toInt() >= 30);
    QVERIFY2(match.captured(2).toInt() < 1000, "the event loop was blocked");
}

void TestMediaPlayer::open_firstTenMillisecondsReachTheOutput_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("prepared");
    QTest::newRow("WAV") << "lead.wav" << false;
    QTest::newRow("MP3") << "lead.mp3" << false;
    QTest::newRow("WAV, prepared") << "lead.wav" << true;
    QTest::newRow("MP3, prepared") << "lead.mp3" << true;
}

void TestMediaPlayer::open_firstTenMillisecondsReachTheOutput()
{
    QFETCH(QString, file);
    QFETCH(bool, prepared);
    QSignalSpy sounding(m_player.get(), &MediaPlayer::entrySounding);
    if (prepared) {
        const qsizetype preparedAt = m_capture->frameNow();
        m_player->prepare(path(file));
        QTRY_COMPARE_WITH_TIMEOUT(m_player->preparedEntry(), path(file), 10000);
        // Ready and waiting, it makes no sound of its own.
        QVERIFY(m_capture->waitForMs(300));
        QVERIFY2(firstAudibleFrame(m_capture->span(0), kSilenceDb, preparedAt) < 0,
                 "the prepared file sounded before it was opened");
    }
    const qsizetype mark = m_capture->frameNow();
    m_player->stop();
    m_player->open(path(file));
    QVERIFY(hear(1000.0, mark) >= 0);
    const qsizetype audible = firstAudibleFrame(m_capture->span(0), -40.0, mark);
    QVERIFY(audible >= 0);
    // Where the file's sound begins: the first few milliseconds that hold
    // either of its tones. Anything else that reaches the output first (a
    // click as another stream is torn down) is not the file's start.
    const qsizetype step = m_capture->msToFrames(1);
    const qsizetype window = m_capture->msToFrames(4);
    qsizetype first = -1;
    for (qsizetype at = audible; at < audible + m_capture->msToFrames(200); at += step) {
        const auto part = m_capture->span(at, at + window);
        if (toneLevelDb(part, 3000.0, m_capture->sampleRate()) > -30.0
            || toneLevelDb(part, 1000.0, m_capture->sampleRate()) > -30.0) {
            first = at;
            break;
        }
    }
    QVERIFY2(first >= 0, "neither of the file's tones was heard");
    // The 10 ms marker leads what was heard: a start cut short by the sink
    // would begin with the 1 kHz tone.
    const auto lead = m_capture->span(first, first + m_capture->msToFrames(10));
    const double leadDb = toneLevelDb(lead, 3000.0, m_capture->sampleRate());
    const double bodyDb = toneLevelDb(lead, 1000.0, m_capture->sampleRate());
    qInfo("%s%s: first 10 ms at 3 kHz %.1f dB, at 1 kHz %.1f dB (%.1f ms after the first audible sample)",
          qPrintable(file), prepared ? " (prepared)" : "", leadDb, bodyDb, m_capture->framesToMs(first - audible));
    QVERIFY2(leadDb > -24.0 && leadDb > bodyDb + 6.0, "the first 10 ms of the file were not heard");
    QTRY_COMPARE(sounding.count(), 1);
    QCOMPARE(sounding.at(0).at(0).toString(), path(file));
}

void TestMediaPlayer::open_firstSampleSoundsTheStartDelayAfterTheOpen_data()
{
    // Longer than the work of starting takes, even in this build: the work
    // of a cold open takes tens of milliseconds, a prepared start a few.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<int>("delayMs");
    // The moment named by the caller (openAt), the player's own delay none.
    QTest::addColumn<bool>("momentGiven");
    QTest::newRow("WAV") << "lead.wav" << false << 400 << false;
    QTest::newRow("MP3") << "lead.mp3" << false << 400 << false;
    QTest::newRow("WAV, prepared") << "lead.wav" << true << 120 << false;
    QTest::newRow("MP3, prepared") << "lead.mp3" << true << 120 << false;
    QTest::newRow("WAV, its moment given") << "lead.wav" << false << 400 << true;
    QTest::newRow("MP3, prepared, its moment given") << "lead.mp3" << true << 120 << true;
}

void TestMediaPlayer::open_firstSampleSoundsTheStartDelayAfterTheOpen()
{
    // The sink waits out what is left of the delay once it plays: the file
    // sounds that long after the open, however long starting took, and
    // whole, from its first sample.
    QFETCH(QString, file);
    QFETCH(bool, prepared);
    QFETCH(int, delayMs);
    QFETCH(bool, momentGiven);
    m_player->setStartDelay(std::chrono::milliseconds(momentGiven ? 0 : delayMs));
    if (prepared) {
        m_player->prepare(path(file));
        QTRY_COMPARE_WITH_TIMEOUT(m_player->preparedEntry(), path(file), 10000);
    }
    const qsizetype mark = m_capture->frameNow();
    m_player->stop();
    if (momentGiven)
        m_player->openAt(path(file), std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs));
    else
        m_player->open(path(file));
    QVERIFY(hear(1000.0, mark) >= 0);
    const qsizetype audible = firstAudibleFrame(m_capture->span(0), -40.0, mark);
    QVERIFY(audible >= 0);
    const double onsetMs = m_capture->framesToMs(audible - mark);
    const auto lead = m_capture->span(audible, audible + m_capture->msToFrames(10));
    const double leadDb = toneLevelDb(lead, 3000.0, m_capture->sampleRate());
    // A late render of the test sink can place the stream earlier than it began.
    const double renderLatenessMs = m_capture->renderLatenessMs(mark, audible);
    qInfo("%s%s: first sample %.1f ms after the open (delay %d ms), first 10 ms at 3 kHz %.1f dB, "
          "the sink rendered up to %.1f ms late meanwhile",
          qPrintable(file), prepared ? " (prepared)" : "", onsetMs, delayMs, leadDb, renderLatenessMs);
    QVERIFY2(onsetMs >= delayMs - 2.0 - renderLatenessMs, "the file sounded before its moment");
    QVERIFY2(onsetMs <= delayMs + 40.0, "the file sounded well after its moment");
    QVERIFY2(leadDb > -24.0, "the file's first 10 ms were not heard");
}

void TestMediaPlayer::open_shortClick_isHeardToItsEnd_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("prepared");
    QTest::newRow("WAV") << "click40.wav" << false;
    QTest::newRow("MP3") << "click40.mp3" << false;
    QTest::newRow("WAV, prepared") << "click40.wav" << true;
}

void TestMediaPlayer::open_shortClick_isHeardToItsEnd()
{
    // The sink reports the end of a file before its last samples sound, and
    // the pipeline is paused then: without the silence behind them, a 40 ms
    // click was heard for 15 ms, or not at all.
    QFETCH(QString, file);
    QFETCH(bool, prepared);
    if (prepared) {
        m_player->prepare(path(file));
        QTRY_COMPARE_WITH_TIMEOUT(m_player->preparedEntry(), path(file), 10000);
    }
    for (int round = 0; round < 3; ++round) {
        QVERIFY(m_capture->waitForQuiet(m_capture->frameNow(), 100, kSilenceDb, 5000) >= 0);
        const qsizetype mark = m_capture->frameNow();
        m_player->stop();
        m_player->open(path(file));
        qsizetype first = -1;
        QVERIFY2(QTest::qWaitFor([&] {
                     first = firstAudibleFrame(m_capture->span(0), -40.0, mark);
                     return first >= 0;
                 }, 3000),
                 "the click was not heard at all");
        QVERIFY(m_capture->waitForMs(300));
        const double heardMs =
            m_capture->framesToMs(lastAudibleFrame(m_capture->span(0), -40.0, first) - first);
        qInfo("%s%s round %d: heard %.1f ms of 40", qPrintable(file), prepared ? " (prepared)" : "", round,
              heardMs);
        QVERIFY2(heardMs > 30.0, qPrintable(QStringLiteral("only %1 ms of the click were heard").arg(heardMs)));
        if (prepared)
            break; // only the first open finds it prepared
    }
}

void TestMediaPlayer::open_preparedFileChanged_playsWhatItHoldsNow_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("another file renamed over it") << false;
    QTest::newRow("rewritten in place") << true;
}

void TestMediaPlayer::open_preparedFileChanged_playsWhatItHoldsNow()
{
    QFETCH(bool, inPlace);
    const QString call = path("changing.wav");
    QVERIFY(writeToneWav(call, {{600.0, 600, 0.5}}));
    m_player->prepare(call);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->preparedEntry(), call, 10000);

    // Same length and format, another pitch.
    if (inPlace) {
        QVERIFY(writeToneWav(call, {{900.0, 600, 0.5}}));
    } else {
        QVERIFY(writeToneWav(path("new.wav"), {{900.0, 600, 0.5}}));
        QVERIFY(::rename(QFile::encodeName(path("new.wav")).constData(), QFile::encodeName(call).constData()) == 0);
    }
    const qsizetype mark = m_capture->frameNow();
    m_player->stop();
    m_player->open(call);
    QVERIFY2(hear(900.0, mark) >= 0, "the file as it is now was not played");
    QVERIFY(m_capture->waitForMs(300));
    QVERIFY2(findTone(m_capture->span(0), 600.0, m_capture->sampleRate(), kToneDb, mark) < 0,
             "the prepared, outdated sound was played");
}

void TestMediaPlayer::calls_returnAtOnce_whateverTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("data chunk claiming 4 GB") << "claims4g-data.wav";
    QTest::newRow("LIST chunk claiming 4 GB") << "claims4g-list.wav";
    QTest::newRow("text named .mp3") << "text.mp3";
    QTest::newRow("missing file") << "no-such-call.mp3";
}

void TestMediaPlayer::calls_returnAtOnce_whateverTheFile()
{
    QFETCH(QString, file);
    // Every call only hands work on; a bound far above that still catches a
    // caller held up by the backend (a state change after an error waits a
    // second).
    constexpr qint64 boundMs = 250;
    qint64 slowest = 0;
    QElapsedTimer call;
    auto timed = [&](auto &&command) {
        call.start();
        command();
        slowest = std::max(slowest, call.elapsed());
    };
    // The pauses let the backend's work on the file get under way, to
    // whatever state the file brings it (loading, an error, playing): the
    // calls that follow meet it there, at no particular event, which is
    // what is tested.
    timed([&] { m_player->prepare(path(file)); });
    QTest::qWait(300);
    timed([&] { m_player->stop(); });
    timed([&] { m_player->open(path(file)); });
    QTest::qWait(400);
    const qsizetype mark = m_capture->frameNow();
    timed([&] { m_player->stop(); });
    timed([&] { m_player->open(path("tone660.wav")); });
    QVERIFY2(slowest < boundMs, qPrintable(QStringLiteral("a call took %1 ms").arg(slowest)));
    // The next call after it sounds at once.
    QVERIFY2(hear(660.0, mark, kToneDb, 3000) >= 0, "the call after it was not heard");
    qInfo("slowest call %lld ms; the next call sounded %.0f ms after its open", static_cast<long long>(slowest),
          m_capture->framesToMs(firstAudibleFrame(m_capture->span(0), -40.0, mark) - mark));
}

void TestMediaPlayer::soundServerRestart_nextCallSounds()
{
    const QString problem = SoundServerRestart::problem();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    QSignalSpy sounding(m_player.get(), &MediaPlayer::entrySounding);

    // Something plays, and a standby is ready for the next call, when the
    // server goes away.
    qsizetype mark = m_capture->frameNow();
    m_player->open(path("long600.wav"));
    QVERIFY(hear(600.0, mark) >= 0);
    m_player->prepare(path("tone660.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(m_player->preparedEntry(), path("tone660.wav"), 10000);

    SoundServerRestart server;
    QVERIFY2(server.stop(), qPrintable(server.error()));
    // Calls while the server is away go silent, and hold nothing up.
    QElapsedTimer blocked;
    blocked.start();
    m_player->stop();
    m_player->open(path("tone880.mp3"));
    QVERIFY2(blocked.elapsed() < 500, qPrintable(QStringLiteral("stop+open took %1 ms").arg(blocked.elapsed())));
    // The server stays away for a second: the outage is the behaviour tested.
    QTest::qWait(1000);
    QVERIFY2(server.start(), qPrintable(server.error()));

    // A capture of the new server's loopback (the one before lost its
    // stream with the server).
    // Qt's audio engine reconnects in its own time.
    m_capture.reset();
    m_capture = std::make_unique<AudioCapture>();
    QString error;
    QVERIFY2(QTest::qWaitFor([&] { return m_capture->start(&error); }, 15000), qPrintable(error));
    QVERIFY(m_capture->waitForMs(300));

    // The next call plays: the standby prepared for the old server is not
    // used, and the cold path finds the new one.
    sounding.clear();
    mark = m_capture->frameNow();
    m_player->stop();
    m_player->open(path("tone660.wav"));
    QVERIFY2(hear(660.0, mark, kToneDb, 10000) >= 0, "the first call after the restart was not heard");
    QTRY_COMPARE_WITH_TIMEOUT(sounding.count(), 1, 5000);
    QCOMPARE(sounding.at(0).at(0).toString(), path("tone660.wav"));

    // And so does a prepared one.
    m_player->prepare(path("tone1000.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(m_player->preparedEntry(), path("tone1000.wav"), 10000);
    mark = m_capture->frameNow();
    m_player->stop();
    m_player->open(path("tone1000.wav"));
    QVERIFY2(hear(1000.0, mark, kToneDb, 10000) >= 0, "a prepared call after the restart was not heard");
}

QTEST_GUILESS_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
