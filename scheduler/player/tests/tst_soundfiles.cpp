// The sound files a unit brings from its old PC, heard through the real
// player on the test sound server: WAV files of every kind that recorders
// and converters write play for their whole length at their level, and a
// MIDI call sounds about as loud as an MP3 call. The fixtures are made here,
// by sox, lame and a few lines of MIDI.
#include "audiocapture.h"
#include "mediafixtures.h"
#include "mediaplayer.h"
#include "soundserver.h"
#include "tonefile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// The test tones are written at -6 dBFS and play at -12 dBFS.
constexpr double kToneDb = -30.0;
constexpr double kSilenceDb = -60.0;

} // namespace

class TestSoundFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wav_heardForItsWholeLength_data();
    void wav_heardForItsWholeLength();
    void wav_preparedRepairedFile_isAReadyStandby();
    void midi_trumpetPeaksNearAnMp3AtFullScale();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Plays `file` and waits until it has ended and the sink is quiet again.
    // Returns the frame where it became audible, or -1.
    qsizetype playToEnd(const QString &file, double frequency, double minDb);

    QTemporaryDir m_dir;
    std::unique_ptr<AudioCapture> m_capture;
    std::unique_ptr<MediaPlayer> m_player;
};

void TestSoundFiles::initTestCase()
{
    CORVANE_REQUIRE_SOUND_SERVER();
    QVERIFY(m_dir.isValid());
    // Copies the player makes of files it repairs go to a cache of this test.
    qputenv("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
    m_capture = std::make_unique<AudioCapture>();
    QString error;
    QVERIFY2(m_capture->start(&error), qPrintable(error));
    QVERIFY(m_capture->waitForMs(100));
}

void TestSoundFiles::init()
{
    m_player = std::make_unique<MediaPlayer>();
    QVERIFY(m_capture->waitForQuiet(m_capture->frames(), 100, kSilenceDb, 10000) >= 0);
}

void TestSoundFiles::cleanup()
{
    m_player.reset();
}

qsizetype TestSoundFiles::playToEnd(const QString &file, double frequency, double minDb)
{
    QSignalSpy finished(m_player.get(), &MediaPlayer::finished);
    const qsizetype mark = m_capture->frameNow();
    m_player->open(file);
    const qsizetype onset = m_capture->waitForTone(frequency, minDb, mark, 8000);
    if (onset < 0)
        return -1;
    if (finished.isEmpty() && !finished.wait(20000))
        return -1;
    if (m_capture->waitForQuiet(m_capture->frameNow(), 300, kSilenceDb, 10000) < 0)
        return -1;
    return onset;
}

void TestSoundFiles::wav_heardForItsWholeLength_data()
{
    QTest::addColumn<QStringList>("soxArgs"); // @OUT@ stands for the file
    QTest::addColumn<int>("durationMs");

    // A 700 Hz tone at -6 dBFS of the given length; the format options go
    // before the output file.
    auto tone = [](const QStringList &format, const QString &length) {
        return QStringList{QStringLiteral("-n")} + format
               + QStringList{QStringLiteral("@OUT@"), QStringLiteral("synth"), length, QStringLiteral("sine"),
                             QStringLiteral("700"), QStringLiteral("vol"), QStringLiteral("0.5")};
    };
    // An odd number of 8-bit samples leaves a data chunk of odd size at the
    // end of the file, as 8-bit recorders write it.
    QTest::newRow("8-bit mono 22 kHz, odd length")
        << QStringList{"-r", "22050", "-c", "1"} + tone({"-b", "8", "-e", "unsigned-integer"}, "44101s") << 2000;
    QTest::newRow("8-bit mono 11 kHz, odd length")
        << QStringList{"-r", "11025", "-c", "1"} + tone({"-b", "8", "-e", "unsigned-integer"}, "22051s") << 2000;
    QTest::newRow("24-bit mono, odd sample count")
        << QStringList{"-r", "48000", "-c", "1"} + tone({"-b", "24"}, "96001s") << 2000;
    QTest::newRow("IMA ADPCM")
        << QStringList{"-r", "22050", "-c", "1"} + tone({"-e", "ima-adpcm"}, "2") << 2000;
    QTest::newRow("MS ADPCM")
        << QStringList{"-r", "22050", "-c", "1"} + tone({"-e", "ms-adpcm"}, "2") << 2000;
    QTest::newRow("u-law 8 kHz, odd length")
        << QStringList{"-r", "8000", "-c", "1"} + tone({"-e", "u-law"}, "16001s") << 2000;
    // sox writes 24-bit files as WAVE_FORMAT_EXTENSIBLE; mono ones name
    // their channel front centre.
    QTest::newRow("EXTENSIBLE 24-bit stereo")
        << QStringList{"-r", "48000", "-c", "2"} + tone({"-b", "24"}, "2") << 2000;
    QTest::newRow("EXTENSIBLE 24-bit mono")
        << QStringList{"-r", "48000", "-c", "1"} + tone({"-b", "24"}, "96000s") << 2000;
    QTest::newRow("16-bit stereo, as most files are")
        << QStringList{"-r", "44100", "-c", "2"} + tone({"-b", "16"}, "2") << 2000;
}

void TestSoundFiles::wav_heardForItsWholeLength()
{
    QFETCH(QStringList, soxArgs);
    QFETCH(int, durationMs);
    const QString file = path(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + QStringLiteral(".wav"));
    soxArgs.replaceInStrings(QStringLiteral("@OUT@"), file);
    QString error;
    QVERIFY2(runSox(soxArgs, &error), qPrintable(error));

    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
    const qsizetype onset = playToEnd(file, 700.0, kToneDb);
    QVERIFY2(onset >= 0, "the tone was not heard, or the player never finished");
    QVERIFY(failed.isEmpty());

    // Where the tone stands, 50 ms window by window, until it ends. A short
    // drop-out of the busy test machine may cost a window or two; a file cut
    // short or played silent for a stretch costs far more.
    const int rate = m_capture->sampleRate();
    const qsizetype window = m_capture->msToFrames(50);
    const auto samples = m_capture->span(0);
    qsizetype lastHeard = -1;
    int heardWindows = 0;
    std::vector<double> steadyLevels; // away from the fades at both ends
    for (qsizetype at = onset; at + window <= qsizetype(samples.size()); at += window) {
        const double level = toneLevelDb(samples.subspan(size_t(at), size_t(window)), 700.0, rate);
        if (level >= kToneDb) {
            lastHeard = at;
            ++heardWindows;
        }
        const double ms = m_capture->framesToMs(at - onset);
        if (ms >= 200 && ms + 250 <= durationMs)
            steadyLevels.push_back(level);
    }
    const double spanMs = m_capture->framesToMs(lastHeard + window - onset);
    const double heardMs = m_capture->framesToMs(heardWindows * window);
    qInfo("heard %.0f ms over %.0f ms of a %d ms file", heardMs, spanMs, durationMs);
    QVERIFY2(spanMs >= durationMs - 150 && spanMs <= durationMs + 300,
             qPrintable(QStringLiteral("heard over %1 ms of a %2 ms file").arg(spanMs).arg(durationMs)));
    QVERIFY2(heardMs >= 0.8 * durationMs, qPrintable(QStringLiteral("heard only %1 ms").arg(heardMs)));

    // A tone written at -6 dBFS plays 6 dB lower, whatever the file's coding
    // (the median of the windows, which a drop-out does not move).
    QVERIFY(!steadyLevels.empty());
    std::nth_element(steadyLevels.begin(), steadyLevels.begin() + steadyLevels.size() / 2, steadyLevels.end());
    const double level = steadyLevels[steadyLevels.size() / 2];
    qInfo("tone at %.1f dBFS", level);
    QVERIFY2(qAbs(level - (-12.0)) <= 1.0, qPrintable(QStringLiteral("the tone played at %1 dBFS").arg(level)));
}

void TestSoundFiles::wav_preparedRepairedFile_isAReadyStandby()
{
    // An IMA ADPCM call, which GStreamer stops at half its length: the
    // standby holds the decoded copy, and the open plays all of it.
    const QString file = path(QStringLiteral("prepared_ima.wav"));
    QString error;
    QVERIFY2(runSox({"-r", "22050", "-c", "1", "-n", "-e", "ima-adpcm", file, "synth", "2", "sine", "700", "vol",
                     "0.5"},
                    &error),
             qPrintable(error));
    m_player->prepare(file);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->preparedEntry(), file, 15000);
    const QStringList copies =
        QDir(path(QStringLiteral("cache/corvane/wav"))).entryList({QStringLiteral("*.wav")}, QDir::Files);
    QVERIFY2(!copies.isEmpty(), "no decoded copy was made while preparing");

    QSignalSpy sounding(m_player.get(), &MediaPlayer::entrySounding);
    const qsizetype onset = playToEnd(file, 700.0, kToneDb);
    QVERIFY2(onset >= 0, "the prepared call was not heard, or never finished");
    QVERIFY(m_player->preparedEntry().isEmpty()); // it was used
    const qsizetype last = lastAudibleFrame(m_capture->span(0), kSilenceDb, onset);
    const double heardMs = m_capture->framesToMs(last - onset);
    qInfo("prepared IMA ADPCM heard for %.0f ms of 2000", heardMs);
    QVERIFY2(heardMs >= 1850, qPrintable(QStringLiteral("heard for %1 ms of 2000").arg(heardMs)));
    QCOMPARE(sounding.count(), 1);
}

void TestSoundFiles::midi_trumpetPeaksNearAnMp3AtFullScale()
{
    QVERIFY(writeToneWav(path("full.wav"), {{1000.0, 1500, 1.0}}));
    QString error;
    QVERIFY2(encodeMp3(path("full.wav"), path("full.mp3"), &error), qPrintable(error));
    // C5 on the General MIDI trumpet at full velocity.
    QVERIFY(writeMidiNote(path("trumpet.mid"), 72, 56, 1500, 127));

    qsizetype onset = playToEnd(path("full.mp3"), 1000.0, kToneDb);
    QVERIFY2(onset >= 0, "the MP3 tone was not heard");
    const double mp3Peak = peakDb(m_capture->span(onset + m_capture->msToFrames(200), onset + m_capture->msToFrames(1300)));

    onset = playToEnd(path("trumpet.mid"), 523.25, -70.0);
    QVERIFY2(onset >= 0, "the MIDI trumpet was not heard");
    const double midiPeak = peakDb(m_capture->span(onset, onset + m_capture->msToFrames(2000)));

    qInfo("peak: MP3 %.1f dBFS, MIDI trumpet %.1f dBFS", mp3Peak, midiPeak);
    QVERIFY2(qAbs(midiPeak - mp3Peak) <= 6.0,
             qPrintable(QStringLiteral("MIDI peaks at %1 dBFS, the MP3 at %2 dBFS").arg(midiPeak).arg(mp3Peak)));
}

QTEST_GUILESS_MAIN(TestSoundFiles)
#include "tst_soundfiles.moc"
