#include "wavheader.h"

#include <QIODevice>
#include <QtEndian>

#include <limits>

namespace corvane {

namespace {

constexpr quint32 Unknown32 = 0xffffffffu;
// The part of a ds64 chunk read here: RIFF size, data size, sample count.
constexpr qint64 Ds64Read = 24;
// A fmt chunk's fields up to the sub-format GUID of WAVE_FORMAT_EXTENSIBLE.
constexpr qint64 FmtRead = 40;
constexpr qint64 FmtMinimum = 16;

quint16 u16At(QByteArrayView v, qsizetype at)
{
    return qFromLittleEndian<quint16>(v.data() + at);
}

quint32 u32At(QByteArrayView v, qsizetype at)
{
    return qFromLittleEndian<quint32>(v.data() + at);
}

quint64 u64At(QByteArrayView v, qsizetype at)
{
    return qFromLittleEndian<quint64>(v.data() + at);
}

// The one walk over the chunks. `bytesAt(offset, length)` gives at most
// `length` bytes of the file from `offset` (fewer at its end or on a read
// error); `available` is how many bytes the file (or the head) has.
template<typename BytesAt>
std::optional<WavHeader> walkChunks(qint64 available, int maxChunks, BytesAt bytesAt)
{
    const QByteArray riff = bytesAt(0, 12);
    if (riff.size() < 12 || QByteArrayView(riff).sliced(8, 4) != "WAVE")
        return std::nullopt;
    WavHeader header;
    if (QByteArrayView(riff).first(4) == "RF64")
        header.rf64 = true;
    else if (QByteArrayView(riff).first(4) != "RIFF")
        return std::nullopt;

    bool haveFormat = false;
    std::optional<quint64> ds64DataSize;
    qint64 at = 12;
    for (int chunk = 0; chunk < maxChunks && at + 8 <= available; ++chunk) {
        const QByteArray head = bytesAt(at, 8);
        if (head.size() < 8)
            return std::nullopt;
        const QByteArrayView id = QByteArrayView(head).first(4);
        const quint32 size = u32At(head, 4);
        const qint64 body = at + 8;
        if (id == "ds64" && header.rf64) {
            const QByteArray ds64 = bytesAt(body, Ds64Read);
            if (size < Ds64Read || ds64.size() < Ds64Read)
                return std::nullopt;
            ds64DataSize = u64At(ds64, 8);
        } else if (id == "fmt ") {
            if (size < FmtMinimum)
                return std::nullopt;
            const qint64 wanted = qMin<qint64>(size, FmtRead);
            const QByteArray fmt = bytesAt(body, wanted);
            if (fmt.size() < wanted)
                return std::nullopt;
            header.formatTag = u16At(fmt, 0);
            header.format = header.formatTag;
            header.channels = u16At(fmt, 2);
            header.sampleRate = u32At(fmt, 4);
            header.byteRate = u32At(fmt, 8);
            header.blockAlign = u16At(fmt, 12);
            header.bitsPerSample = u16At(fmt, 14);
            header.extensible = header.formatTag == WavHeader::ExtensibleTag && wanted >= FmtRead;
            if (header.extensible)
                header.format = u16At(fmt, 24);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return std::nullopt;
            header.dataSize = size;
            if (header.rf64 && size == Unknown32) {
                if (!ds64DataSize)
                    return std::nullopt;
                header.dataSize = *ds64DataSize;
            }
            header.dataOffset = body;
            return header;
        }
        header.chunks.append(WavChunk {head.first(4), at, size});
        // Chunks are padded to an even size.
        at = body + qint64(size) + (size & 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<WavHeader> readWavHeader(QByteArrayView head)
{
    return walkChunks(head.size(), std::numeric_limits<int>::max(), [head](qint64 offset, qint64 length) {
        if (offset >= head.size())
            return QByteArray();
        return head.sliced(offset, qMin(length, head.size() - offset)).toByteArray();
    });
}

std::optional<WavHeader> readWavHeader(QIODevice &file, int maxChunks)
{
    return walkChunks(file.size(), maxChunks, [&file](qint64 offset, qint64 length) {
        if (!file.seek(offset))
            return QByteArray();
        return file.read(length);
    });
}

} // namespace corvane
