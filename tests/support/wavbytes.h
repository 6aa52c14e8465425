#pragma once

#include <QByteArray>
#include <QtEndian>

// WAVE files written by hand, byte for byte, for tests of what reads their
// headers: chunks with their pad byte, RIFF and RF64 heads, fmt bodies.
namespace corvane::testsupport {

inline QByteArray le16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

inline QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

inline QByteArray le64(quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    return QByteArray(b, 8);
}

// A chunk, with its pad byte when its size is odd.
inline QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray out = QByteArray(id, 4) + le32(quint32(body.size())) + body;
    if (body.size() % 2)
        out += '\0';
    return out;
}

// A RIFF WAVE file of the given chunks.
inline QByteArray riff(const QByteArray &chunks)
{
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// An RF64 WAVE file of the given chunks (its sizes belong in a ds64 chunk).
inline QByteArray rf64(const QByteArray &chunks)
{
    return "RF64" + le32(0xffffffffu) + "WAVE" + chunks;
}

// The 16 bytes of a plain fmt chunk.
inline QByteArray fmtBody(quint16 format, quint16 channels, quint32 rate, quint16 bits)
{
    const quint16 align = quint16(channels * ((bits + 7) / 8));
    return le16(format) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

} // namespace corvane::testsupport
