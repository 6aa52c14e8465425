#pragma once

// Helpers shared by the recorder's tests that record real sound: reading a
// saved wave file back, playing a tone into the test sink and waiting until
// the recorder hears it, and waiting for the disk thread.

#include "audiorecorder.h"
#include "diskqueue.h"
#include "toneanalysis.h"
#include "wavformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <functional>
#include <optional>
#include <vector>

namespace corvane::testsupport {

// A wave file, checked and read back as mono floats.
struct Wav
{
    WavInfo info;
    std::vector<float> mono;
    qint64 frames() const { return qint64(mono.size()); }
    double seconds() const { return double(mono.size()) / info.sampleRate; }
    Samples seconds(double from, double to) const
    {
        const auto a = qMin(qsizetype(from * info.sampleRate), qsizetype(mono.size()));
        const auto b = qMin(qsizetype(to * info.sampleRate), qsizetype(mono.size()));
        return Samples(mono.data() + a, size_t(qMax<qsizetype>(0, b - a)));
    }
};

inline std::optional<Wav> readWav(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    const auto info = parseWavHeader(bytes, bytes.size());
    if (!info)
        return std::nullopt;
    Wav wav {*info, {}};
    const int bytesPerFrame = info->channels * info->bitsPerSample / 8;
    if (bytesPerFrame <= 0 || info->dataBytes % bytesPerFrame != 0)
        return std::nullopt;
    const char *p = bytes.constData() + info->dataOffset;
    const qint64 frames = info->dataBytes / bytesPerFrame;
    wav.mono.reserve(size_t(frames));
    for (qint64 i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < info->channels; ++c)
            sum += qFromLittleEndian<qint16>(p + (i * info->channels + c) * 2) / 32768.0f;
        wav.mono.push_back(sum / info->channels);
    }
    return wav;
}

// Plays a tone file into the test sink while the test goes on.
class TonePlayer
{
public:
    bool start(const QString &wavPath)
    {
        m_process.setProgram(QStringLiteral("paplay"));
        m_process.setArguments({wavPath});
        m_process.start();
        return m_process.waitForStarted(5000);
    }
    ~TonePlayer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool waitForEnd() { return m_process.waitForFinished(20000); }

private:
    QProcess m_process;
};

// Runs the event loop until the open recorder takes in a block of input
// whose peak level satisfies `wanted`; false after timeoutMs. Only blocks
// that arrive from now on count.
inline bool waitForLevel(AudioRecorder &recorder, const std::function<bool(float)> &wanted, int timeoutMs = 10000)
{
    bool seen = false;
    const QMetaObject::Connection connection = QObject::connect(
        &recorder, &AudioRecorder::progressed, &recorder, [&] { seen = seen || wanted(recorder.level()); });
    const bool ok = QTest::qWaitFor([&seen] { return seen; }, timeoutMs);
    QObject::disconnect(connection);
    return ok;
}

// The tones the tests play stand at half scale: the recorder hears one
// once a block of its input peaks above 0.3. paplay takes a moment before
// its sound reaches the sink; from then on what is recorded holds the tone.
inline bool waitUntilToneHeard(AudioRecorder &recorder)
{
    return waitForLevel(recorder, [](float level) { return level > 0.3f; });
}

// A block of silence reaches the recorder: a tone that ended is over in
// what it takes in, so the next tone heard is a new one.
inline bool waitUntilQuiet(AudioRecorder &recorder)
{
    return waitForLevel(recorder, [](float level) { return level < 0.01f; });
}

// Runs the event loop until the open recorder has taken in `blocks` more
// blocks of input, whether or not it records them: time passes with sound
// coming in, seen rather than slept.
inline bool waitForInputBlocks(AudioRecorder &recorder, int blocks, int timeoutMs = 10000)
{
    int count = 0;
    const QMetaObject::Connection connection =
        QObject::connect(&recorder, &AudioRecorder::progressed, &recorder, [&count] { ++count; });
    const bool ok = QTest::qWaitFor([&count, blocks] { return count >= blocks; }, timeoutMs);
    QObject::disconnect(connection);
    return ok;
}

// Runs the event loop until the recorder's take holds `frames` frames
// more than it held when called.
inline bool waitForFramesRecorded(AudioRecorder &recorder, qint64 frames, int timeoutMs = 10000)
{
    const qint64 target = recorder.framesRecorded() + frames;
    return QTest::qWaitFor([&recorder, target] { return recorder.framesRecorded() >= target; }, timeoutMs);
}

// Lets every disk job posted so far run, and their results arrive.
inline void settle()
{
    QVERIFY(diskqueue::waitForIdle(30000));
    QCoreApplication::processEvents();
}

// Every file in `dir`, hidden ones too.
inline QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace corvane::testsupport
