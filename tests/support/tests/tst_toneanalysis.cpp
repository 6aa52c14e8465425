// The listening helpers are checked on signals made here, so a failing audio
// test can be trusted to point at the player and not at its measuring tape.
#include "toneanalysis.h"
#include "tonefile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace corvane::testsupport;

// Each test builds its signal with toneSamples, so the expected values follow from the segment
// parameters alone.
class TestToneAnalysis : public QObject
{
    Q_OBJECT
private slots:
    void toneLevel_matchesAmplitude_data();
    void toneLevel_matchesAmplitude();
    void toneLevel_ignoresOtherTone();
    void rms_ofSineIsThreeDbBelowPeak();
    void findTone_locatesStartOfSecondTone();
    void audibleFrames_boundTheSignal();
    void writeWav_writesPcmHeaderAndSamples();
};

void TestToneAnalysis::toneLevel_matchesAmplitude_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("amplitude");
    QTest::newRow("full scale 1 kHz") << 1000.0 << 1.0;
    QTest::newRow("half scale 440 Hz") << 440.0 << 0.5;
    QTest::newRow("quiet 3 kHz") << 3000.0 << 0.01;
    // 200 ms holds 104.65 cycles of 523.25 Hz, not a whole number, so this row checks the level of
    // a tone that does not sit on a whole-cycle frequency.
    QTest::newRow("off-bin 523.25 Hz") << 523.25 << 0.25;
}

void TestToneAnalysis::toneLevel_matchesAmplitude()
{
    QFETCH(double, frequency);
    QFETCH(double, amplitude);
    // A ramp of 0 keeps the whole window at full amplitude, since a fade would pull the measured
    // level down.
    const auto s = toneSamples({{frequency, 200, amplitude, 0.0}}, 48000);
    // Amplitude 0.5 is expected at -6.02 dB and 0.01 at -40 dB.
    const double expected = 20.0 * std::log10(amplitude);
    QVERIFY2(std::abs(toneLevelDb(s, frequency, 48000) - expected) < 0.1,
             qPrintable(QString::number(toneLevelDb(s, frequency, 48000))));
}

void TestToneAnalysis::toneLevel_ignoresOtherTone()
{
    const auto s = toneSamples({{880.0, 100, 0.8, 0.0}}, 48000);
    QVERIFY(toneLevelDb(s, 660.0, 48000) < -60.0);
}

void TestToneAnalysis::rms_ofSineIsThreeDbBelowPeak()
{
    const auto s = toneSamples({{1000.0, 500, 0.5, 0.0}}, 48000);
    // A sine's RMS is its peak over √2, so amplitude 0.5 gives -6.02 - 3.01 = -9.03 dB.
    QVERIFY(std::abs(rmsDb(s) - (20.0 * std::log10(0.5) - 3.0103)) < 0.05);
    QVERIFY(std::abs(peakDb(s) - 20.0 * std::log10(0.5)) < 0.05);
    const std::vector<float> silence(100, 0.0f);
    // All-zero samples sum to 0, which toDb turns into the -200 floor.
    QCOMPARE(rmsDb(silence), -200.0);
}

void TestToneAnalysis::findTone_locatesStartOfSecondTone()
{
    const auto s = toneSamples({{440.0, 300, 0.5}, {0.0, 100}, {880.0, 300, 0.5}}, 48000);
    // A 2048-frame window (about 42.7 ms) stepped by 64 frames (about 1.3 ms); the 440 Hz tone
    // before it must not count toward 880 Hz.
    const qsizetype at = findTone(s, 880.0, 48000, -12.0, 0, 2048, 64);
    QVERIFY(at > 0);
    // The window reaches -12 dB once most of it overlaps the tone that starts at 400 ms.
    const double ms = at * 1000.0 / 48000;
    QVERIFY2(ms > 360 && ms < 400, qPrintable(QString::number(ms)));
    // No 1320 Hz is present, so no window reaches even -40 dB.
    QCOMPARE(findTone(s, 1320.0, 48000, -40.0), qsizetype(-1));
}

void TestToneAnalysis::audibleFrames_boundTheSignal()
{
    const auto s = toneSamples({{0.0, 100}, {1000.0, 100, 0.5, 0.0}, {0.0, 100}}, 48000);
    const qsizetype first = firstAudibleFrame(s, -40.0);
    const qsizetype last = lastAudibleFrame(s, -40.0);
    // The tone starts at frame 4800 with sin(0) = 0, so the first audible frame lands a sample or
    // so later; 48 frames is a 1 ms margin.
    QVERIFY(first >= 4800 && first < 4800 + 48);
    QVERIFY(last < 9600 && last > 9600 - 48);
    // From frame 9600 on only the trailing silence remains.
    QCOMPARE(firstAudibleFrame(s, -40.0, 9600), qsizetype(-1));
}

void TestToneAnalysis::writeWav_writesPcmHeaderAndSamples()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.wav"));
    // 10 ms at 44.1 kHz is 441 frames, each 4 bytes in 16-bit stereo.
    QVERIFY(writeToneWav(path, {{1000.0, 10, 0.5}}, 44100, 2));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    QCOMPARE(b.left(4), QByteArray("RIFF"));
    QCOMPARE(b.mid(8, 8), QByteArray("WAVEfmt "));
    // In the 44-byte header that writeWav writes, the channel count is at byte 22, the sample rate
    // at 24 and the data size at 40.
    QCOMPARE(qFromLittleEndian<quint16>(b.constData() + 22), quint16(2));
    QCOMPARE(qFromLittleEndian<quint32>(b.constData() + 24), quint32(44100));
    QCOMPARE(qFromLittleEndian<quint32>(b.constData() + 40), quint32(441 * 2 * 2));
    QCOMPARE(b.size(), 44 + 441 * 4);
}

QTEST_GUILESS_MAIN(TestToneAnalysis)
#include "tst_toneanalysis.moc"
