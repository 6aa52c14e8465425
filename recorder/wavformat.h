#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace corvane {

// The recorder's wave format: PCM, signed 16-bit little-endian, 44100 Hz,
// two channels, written as a canonical 44-byte RIFF/WAVE header followed by
// the samples.
struct WavFormat
{
    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;
    static constexpr int BitsPerSample = 16;
    static constexpr int BytesPerFrame = Channels * BitsPerSample / 8;
    static constexpr int HeaderSize = 44;
    // RIFF sizes are 32-bit: a take longer than this many data bytes (about
    // 6.7 hours) cannot be written as one file.
    static constexpr quint32 MaxDataBytes = 0xffffffffu - (HeaderSize - 8);
};

QByteArray wavHeader(quint32 dataBytes, int sampleRate = WavFormat::SampleRate,
                     int channels = WavFormat::Channels, int bitsPerSample = WavFormat::BitsPerSample);

// What a reader finds in a PCM wave file: the format and where the samples lie.
struct WavInfo
{
    int audioFormat = 0; // 1 = PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 dataOffset = 0;
    qint64 dataBytes = 0;
};

// Parses the RIFF chunks of a wave file's first bytes (at least up to the
// start of the data chunk). `fileSize` checks that the data chunk is whole.
std::optional<WavInfo> parseWavHeader(QByteArrayView head, qint64 fileSize);

} // namespace corvane
