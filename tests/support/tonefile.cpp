/*
 * Builds test signals and files from them. toneSamples turns a list of segments into one run of
 * mono floats. writeWav wraps samples in a 44-byte 16-bit PCM RIFF header and copies each sample
 * into every channel, and writeToneWav chains the two. encodeMp3 runs the external lame encoder
 * over a WAV already written and reports why when it fails.
 */
#include "tonefile.h"

#include "filewriter.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::testsupport {

std::vector<float> toneSamples(const QList<ToneSegment> &segments, int sampleRate)
{
    std::vector<float> out;
    for (const ToneSegment &seg : segments) {
        // Length rounded to whole frames: 300 ms at 48 kHz gives 14400, 10 ms at 44.1 kHz gives
        // 441.
        const qsizetype n = qsizetype(std::llround(double(seg.durationMs) * sampleRate / 1000.0));
        // Ramp length in frames: the default 5 ms at 48 kHz is 240 frames; a negative rampMs
        // counts as 0.
        const double ramp = std::max(0.0, seg.rampMs) * sampleRate / 1000.0;
        const double step = 2.0 * std::numbers::pi * seg.frequency / sampleRate;
        out.reserve(out.size() + size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            // A frequency of 0 or below gives zeros whatever the amplitude.
            if (seg.frequency <= 0.0) {
                out.push_back(0.0f);
                continue;
            }
            double gain = 1.0;
            // A ramp shorter than one frame, such as rampMs 0, leaves the gain at 1 throughout.
            if (ramp >= 1.0) {
                // Distance to the nearer end of the segment; a segment shorter than two ramps
                // never reaches full gain.
                const double edge = std::min(double(i), double(n - 1 - i));
                if (edge < ramp)
                    gain = 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp);
            }
            // The phase restarts at 0 in every segment, so each tone begins at a zero crossing.
            out.push_back(float(seg.amplitude * gain * std::sin(step * double(i))));
        }
    }
    return out;
}

bool writeWav(const QString &path, const std::vector<float> &mono, int sampleRate, int channels)
{
    // Frames times channels times 2 bytes: 441 frames in stereo give 1764.
    const quint32 dataBytes = quint32(mono.size() * size_t(channels) * 2);
    QByteArray bytes;
    bytes.reserve(44 + int(dataBytes));
    auto put32 = [&bytes](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    };
    auto put16 = [&bytes](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    };
    bytes.append("RIFF");
    // The RIFF size counts everything after its own first 8 bytes: the remaining 36 header bytes
    // plus the data.
    put32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(quint16(channels));
    put32(quint32(sampleRate));
    put32(quint32(sampleRate * channels * 2));
    put16(quint16(channels * 2));
    put16(16);
    bytes.append("data");
    put32(dataBytes);
    for (float s : mono) {
        // Clamped, then scaled by 32767, so -1.0 and 1.0 map to -32767 and 32767.
        const auto v = qint16(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        for (int c = 0; c < channels; ++c)
            put16(quint16(v));
    }
    return bool(writeFile(path, bytes));
}

bool writeToneWav(const QString &path, const QList<ToneSegment> &segments, int sampleRate,
                  int channels)
{
    return writeWav(path, toneSamples(segments, sampleRate), sampleRate, channels);
}

bool encodeMp3(const QString &wavPath, const QString &mp3Path, QString *error)
{
    QProcess lame;
    lame.setProcessChannelMode(QProcess::MergedChannels);
    lame.start(QStringLiteral("lame"),
               {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                QStringLiteral("--cbr"), wavPath, mp3Path});
    // Waits up to 30 s; if lame could not start, this returns false and the error check below
    // picks the "not installed" message.
    const bool finished = lame.waitForFinished(30000);
    // A zero exit code alone is not enough; the MP3 file must also exist.
    if (!finished || lame.exitStatus() != QProcess::NormalExit || lame.exitCode() != 0
        || !QFile::exists(mp3Path)) {
        if (error) {
            *error = lame.error() == QProcess::FailedToStart
                         ? QStringLiteral("lame is not installed")
                         : QStringLiteral("lame failed: ") + QString::fromLocal8Bit(lame.readAll());
        }
        return false;
    }
    return true;
}

} // namespace corvane::testsupport
