#include "wavformat.h"

#include <QtEndian>

namespace corvane {

namespace {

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

quint32 u32At(QByteArrayView v, qsizetype at)
{
    return qFromLittleEndian<quint32>(v.data() + at);
}

quint16 u16At(QByteArrayView v, qsizetype at)
{
    return qFromLittleEndian<quint16>(v.data() + at);
}

} // namespace

QByteArray wavHeader(quint32 dataBytes, int sampleRate, int channels, int bitsPerSample)
{
    const int blockAlign = channels * bitsPerSample / 8;
    QByteArray out;
    out.reserve(WavFormat::HeaderSize);
    out.append("RIFF", 4);
    putU32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    putU32(out, 16);
    putU16(out, 1);
    putU16(out, quint16(channels));
    putU32(out, quint32(sampleRate));
    putU32(out, quint32(sampleRate * blockAlign));
    putU16(out, quint16(blockAlign));
    putU16(out, quint16(bitsPerSample));
    out.append("data", 4);
    putU32(out, dataBytes);
    return out;
}

std::optional<WavInfo> parseWavHeader(QByteArrayView head, qint64 fileSize)
{
    if (head.size() < 12 || head.first(4) != "RIFF" || head.sliced(8, 4) != "WAVE")
        return std::nullopt;
    WavInfo info;
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= head.size()) {
        const QByteArrayView id = head.sliced(at, 4);
        const quint32 size = u32At(head, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > head.size())
                return std::nullopt;
            info.audioFormat = u16At(head, body);
            info.channels = u16At(head, body + 2);
            info.sampleRate = int(u32At(head, body + 4));
            info.bitsPerSample = u16At(head, body + 14);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat || body + qint64(size) > fileSize)
                return std::nullopt;
            info.dataOffset = body;
            info.dataBytes = size;
            return info;
        }
        at = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

} // namespace corvane
