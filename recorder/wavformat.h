#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace corvane {

// The recorder's wave format: PCM, signed 16-bit little-endian, 44100 Hz,
// two channels.
//
// A take's header is 80 bytes: RIFF, a 28-byte JUNK chunk, fmt, and the
// data chunk's head. The JUNK chunk holds the room that a "ds64" chunk needs,
// so a take that grows past the 4 GiB that 32-bit RIFF sizes can describe
// turns into an RF64 file (EBU Tech 3306) in place, by rewriting the header
// alone: no sample ever moves. Readers that do not know JUNK skip it, as
// every RIFF reader skips chunks it does not know.
struct WavFormat
{
    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;
    static constexpr int BitsPerSample = 16;
    static constexpr int BytesPerFrame = Channels * BitsPerSample / 8;
    static constexpr int BytesPerSecond = SampleRate * BytesPerFrame;
    static constexpr int HeaderSize = 80;
    // The most data bytes a plain RIFF file of this header can describe;
    // beyond it the header is RF64.
    static constexpr qint64 MaxRiffDataBytes = qint64(0xffffffffu) - (HeaderSize - 8);
};

// The header of a take holding `dataBytes` bytes of samples: RIFF with a
// JUNK chunk up to MaxRiffDataBytes, RF64 with a ds64 chunk beyond.
QByteArray wavHeader(qint64 dataBytes);

// Whether `head` (at least HeaderSize bytes) is a header that wavHeader()
// wrote: the chunks in its order at its offsets and the recorder's format.
// The size fields are not checked; they may be behind the file.
bool isTakeHeader(QByteArrayView head);

// A take read back: its format and where its samples lie (readWavHeader in
// common reads the header).
struct WavInfo
{
    int audioFormat = 0; // 1 = PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    bool rf64 = false;
    qint64 dataOffset = 0;
    qint64 dataBytes = 0;
};

// Reads the RIFF or RF64 header in a wave file's first bytes (at least up
// to the start of the data chunk) with readWavHeader; nullopt also when the
// data chunk does not end within `fileSize`.
std::optional<WavInfo> parseWavHeader(QByteArrayView head, qint64 fileSize);

} // namespace corvane
