/*
 * Writes the fixed 80-byte header of a take, recognises that exact header, and reads back the
 * header of any wave file. wavHeader lays the fields out in little-endian order through the put
 * helpers, as RIFF or RF64 depending on the data size. isTakeHeader and parseWavHeader both go
 * through readWavHeader. The first accepts only the layout and format that wavHeader writes. The
 * second turns any parse whose data chunk lies within the file into a WavInfo.
 */
#include "wavformat.h"

#include "wavheader.h"

#include <QtEndian>

#include <limits>

namespace corvane {

namespace {

// The value RF64 puts in 32-bit size fields; readers take the real sizes from ds64.
constexpr quint32 Unknown32 = 0xffffffffu;
// ds64 body: RIFF size, data size, sample count (8 bytes each), table length.
constexpr quint32 Ds64BodySize = 28;

void putU64(QByteArray &out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

} // namespace

QByteArray wavHeader(qint64 dataBytes)
{
    // The switch point is 4294967295 - 72 = 4294967223 data bytes. Up to it, riffSize still fits
    // 32 bits.
    const bool rf64 = dataBytes > WavFormat::MaxRiffDataBytes;
    // Counts everything after the 8-byte "RIFF" and size: 72 header bytes plus the data. For
    // example, 1000 data bytes give 1072.
    const quint64 riffSize = quint64(WavFormat::HeaderSize - 8) + quint64(dataBytes);
    QByteArray out;
    out.reserve(WavFormat::HeaderSize);
    out.append(rf64 ? "RF64" : "RIFF", 4);
    putU32(out, rf64 ? Unknown32 : quint32(riffSize));
    out.append("WAVE", 4);
    if (rf64) {
        out.append("ds64", 4);
        putU32(out, Ds64BodySize);
        putU64(out, riffSize);
        putU64(out, quint64(dataBytes));
        // Frames, 4 bytes each: 4,000,000 data bytes give 1,000,000.
        putU64(out, quint64(dataBytes / WavFormat::BytesPerFrame));
        putU32(out, 0); // no table of further chunk sizes
    } else {
        // JUNK has the ds64 chunk's size, so both forms put fmt at 12 + 8 + 28 = 48 and the data
        // chunk at 48 + 8 + 16 = 72.
        out.append("JUNK", 4);
        putU32(out, Ds64BodySize);
        out.append(QByteArray(Ds64BodySize, '\0'));
    }
    out.append("fmt ", 4);
    putU32(out, 16);
    putU16(out, 1);
    putU16(out, WavFormat::Channels);
    putU32(out, WavFormat::SampleRate);
    putU32(out, WavFormat::BytesPerSecond);
    putU16(out, WavFormat::BytesPerFrame);
    putU16(out, WavFormat::BitsPerSample);
    out.append("data", 4);
    putU32(out, rf64 ? Unknown32 : quint32(dataBytes));
    return out;
}

bool isTakeHeader(QByteArrayView head)
{
    if (head.size() < WavFormat::HeaderSize)
        return false;
    // Only the header's own 80 bytes are parsed, so data written after it plays no part.
    const std::optional<WavHeader> header = readWavHeader(head.first(WavFormat::HeaderSize));
    if (!header || header->chunks.size() != 2)
        return false;
    // The first chunk at 12 and its size pin the fmt chunk at 48, whose size
    // pins the data chunk at 72.
    const WavChunk &reserve = header->chunks.at(0);
    const WavChunk &format = header->chunks.at(1);
    return reserve.id == (header->rf64 ? "ds64" : "JUNK") && reserve.size == Ds64BodySize
        && format.id == "fmt " && format.size == 16 && header->dataOffset == WavFormat::HeaderSize
        && header->formatTag == WavHeader::PcmTag && header->channels == WavFormat::Channels
        && header->sampleRate == WavFormat::SampleRate && header->blockAlign == WavFormat::BytesPerFrame
        && header->bitsPerSample == WavFormat::BitsPerSample;
}

std::optional<WavInfo> parseWavHeader(QByteArrayView head, qint64 fileSize)
{
    const std::optional<WavHeader> header = readWavHeader(head);
    // The size is checked against the room left in qint64 before it is added to the offset, so the
    // sum cannot overflow. Offset 80 with 1000 data bytes needs a file of at least 1080 bytes.
    if (!header || header->dataSize > quint64(std::numeric_limits<qint64>::max() - header->dataOffset)
        || header->dataOffset + qint64(header->dataSize) > fileSize)
        return std::nullopt;
    WavInfo info;
    info.audioFormat = header->formatTag;
    info.channels = header->channels;
    info.sampleRate = int(header->sampleRate);
    info.bitsPerSample = header->bitsPerSample;
    info.rf64 = header->rf64;
    info.dataOffset = header->dataOffset;
    info.dataBytes = qint64(header->dataSize);
    return info;
}

} // namespace corvane
