// Pure helpers of the recorder: levels, the wave header, texts.
#include "audiolevel.h"
#include "recordercontroller.h"
#include "takename.h"
#include "wavformat.h"

#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace corvane;

namespace {

// Appends each sample as two little-endian bytes whatever the host's byte order, so pcm({100,
// -16384}) is one stereo frame: 100 left, -16384 right.
QByteArray pcm(std::initializer_list<qint16> samples)
{
    QByteArray out;
    for (const qint16 s : samples) {
        char b[2];
        qToLittleEndian(s, b);
        out.append(b, 2);
    }
    return out;
}

} // namespace

class TestRecorderHelpers : public QObject
{
    Q_OBJECT
private slots:
    void peakLevel_data()
    {
        // Expected peak = largest sample magnitude / 32767. For example, -16384 gives 16384/32767
        // ≈ 0.50002.
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<float>("peak");
        QTest::newRow("silence") << pcm({0, 0, 0, 0}) << 0.0f;
        QTest::newRow("empty") << QByteArray() << 0.0f;
        QTest::newRow("full scale positive") << pcm({0, 32767}) << 1.0f;
        // -32768 is counted as full scale, 1.0, rather than 32768/32767.
        QTest::newRow("most negative counts as full scale") << pcm({-32768, 0}) << 1.0f;
        QTest::newRow("half scale in the right channel") << pcm({100, -16384}) << 16384.0f / 32767.0f;
        // Three bytes hold one whole sample; the stray 0x7f byte is not read as a sample.
        QTest::newRow("odd trailing byte ignored") << pcm({1000}) + QByteArray("\x7f", 1) << 1000.0f / 32767.0f;
    }
    void peakLevel()
    {
        QFETCH(QByteArray, block);
        QFETCH(float, peak);
        // QCOMPARE on float is a fuzzy comparison, so computed quotients match the written ones.
        QCOMPARE(peakLevelInt16(block), peak);
    }

    void meterPosition_isLinearInDecibels()
    {
        QCOMPARE(meterPosition(0.0f), 0.0f);
        QCOMPARE(meterPosition(1.0f), 1.0f);
        // pow(10, -30/20) ≈ 0.0316, an amplitude of -30 dB. The three points here fit position = 1
        // + dB/60, with -70 dB held at 0.
        QVERIFY(qAbs(meterPosition(std::pow(10.0f, -30.0f / 20.0f)) - 0.5f) < 1e-4f);
        QCOMPARE(meterPosition(std::pow(10.0f, -70.0f / 20.0f)), 0.0f);
    }

    void wavHeader_reservesRoomForRf64_data()
    {
        QTest::addColumn<qint64>("dataBytes");
        QTest::addColumn<bool>("rf64");
        QTest::newRow("empty take") << qint64(0) << false;
        // 176400 bytes is one second: 44100 frames × 4 bytes per stereo 16-bit frame.
        QTest::newRow("one second") << qint64(176400) << false;
        QTest::newRow("largest plain RIFF") << WavFormat::MaxRiffDataBytes << false;
        QTest::newRow("one frame past the RIFF limit") << WavFormat::MaxRiffDataBytes + 4 << true;
        // 7 × 3600 × 176400 = 4,445,280,000 bytes, more than a 32-bit size field can hold.
        QTest::newRow("seven hours") << qint64(7) * 3600 * 176400 << true;
    }
    void wavHeader_reservesRoomForRf64()
    {
        QFETCH(qint64, dataBytes);
        QFETCH(bool, rf64);
        const QByteArray h = wavHeader(dataBytes);
        // Both layouts are 80 bytes: a 28-byte JUNK or ds64 body at 20, the rate at 60, the byte
        // rate at 64, the block align at 68, the data size at 76 and the data at 80.
        QCOMPARE(h.size(), 80);
        QCOMPARE(h.left(4), rf64 ? QByteArray("RF64") : QByteArray("RIFF"));
        QCOMPARE(h.mid(8, 8), rf64 ? QByteArray("WAVEds64") : QByteArray("WAVEJUNK"));
        QCOMPARE(qFromLittleEndian<quint32>(h.constData() + 16), 28u);
        // For example, a 1-second take gives 72 + 176400 = 176472, which is the file size of 80 +
        // 176400 less 8.
        QCOMPARE(qFromLittleEndian<quint32>(h.constData() + 4),
                 rf64 ? 0xffffffffu : quint32(72 + dataBytes)); // RIFF size: file size - 8
        QCOMPARE(qFromLittleEndian<quint32>(h.constData() + 76), rf64 ? 0xffffffffu : quint32(dataBytes));
        if (rf64) {
            // For RF64 the 32-bit fields hold 0xffffffff and the 64-bit sizes sit in ds64. The
            // frame count is dataBytes / 4.
            QCOMPARE(qFromLittleEndian<quint64>(h.constData() + 20), quint64(72 + dataBytes));
            QCOMPARE(qFromLittleEndian<quint64>(h.constData() + 28), quint64(dataBytes));
            QCOMPARE(qFromLittleEndian<quint64>(h.constData() + 36), quint64(dataBytes / 4)); // frames
        }
        QCOMPARE(qFromLittleEndian<quint32>(h.constData() + 60), 44100u);
        QCOMPARE(qFromLittleEndian<quint32>(h.constData() + 64), 176400u); // byte rate
        QCOMPARE(qFromLittleEndian<quint16>(h.constData() + 68), quint16(4)); // block align
        QVERIFY(isTakeHeader(h));
        const auto info = parseWavHeader(h, 80 + dataBytes);
        QVERIFY(info);
        QCOMPARE(info->rf64, rf64);
        QCOMPARE(info->audioFormat, 1);
        QCOMPARE(info->channels, 2);
        QCOMPARE(info->sampleRate, 44100);
        QCOMPARE(info->bitsPerSample, 16);
        QCOMPARE(info->dataOffset, 80);
        QCOMPARE(info->dataBytes, dataBytes);
        // A data chunk longer than the file is a truncated file.
        QVERIFY(!parseWavHeader(h, 80 + dataBytes - 4));
    }

    void parseWavHeader_rejectsWhatIsNotWave()
    {
        QVERIFY(!parseWavHeader(QByteArray("RIFX"), 4));
        QByteArray h = wavHeader(0);
        // One byte short of the 80-byte header is not a take header.
        QVERIFY(!isTakeHeader(h.left(79)));
        h[60] = 0x22; // 22050 Hz is not the recorder's own format
        // isTakeHeader is stricter than parseWavHeader: the changed rate byte fails the first but
        // still parses as a wave file.
        QVERIFY(!isTakeHeader(h));
        QVERIFY(parseWavHeader(h, 80));
    }

    void elapsedText_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        // Rounded to the nearest second, not cut.
        QTest::newRow("just under half a second") << qint64(22049) << "00:00";
        QTest::newRow("half a second") << qint64(22050) << "00:01";
        QTest::newRow("just under a second") << qint64(44099) << "00:01";
        QTest::newRow("6.00 s less 40 frames") << qint64(44100) * 6 - 40 << "00:06";
        QTest::newRow("5.4 s") << qint64(44100) * 54 / 10 << "00:05";
        QTest::newRow("59.6 s is a minute") << qint64(44100) * 596 / 10 << "01:00";
        // 3599.5 s rounds to 3600 before the text is built, so it shows as an hour, "1:00:00", not
        // 59:59.
        QTest::newRow("an hour less half a second") << qint64(44100) * 3600 - 22050 << "1:00:00";
        QTest::newRow("minutes") << qint64(44100) * 125 << "02:05";
        QTest::newRow("hours") << qint64(44100) * 3600 << "1:00:00";
    }
    void elapsedText()
    {
        QFETCH(qint64, frames);
        QFETCH(QString, text);
        QCOMPARE(corvane::elapsedText(frames, 44100), text);
    }

    void numberedFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        // "(n)" goes before the ".wav" ending, whose case is kept; a name without the ending gets
        // it at the end.
        QTest::newRow("second recording") << QStringLiteral("新闻联播2.wav") << 2 << QStringLiteral("新闻联播2(2).wav");
        QTest::newRow("third, full path") << QStringLiteral("/srv/rec/军事报道7.wav") << 3
                                          << QStringLiteral("/srv/rec/军事报道7(3).wav");
        QTest::newRow("upper-case ending kept") << QStringLiteral("其它新闻1.WAV") << 2 << QStringLiteral("其它新闻1(2).WAV");
        QTest::newRow("no wave ending") << QStringLiteral("take") << 2 << QStringLiteral("take(2)");
    }
    void numberedFileName()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, expected);
        QCOMPARE(corvane::numberedFileName(name, number), expected);
    }

    void recordFileName_joinsAsTyped()
    {
        // The folder, name, number and ".wav" are joined with no cleanup: a trailing backslash is
        // doubled, and an empty folder leaves a leading separator.
        QCOMPARE(recordFileName(QStringLiteral("C:\\news"), QStringLiteral("新闻联播"), 3, QLatin1Char('\\')),
                 QStringLiteral("C:\\news\\新闻联播3.wav"));
        QCOMPARE(recordFileName(QStringLiteral("C:\\news\\"), QStringLiteral("新闻联播"), 3, QLatin1Char('\\')),
                 QStringLiteral("C:\\news\\\\新闻联播3.wav"));
        QCOMPARE(recordFileName(QString(), QStringLiteral("新闻联播"), 3, QLatin1Char('\\')),
                 QStringLiteral("\\新闻联播3.wav"));
        QCOMPARE(recordFileName(QStringLiteral("D:\\rec"), QStringLiteral("军事报道"), 1, QLatin1Char('\\')),
                 QStringLiteral("D:\\rec\\军事报道1.wav"));
    }
};

// Nothing here opens a window, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(TestRecorderHelpers)
#include "tst_recorderhelpers.moc"
