// The one WAV header reader: RIFF and RF64 chunks, the fmt chunk, where the
// data lies and how large it says it is; every header read from bytes in
// memory and from a device alike.
#include "wavheader.h"

#include "wavbytes.h"

#include <QBuffer>
#include <QTest>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// WAVE_FORMAT_EXTENSIBLE: cbSize 22, valid bits, channel mask, sub-format GUID.
QByteArray extensibleBody(quint16 subFormat, quint16 channels, quint32 rate, quint16 bits)
{
    // cbSize 22 counts the bytes after it: 2 for valid bits, 4 for the channel mask and 16 for the
    // GUID whose first 2 bytes carry the sub-format code, giving a 40-byte fmt body.
    return fmtBody(0xfffe, channels, rate, bits) + le16(22) + le16(bits) + le32(channels == 1 ? 4 : 3)
        + le16(subFormat) + QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
}

QByteArray ds64(quint64 riffSize, quint64 dataSize, quint64 samples)
{
    // The body is 28 bytes, three 64-bit values and a trailing 32-bit zero; the reader uses only
    // the first 24.
    return chunk("ds64", le64(riffSize) + le64(dataSize) + le64(samples) + le32(0));
}

// A 16-byte fmt body, 24 bytes with its header, so a data chunk right after it in a RIFF file has
// its body at 12 + 24 + 8 = 44.
const QByteArray pcm16 = chunk("fmt ", fmtBody(1, 2, 44100, 16));

// What a header is expected to say; "-" for no header at all.
QString describe(const std::optional<WavHeader> &h)
{
    if (!h)
        return QStringLiteral("-");
    QStringList chunks;
    for (const WavChunk &c : h->chunks)
        chunks << QStringLiteral("%1@%2:%3").arg(QString::fromLatin1(c.id)).arg(c.offset).arg(c.size);
    // The chunk list holds every chunk walked before the data chunk, each with its offset and
    // declared size.
    return QStringLiteral("%1 tag=%2 format=%3%4 %5ch %6Hz align=%7 %8bit data@%9:%10 [%11]")
        .arg(QLatin1String(h->rf64 ? "RF64" : "RIFF"))
        .arg(h->formatTag, 0, 16)
        .arg(h->format, 0, 16)
        .arg(QLatin1String(h->extensible ? " extensible" : ""))
        .arg(h->channels)
        .arg(h->sampleRate)
        .arg(h->blockAlign)
        .arg(h->bitsPerSample)
        .arg(h->dataOffset)
        .arg(h->dataSize)
        .arg(chunks.join(u' '));
}

} // namespace

class tst_WavHeader : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void fromDevice_walksAtMostTheChunksItIsGiven();
};

void tst_WavHeader::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QByteArray eight(8, '\x01');

    QTest::newRow("RIFF, PCM") << riff(pcm16 + chunk("data", eight))
                               << "RIFF tag=1 format=1 2ch 44100Hz align=4 16bit data@44:8 [fmt @12:16]";
    // "INFOx" is 5 bytes, padded to 6, so the data head sits at 36 + 8 + 6 = 50 and its body at
    // 58.
    QTest::newRow("odd chunk before the data is padded")
        << riff(pcm16 + chunk("LIST", "INFOx") + chunk("data", eight))
        << "RIFF tag=1 format=1 2ch 44100Hz align=4 16bit data@58:8 [fmt @12:16 LIST@36:5]";
    // The 17-byte fmt body is padded to 18, so the data body is at 12 + 8 + 18 + 8 = 46.
    QTest::newRow("odd fmt chunk is padded")
        << riff(chunk("fmt ", fmtBody(1, 1, 8000, 8) + 'x') + chunk("data", eight))
        << "RIFF tag=1 format=1 1ch 8000Hz align=1 8bit data@46:8 [fmt @12:17]";
    // Padding applies only to chunks walked past; the data size is reported as declared, 11.
    QTest::newRow("odd data size is as declared")
        << riff(pcm16 + chunk("data", QByteArray(11, 0)))
        << "RIFF tag=1 format=1 2ch 44100Hz align=4 16bit data@44:11 [fmt @12:16]";
    // The 16 fields plus cbSize and two more bytes make a 20-byte body, putting data at 12 + 28 +
    // 8 = 48.
    QTest::newRow("fmt with cbSize")
        << riff(chunk("fmt ", fmtBody(0x11, 1, 22050, 4) + le16(2) + le16(505)) + chunk("data", eight))
        << "RIFF tag=11 format=11 1ch 22050Hz align=1 4bit data@48:8 [fmt @12:20]";
    // The 40-byte body puts data at 12 + 48 + 8 = 68, and format takes the sub-format code instead
    // of the tag.
    QTest::newRow("EXTENSIBLE names its coding")
        << riff(chunk("fmt ", extensibleBody(3, 1, 48000, 32)) + chunk("data", eight))
        << "RIFF tag=fffe format=3 extensible 1ch 48000Hz align=4 32bit data@68:8 [fmt @12:40]";
    // With only 16 bytes the extensible fields are not read, so format stays equal to the tag.
    QTest::newRow("EXTENSIBLE too short to name it")
        << riff(chunk("fmt ", fmtBody(0xfffe, 2, 48000, 24)) + chunk("data", eight))
        << "RIFF tag=fffe format=fffe 2ch 48000Hz align=6 24bit data@44:8 [fmt @12:16]";
    // Each fmt chunk overwrites the fields of the one before, so the second one's values are
    // reported.
    QTest::newRow("the last fmt before the data counts")
        << riff(chunk("fmt ", extensibleBody(3, 1, 48000, 32)) + chunk("fmt ", fmtBody(1, 1, 8000, 8))
                + chunk("data", eight))
        << "RIFF tag=1 format=1 1ch 8000Hz align=1 8bit data@92:8 [fmt @12:40 fmt @60:16]";
    // In RIFF a data size of 0xffffffff is kept as it stands; only RF64 replaces it.
    QTest::newRow("data size of a stream (unknown) stays in RIFF")
        << riff(pcm16 + "data" + le32(0xffffffffu) + eight)
        << "RIFF tag=1 format=1 2ch 44100Hz align=4 16bit data@44:4294967295 [fmt @12:16]";
    // The declared size is not checked against the bytes actually present.
    QTest::newRow("data larger than the bytes there are")
        << riff(pcm16 + "data" + le32(1000) + eight)
        << "RIFF tag=1 format=1 2ch 44100Hz align=4 16bit data@44:1000 [fmt @12:16]";
    // The 36-byte ds64 chunk moves fmt to 48 and the data body to 48 + 24 + 8 = 80.
    QTest::newRow("RF64 takes the data size from ds64")
        << rf64(ds64(5000000072, 5000000000, 1250000000) + pcm16 + "data" + le32(0xffffffffu) + eight)
        << "RF64 tag=1 format=1 2ch 44100Hz align=4 16bit data@80:5000000000 [ds64@12:28 fmt @48:16]";
    // The ds64 data size is used only when the data chunk declares 0xffffffff.
    QTest::newRow("RF64 with a 32-bit data size keeps it")
        << rf64(ds64(80, 5000000000, 2) + pcm16 + chunk("data", eight))
        << "RF64 tag=1 format=1 2ch 44100Hz align=4 16bit data@80:8 [ds64@12:28 fmt @48:16]";
    QTest::newRow("ds64 in a RIFF file is a chunk like any")
        << riff(ds64(0, 5000000000, 0) + pcm16 + "data" + le32(0xffffffffu) + eight)
        << "RIFF tag=1 format=1 2ch 44100Hz align=4 16bit data@80:4294967295 [ds64@12:28 fmt @48:16]";
    // An unknown RF64 data size with no ds64 to supply it gives no header.
    QTest::newRow("RF64 without ds64") << rf64(pcm16 + "data" + le32(0xffffffffu) + eight) << "-";
    // A 16-byte ds64 body is below the 24 bytes read from it.
    QTest::newRow("ds64 too short") << rf64(chunk("ds64", le64(0) + le64(8)) + pcm16 + chunk("data", eight)) << "-";
    QTest::newRow("data before the format") << riff(chunk("data", eight) + pcm16) << "-";
    QTest::newRow("fmt of fewer than 16 bytes") << riff(chunk("fmt ", fmtBody(1, 2, 44100, 16).left(14)) + chunk("data", eight))
                                                << "-";
    QTest::newRow("no data chunk") << riff(pcm16 + chunk("LIST", "INFO")) << "-";
    // Cut at 30, the fmt body starting at 20 has only 10 of its 16 bytes.
    QTest::newRow("truncated inside the fmt chunk") << riff(pcm16 + chunk("data", eight)).left(30) << "-";
    // Cut at 36 or 42, no full 8-byte head fits at 36, so the walk ends without a data chunk.
    QTest::newRow("truncated before the data chunk") << riff(pcm16 + chunk("data", eight)).left(36) << "-";
    QTest::newRow("truncated inside the data chunk's header") << riff(pcm16 + chunk("data", eight)).left(42) << "-";
    QTest::newRow("only part of the RIFF head") << QByteArray("RIFF\x10\0\0\0WAV", 11) << "-";
    QTest::newRow("RIFF but not WAVE") << QByteArray("RIFF\x10\0\0\0AVI LIST", 16) << "-";
    QTest::newRow("RIFX (big-endian)") << "RIFX" + riff(pcm16 + chunk("data", eight)).mid(4) << "-";
    QTest::newRow("empty") << QByteArray() << "-";
}

void tst_WavHeader::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    QCOMPARE(describe(readWavHeader(bytes)), expected);

    // QBuffer needs a non-const array; the device path must give the same header as the in-memory
    // one.
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(describe(readWavHeader(device)), expected);
}

void tst_WavHeader::fromDevice_walksAtMostTheChunksItIsGiven()
{
    QByteArray padding;
    for (int k = 0; k < 70; ++k)
        padding += chunk("JUNK", "ab");
    // One fmt chunk, 70 JUNK chunks and the data chunk make 72 chunks.
    QByteArray bytes = riff(pcm16 + padding + chunk("data", "12"));
    QVERIFY(readWavHeader(bytes)); // in memory the bytes are the bound

    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QVERIFY(!readWavHeader(device)); // 72 chunks: more than 64
    // The data chunk is reached on the 72nd step and is not itself listed, so 71 chunks are
    // recorded.
    const std::optional<WavHeader> header = readWavHeader(device, 72);
    QVERIFY(header);
    QCOMPARE(header->chunks.size(), 71);
    // The 2-byte data body is the last thing in the file.
    QCOMPARE(header->dataOffset, bytes.size() - 2);
    // With 71 steps the walk ends just before the data chunk.
    QVERIFY(!readWavHeader(device, 71));
}

QTEST_GUILESS_MAIN(tst_WavHeader)
#include "tst_wavheader.moc"
