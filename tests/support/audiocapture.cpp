/*
 * Records the loopback input into a growing buffer of mono floats and ties each captured frame to
 * the monotonic clock. start chooses a format, opens a QAudioSource whose buffer is sized from
 * m_periodMs, and connects readyRead to readAvailable. readAvailable averages the channels into
 * m_mono and logs each block's first frame and arrival time. It also lowers m_originNs to the
 * earliest start time any block implies. frameAt, timeOfFrame and renderLatenessMs all convert
 * through that origin and the sample rate. The wait helpers spin QTest::qWaitFor and call
 * readAvailable on every pass, so data is pulled in even between readyRead signals.
 */
#include "audiocapture.h"

#include "soundserver.h"

#include <QAudioSource>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace corvane::testsupport {

AudioCapture::AudioCapture(QObject *parent)
    : QObject(parent)
{
}

AudioCapture::~AudioCapture()
{
    // Drains the last data and releases the source, so no capture outlives the object.
    stop();
}

bool AudioCapture::start(QString *error)
{
    // A restart ends any running capture first, draining its data into the old buffer before the
    // clears below.
    stop();
    const QAudioDevice device = loopbackInput();
    if (device.isNull()) {
        if (error)
            *error = QStringLiteral("no audio input");
        return false;
    }
    QAudioFormat format;
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    format.setSampleRate(48000);
    // 44.1 kHz is tried only when 48 kHz stereo Int16 is refused; the second check decides.
    if (!device.isFormatSupported(format))
        format.setSampleRate(44100);
    if (!device.isFormatSupported(format)) {
        if (error)
            *error = QStringLiteral("the input takes neither 48 kHz nor 44.1 kHz stereo Int16");
        return false;
    }
    // State is reset only once a format is accepted, so a failed start keeps the earlier capture's
    // frames.
    m_format = format;
    m_mono.clear();
    m_blocks.clear();
    // max marks "no block yet": frameAt returns 0 then, and each block can only lower it.
    m_originNs = std::numeric_limits<qint64>::max();
    m_source = std::make_unique<QAudioSource>(device, format);
    // Small periods keep the arrival times close to the capture times.
    m_source->setBufferSize(format.bytesForDuration(qint64(m_periodMs) * 1000));
    m_io = m_source->start();
    // On failure the source and m_io are cleared, so isRunning is false and readAvailable does
    // nothing.
    if (!m_io || m_source->error() != QAudio::NoError) {
        if (error)
            *error = QStringLiteral("the audio input did not start (error %1)").arg(int(m_source->error()));
        m_source.reset();
        m_io = nullptr;
        return false;
    }
    connect(m_io, &QIODevice::readyRead, this, &AudioCapture::readAvailable);
    return true;
}

void AudioCapture::stop()
{
    if (!m_source)
        return;
    // Frames the device still holds are read before disconnecting, so they are not lost.
    readAvailable();
    if (m_io)
        disconnect(m_io, nullptr, this, nullptr);
    m_source->stop();
    m_source.reset();
    m_io = nullptr;
}

bool AudioCapture::isRunning() const
{
    return m_source != nullptr;
}

void AudioCapture::readAvailable()
{
    // m_io is a QPointer and goes null if the source drops its device; reads stop then.
    if (!m_io)
        return;
    const QByteArray bytes = m_io->readAll();
    const qint64 arrival = nowNs();
    // The index the new block's first frame will take.
    const auto before = qsizetype(m_mono.size());
    const int channels = m_format.channelCount();
    const qsizetype count = bytes.size() / qsizetype(sizeof(qint16) * channels);
    // Reads with no whole frame record no block.
    if (count == 0)
        return;
    const auto *data = reinterpret_cast<const qint16 *>(bytes.constData());
    // Room for at least twice what is held: growing by each block alone
    // would copy the whole capture on every read.
    const size_t needed = m_mono.size() + size_t(count);
    if (needed > m_mono.capacity())
        m_mono.reserve(std::max(needed, 2 * m_mono.capacity()));
    for (qsizetype f = 0; f < count; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += float(data[f * channels + c]) / 32768.0f;
        m_mono.push_back(sum / float(channels));
    }
    // The sink renders a whole period ahead and its monitor hands the period on
    // at once, so a block can come in no sooner than the time of its first
    // frame. The block that came soonest after that time gives the anchor.
    const qint64 origin = arrival - qint64(double(before) * 1e9 / m_format.sampleRate());
    m_originNs = std::min(m_originNs, origin);
    m_blocks.push_back({before, arrival});
}

double AudioCapture::renderLatenessMs(qsizetype from, qsizetype to) const
{
    // The block holding `from`, then every block that begins up to `to`.
    auto block = std::upper_bound(m_blocks.begin(), m_blocks.end(), from,
                                  [](qsizetype f, const Block &b) { return f < b.firstFrame; });
    if (block != m_blocks.begin())
        --block;
    qint64 latest = 0;
    // Since m_originNs is the minimum, each lateness is zero or more; with no blocks the result is
    // 0.
    for (; block != m_blocks.end() && block->firstFrame <= to; ++block)
        latest = std::max(latest, block->arrivalNs - timeOfFrame(block->firstFrame));
    return double(latest) / 1e6;
}

Samples AudioCapture::span(qsizetype from, qsizetype to) const
{
    const auto total = qsizetype(m_mono.size());
    // span(0) gives everything, an end past the capture is trimmed, and to < from gives an empty
    // span.
    from = std::clamp<qsizetype>(from, 0, total);
    to = std::clamp<qsizetype>(to, from, total);
    return Samples(m_mono.data() + from, size_t(to - from));
}

qsizetype AudioCapture::msToFrames(double ms) const
{
    // 40 ms at 48000 Hz rounds to 1920 frames.
    return qsizetype(std::llround(ms * m_format.sampleRate() / 1000.0));
}

double AudioCapture::framesToMs(qsizetype frames) const
{
    // Before any start the rate is 0, so this gives 0 rather than dividing by zero.
    return m_format.sampleRate() > 0 ? double(frames) * 1000.0 / m_format.sampleRate() : 0.0;
}

qint64 AudioCapture::nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qsizetype AudioCapture::frameAt(qint64 monotonicNs) const
{
    if (m_originNs == std::numeric_limits<qint64>::max() || m_format.sampleRate() <= 0)
        return 0;
    // Half a second after the origin at 48 kHz is frame 24000.
    return qsizetype(std::llround(double(monotonicNs - m_originNs) * m_format.sampleRate() / 1e9));
}

qint64 AudioCapture::timeOfFrame(qsizetype frame) const
{
    if (m_format.sampleRate() <= 0)
        return 0;
    return m_originNs + qint64(double(frame) * 1e9 / m_format.sampleRate());
}

bool AudioCapture::waitForFrames(qsizetype wanted, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        readAvailable();
        return frames() >= wanted;
    }, timeoutMs);
}

bool AudioCapture::waitForMs(int ms)
{
    const qint64 until = nowNs() + qint64(ms) * 1000000;
    // Wait in wall time first, then until the data of that time has come in.
    (void)QTest::qWaitFor([&] { return nowNs() >= until; }, ms + 1000);
    // The frames for `until` may still be in flight, so this waits up to 5 s more for them.
    return waitForFrames(frameAt(until), 5000);
}

qsizetype AudioCapture::waitForTone(double frequency, double minDb, qsizetype from, int timeoutMs)
{
    // At 48 kHz these are 1920 and 240 frames.
    const qsizetype window = msToFrames(40);
    const qsizetype hop = msToFrames(5);
    qsizetype scanned = std::max<qsizetype>(from, 0);
    qsizetype found = -1;
    (void)QTest::qWaitFor([&] {
        readAvailable();
        const auto all = span(0);
        found = findTone(all, frequency, sampleRate(), minDb, scanned, window, hop);
        if (found < 0)
            scanned = std::max(scanned, frames() - window + hop);
        return found >= 0;
    }, timeoutMs);
    return found;
}

qsizetype AudioCapture::waitForQuiet(qsizetype from, int quietMs, double thresholdDb, int timeoutMs)
{
    const qsizetype quiet = msToFrames(quietMs);
    qsizetype start = -1;
    (void)QTest::qWaitFor([&] {
        readAvailable();
        const auto all = span(0);
        const qsizetype last = lastAudibleFrame(all, thresholdDb, from);
        // The frame after the last audible sample, or `from` when nothing is audible; the quiet
        // stretch runs from here to the end.
        const qsizetype candidate = last < 0 ? std::max<qsizetype>(from, 0) : last + 1;
        if (frames() - candidate >= quiet) {
            start = candidate;
            return true;
        }
        return false;
    }, timeoutMs);
    return start;
}

} // namespace corvane::testsupport
