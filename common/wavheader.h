#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

class QIODevice;

namespace corvane {

// One chunk before the data chunk of a WAVE file, as its header names it.
struct WavChunk
{
    QByteArray id;     // four characters: "fmt ", "JUNK", "ds64", "LIST"...
    qint64 offset = 0; // where its 8-byte header starts in the file
    quint32 size = 0;  // the size its header declares, without the pad byte
};

// What the chunks of a RIFF or RF64 WAVE file say, up to the head of its
// data chunk. The audio itself is never read.
struct WavHeader
{
    static constexpr quint16 PcmTag = 0x0001;
    static constexpr quint16 ExtensibleTag = 0xfffe;

    bool rf64 = false;
    // From the fmt chunk (the last one before the data chunk).
    quint16 formatTag = 0; // as written: ExtensibleTag for WAVE_FORMAT_EXTENSIBLE
    // The coding: the format tag, or for WAVE_FORMAT_EXTENSIBLE the tag its
    // sub-format GUID names in its first two bytes.
    quint16 format = 0;
    // A WAVE_FORMAT_EXTENSIBLE fmt chunk long enough (40 bytes) to name its
    // sub-format; a shorter one keeps ExtensibleTag as its format.
    bool extensible = false;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
    // Where the samples start, and how many bytes the data chunk declares:
    // its own 32-bit size, or in an RF64 file whose data size is 0xffffffff
    // the ds64 chunk's. Not checked against the file's length: a file cut
    // short, or one written as a stream, declares more than it holds.
    qint64 dataOffset = 0;
    quint64 dataSize = 0;
    // The chunks before the data chunk, in the file's order.
    QList<WavChunk> chunks;
};

// Reads the header of a WAVE file from its first bytes `head` (at least up
// to the data chunk's own 8-byte header), walking from chunk to chunk (each
// padded to an even size). nullopt for anything that is not a RIFF or RF64
// WAVE file with a fmt chunk of at least 16 bytes followed by a data chunk,
// or whose chunks run past `head` before the data chunk: a truncated
// header, a data chunk before the format, an RF64 file without the ds64
// chunk its data size needs.
std::optional<WavHeader> readWavHeader(QByteArrayView head);

// The same over a file opened for reading (a seekable device): a few small
// reads, one a chunk header, up to the data chunk. At most `maxChunks`
// chunks (the data chunk counted) are walked: a file of endless tiny
// chunks is no WAVE file worth reading.
std::optional<WavHeader> readWavHeader(QIODevice &file, int maxChunks = 64);

} // namespace corvane
