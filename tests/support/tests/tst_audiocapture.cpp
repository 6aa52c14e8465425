// The capture hears what another client plays into the test sink, in order,
// at the level it was played, and ties the moment of playing to the right
// place in the recording.
#include "audiocapture.h"
#include "soundserver.h"
#include "tonefile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane::testsupport;

class TestAudioCapture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void capture_hearsTonesPlayedByAnotherClient();
    void longCapture_growsItsBufferGeometrically();

private:
    QTemporaryDir m_dir;
};

void TestAudioCapture::initTestCase()
{
    CORVANE_REQUIRE_SOUND_SERVER();
    QVERIFY(m_dir.isValid());
}

void TestAudioCapture::capture_hearsTonesPlayedByAnotherClient()
{
    const QString wav = m_dir.filePath(QStringLiteral("two.wav"));
    QVERIFY(writeToneWav(wav, {{700.0, 300, 0.5}, {0.0, 100}, {1100.0, 300, 0.25}}));

    AudioCapture capture;
    QString error;
    QVERIFY2(capture.start(&error), qPrintable(error));
    QVERIFY(capture.waitForMs(100));

    const qint64 issued = AudioCapture::nowNs();
    QProcess paplay;
    paplay.start(QStringLiteral("paplay"), {wav});
    QVERIFY2(paplay.waitForStarted(), "paplay is missing");
    const qsizetype mark = capture.frameAt(issued);

    const qsizetype low = capture.waitForTone(700.0, -20.0, mark, 5000);
    QVERIFY(low >= 0);
    const qsizetype high = capture.waitForTone(1100.0, -20.0, low, 5000);
    QVERIFY(high > low);
    QVERIFY(paplay.waitForFinished(5000));
    QVERIFY(capture.waitForMs(100));

    // Nothing was heard before the command.
    QVERIFY(firstAudibleFrame(capture.span(0, mark), -60.0) < 0);
    // The levels are those of the file: -6 dB and -12 dB.
    const qsizetype lowEnd = capture.waitForQuiet(low, 50, -60.0, 2000);
    QVERIFY(lowEnd > low);
    const qsizetype first = firstAudibleFrame(capture.span(0), -60.0, mark);
    const auto lowPart = capture.span(first + capture.msToFrames(50), first + capture.msToFrames(250));
    QVERIFY2(std::abs(toneLevelDb(lowPart, 700.0, capture.sampleRate()) + 6.02) < 0.3,
             qPrintable(QString::number(toneLevelDb(lowPart, 700.0, capture.sampleRate()))));
    qInfo("paplay start to first sound: %.1f ms", capture.framesToMs(first - mark));
}

void TestAudioCapture::longCapture_growsItsBufferGeometrically()
{
    AudioCapture capture;
    QString error;
    QVERIFY2(capture.start(&error), qPrintable(error));
    // Blocks of 20 ms come in; follow where the samples live over 3 s.
    int reads = 0;
    int moves = 0;
    const float *where = capture.mono().data();
    const qsizetype end = capture.msToFrames(3000);
    while (capture.frames() < end) {
        QVERIFY(capture.waitForFrames(capture.frames() + 1));
        ++reads;
        if (capture.mono().data() != where) {
            ++moves;
            where = capture.mono().data();
        }
    }
    qInfo("%d reads, the samples moved %d times", reads, moves);
    QVERIFY(reads >= 30);
    // Doubling needs about log2(reads) moves; growing by each block, one a read.
    QVERIFY2(moves <= 16, qPrintable(QStringLiteral("%1 moves in %2 reads").arg(moves).arg(reads)));
}

QTEST_GUILESS_MAIN(TestAudioCapture)
#include "tst_audiocapture.moc"
