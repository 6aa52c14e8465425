#include "wavformat.h"

#include <QtEndian>

#include <limits>

namespace corvane {

namespace {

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

quint64 u64At(QByteArrayView v, qsizetype at)
{
    return qFromLittleEndian<quint64>(v.data() + at);
}

quint32 u32At(QByteArrayView v, qsizetype at)
{
    return qFromLittleEndian<quint32>(v.data() + at);
}

quint16 u16At(QByteArrayView v, qsizetype at)
{
    return qFromLittleEndian<quint16>(v.data() + at);
}

} // namespace

QByteArray wavHeader(qint64 dataBytes)
{
    const bool rf64 = dataBytes > WavFormat::MaxRiffDataBytes;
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
        putU64(out, quint64(dataBytes / WavFormat::BytesPerFrame));
        putU32(out, 0); // no table of further chunk sizes
    } else {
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
    const QByteArrayView riff = head.first(4);
    const QByteArrayView reserve = head.sliced(12, 4);
    if (!((riff == "RIFF" && reserve == "JUNK") || (riff == "RF64" && reserve == "ds64")))
        return false;
    return head.sliced(8, 4) == "WAVE" && u32At(head, 16) == Ds64BodySize && head.sliced(48, 4) == "fmt "
        && u32At(head, 52) == 16 && u16At(head, 56) == 1 && u16At(head, 58) == WavFormat::Channels
        && u32At(head, 60) == WavFormat::SampleRate && u16At(head, 68) == WavFormat::BytesPerFrame && u16At(head, 70) == WavFormat::BitsPerSample
        && head.sliced(72, 4) == "data";
}

std::optional<WavInfo> parseWavHeader(QByteArrayView head, qint64 fileSize)
{
    if (head.size() < 12 || head.sliced(8, 4) != "WAVE")
        return std::nullopt;
    WavInfo info;
    if (head.first(4) == "RF64")
        info.rf64 = true;
    else if (head.first(4) != "RIFF")
        return std::nullopt;
    bool haveFormat = false;
    std::optional<quint64> ds64DataSize;
    qsizetype at = 12;
    while (at + 8 <= head.size()) {
        const QByteArrayView id = head.sliced(at, 4);
        const quint32 size = u32At(head, at + 4);
        const qsizetype body = at + 8;
        if (id == "ds64" && info.rf64) {
            if (size < 24 || body + 24 > head.size())
                return std::nullopt;
            ds64DataSize = u64At(head, body + 8);
        } else if (id == "fmt ") {
            if (size < 16 || body + 16 > head.size())
                return std::nullopt;
            info.audioFormat = u16At(head, body);
            info.channels = u16At(head, body + 2);
            info.sampleRate = int(u32At(head, body + 4));
            info.bitsPerSample = u16At(head, body + 14);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return std::nullopt;
            quint64 dataSize = size;
            if (info.rf64 && size == Unknown32) {
                if (!ds64DataSize)
                    return std::nullopt;
                dataSize = *ds64DataSize;
            }
            if (dataSize > quint64(std::numeric_limits<qint64>::max() - body)
                || body + qint64(dataSize) > fileSize)
                return std::nullopt;
            info.dataOffset = body;
            info.dataBytes = qint64(dataSize);
            return info;
        }
        at = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

} // namespace corvane
