#pragma once

#include <QList>
#include <QString>

#include <vector>

namespace corvane::testsupport {

// One piece of a test signal: a sine of `frequency` hertz (0 = silence) for
// `durationMs`, at `amplitude` (1.0 = full scale). Each tone fades in and
// out over `rampMs` so that its edges do not click.
struct ToneSegment
{
    double frequency = 0.0;
    int durationMs = 0;
    double amplitude = 0.5;
    double rampMs = 5.0;
};

// The segments one after another, as mono samples in [-1, 1].
std::vector<float> toneSamples(const QList<ToneSegment> &segments, int sampleRate);

// Writes 16-bit PCM WAV with the same signal in every channel. Returns false
// when the file cannot be written.
bool writeWav(const QString &path, const std::vector<float> &mono, int sampleRate = 48000,
              int channels = 2);

// toneSamples + writeWav.
bool writeToneWav(const QString &path, const QList<ToneSegment> &segments,
                  int sampleRate = 48000, int channels = 2);

// Encodes a WAV file to MP3 with `lame` (constant 128 kbit/s, no resampling
// beyond what lame needs). Returns false, with the reason in *error, when
// lame is missing or fails.
bool encodeMp3(const QString &wavPath, const QString &mp3Path, QString *error = nullptr);

} // namespace corvane::testsupport
