// The stand-in bugle calls as the player decodes them: each sounds from its
// first milliseconds, so a call is heard from the moment its second plays,
// and none is cut short or silent.
#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QDir>
#include <QTest>

#include <cmath>

class TestStandInSounds : public QObject
{
    Q_OBJECT
private slots:
    void call_soundsFromItsFirstMilliseconds_data();
    void call_soundsFromItsFirstMilliseconds();
};

// Each row is one call file under data/sounds in the folder named by CORVANE_SOURCE_DIR, and the
// row is named after the call itself.
void TestStandInSounds::call_soundsFromItsFirstMilliseconds_data()
{
    QTest::addColumn<QString>("file");
    const QDir sounds(qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/data/sounds"));
    const QStringList calls{"起床号", "出操号", "收操号", "上班号", "休息号", "开饭号", "熄灯号", "紧急集合号"};
    for (const QString &call : calls)
        QTest::newRow(qPrintable(call)) << sounds.filePath(call + QStringLiteral(".mp3"));
}

void TestStandInSounds::call_soundsFromItsFirstMilliseconds()
{
    QFETCH(QString, file);
    QVERIFY2(QFile::exists(file), qPrintable(file));
    QAudioDecoder decoder;
    QAudioFormat format;
    // Asking for mono float at 48 kHz makes one frame one sample, so the scan below indexes
    // samples by frame and turns frames into milliseconds by dividing by 48000.
    format.setSampleFormat(QAudioFormat::Float);
    format.setChannelCount(1);
    format.setSampleRate(48000);
    decoder.setAudioFormat(format);
    decoder.setSource(QUrl::fromLocalFile(file));

    qint64 frames = 0;
    qint64 firstAudible = -1;
    bool done = false;
    connect(&decoder, &QAudioDecoder::bufferReady, this, [&] {
        const QAudioBuffer buffer = decoder.read();
        const float *samples = buffer.constData<float>();
        // The scan stops once a sound is found, but frames keeps counting every buffer, so
        // lengthMs covers the whole call.
        for (qsizetype i = 0; firstAudible < 0 && i < buffer.frameCount(); ++i) {
            if (std::fabs(samples[i]) >= 0.01f) // -40 dBFS
                firstAudible = frames + i;
        }
        frames += buffer.frameCount();
    });
    connect(&decoder, &QAudioDecoder::finished, this, [&] { done = true; });
    // Either end of the decode sets done, and the error check after the wait tells the two apart.
    connect(&decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this, [&] { done = true; });
    decoder.start();
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QCOMPARE(decoder.error(), QAudioDecoder::NoError);

    const double firstMs = firstAudible * 1000.0 / format.sampleRate();
    const double lengthMs = frames * 1000.0 / format.sampleRate();
    qInfo("first sound at %.2f ms of %.0f ms", firstMs, lengthMs);
    QVERIFY2(firstAudible >= 0, "the call is silent");
    // At 48 kHz, 2 ms is 96 frames, so a call whose first sample at that level lies at frame 96 or
    // later fails.
    QVERIFY2(firstMs < 2.0, qPrintable(QStringLiteral("%1 ms of silence lead the call").arg(firstMs)));
    // A decode of 72000 frames or fewer, which is 1.5 s at 48 kHz, counts as a call cut short.
    QVERIFY(lengthMs > 1500.0);
}

QTEST_GUILESS_MAIN(TestStandInSounds)
#include "tst_standinsounds.moc"
