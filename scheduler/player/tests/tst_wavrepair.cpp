// The WAV repair on files made here by sox and by hand: which headers need a
// decoded copy, what the copy holds, and how the cache hands copies out
// without making the caller wait. Nothing plays here (tst_soundfiles
// listens to the result).
#include "mediafixtures.h"
#include "wavbytes.h"
#include "wavrepair.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// True only when the file opened and every byte of `bytes` was written; an empty array writes an
// empty file and still returns true.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The 16-bit samples of a PCM WAV's data chunk.
QList<qint16> pcm16Samples(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // Finds the first "data" bytes anywhere in the file and reads the 32-bit little-endian size
    // after them; an unreadable file, or one without those bytes, gives an empty list.
    const qsizetype at = bytes.indexOf("data");
    if (at < 0)
        return {};
    const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
    QList<qint16> samples;
    // Stops at the declared size or the end of the file, whichever comes first, and drops a final
    // odd byte, so a size of 0xffffffff reads on to the end of the file.
    for (qsizetype i = at + 8; i + 1 < at + 8 + qsizetype(size) && i + 1 < bytes.size(); i += 2)
        samples << qFromLittleEndian<qint16>(bytes.constData() + i);
    return samples;
}

// RMS level in dBFS against 32768: a list with every sample at 16384 gives 10·log10(0.25), about
// -6.02, and an empty list gives -200 instead of dividing by zero.
double rmsDbOf(const QList<qint16> &samples)
{
    double sum = 0;
    for (qint16 s : samples)
        sum += double(s) * s;
    return samples.isEmpty() ? -200.0 : 10.0 * std::log10(sum / samples.size() / (32768.0 * 32768.0));
}

} // namespace

// Checks the WAV header reader, the decision to decode, the decode itself and the cache built on
// them, using files made in a temporary folder that lives as long as the test object.
class TestWavRepair : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void header_decidesWhatNeedsDecoding_data();
    void header_decidesWhatNeedsDecoding();
    void header_handWritten_data();
    void header_handWritten();

    void decode_copyHasTheSourcesLengthAndLevel_data();
    void decode_copyHasTheSourcesLengthAndLevel();
    void decode_clipsInsteadOfWrapping();
    void decode_failureLeavesNothingBehind_data();
    void decode_failureLeavesNothingBehind();

    void repair_fileThatPlaysAsItIs_isHandedOnAtOnce();
    void repair_decodesOnceOffTheCallersStackThenServesTheCopy();
    void repair_twoRequestsDuringOneDecode_shareIt();
    void repair_changedFile_getsANewCopy();
    void repair_undecodableFile_isHandedOnAsItIs();
    void repair_destroyedWhileDecoding_neverCallsBack();

    void prune_keepsTheMostRecentlyPlayedWithinTheLimit();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A 700 Hz tone at -6 dBFS made by sox; @OUT@ in `args` is the file.
    QString makeTone(const QString &name, const QStringList &rateAndChannels, const QStringList &format,
                     const QString &length);

    // Holds the sources and some decode targets; each cache folder gets a QTemporaryDir of its
    // own, so a test can check that folder's contents alone.
    QTemporaryDir m_dir;
};

void TestWavRepair::initTestCase()
{
    // Every source below goes in m_dir, so no test can run without it.
    QVERIFY(m_dir.isValid());
}

// Returns the path on success and an empty string when sox fails, and every caller checks for that
// before going on.
QString TestWavRepair::makeTone(const QString &name, const QStringList &rateAndChannels, const QStringList &format,
                                const QString &length)
{
    const QString file = path(name);
    QString error;
    // The arguments run as follows: input options, the null input -n, output options, the output
    // file, then a sine of `length` at 700 Hz with volume 0.5.
    const QStringList args = rateAndChannels + QStringList{QStringLiteral("-n")} + format
                             + QStringList{file, QStringLiteral("synth"), length, QStringLiteral("sine"),
                                           QStringLiteral("700"), QStringLiteral("vol"), QStringLiteral("0.5")};
    if (!runSox(args, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    return file;
}

void TestWavRepair::header_decidesWhatNeedsDecoding_data()
{
    // tag is the expected format code, the same codes wavNeedsDecoding switches on; length is in
    // seconds, or a count of samples when it ends in s.
    QTest::addColumn<QStringList>("rateAndChannels");
    QTest::addColumn<QStringList>("format");
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("extensible");
    QTest::addColumn<bool>("needsDecoding");

    // Every rateAndChannels list has the layout {-r, rate, -c, channels}, which the test reads
    // back by index.
    const QStringList mono22{"-r", "22050", "-c", "1"};
    const QStringList mono48{"-r", "48000", "-c", "1"};
    const QStringList stereo48{"-r", "48000", "-c", "2"};
    QTest::newRow("16-bit stereo") << stereo48 << QStringList{"-b", "16"} << "0.5" << 1 << false << false;
    // Even and odd lengths split on dataSize % 2: 1000 one-byte samples give 1000 bytes and play
    // as they are, while 1001 give an odd size and need a copy.
    QTest::newRow("8-bit mono, even length") << mono22 << QStringList{"-b", "8"} << "1000s" << 1 << false << false;
    QTest::newRow("8-bit mono, odd length") << mono22 << QStringList{"-b", "8"} << "1001s" << 1 << false << true;
    QTest::newRow("24-bit mono, odd sample count") << mono48 << QStringList{"-b", "24"} << "1001s" << 1 << true << true;
    // Both 24-bit mono cases need decoding, for different reasons: 1001 samples make 3003 bytes,
    // an odd size, while 1000 samples make 3000 bytes but come with an extensible mono header.
    QTest::newRow("24-bit mono, EXTENSIBLE") << mono48 << QStringList{"-b", "24"} << "1000s" << 1 << true << true;
    // The rows expect sox to write an extensible header for 24-bit output, and a plain one when
    // given -t wavpcm.
    QTest::newRow("24-bit mono, plain") << mono48 << QStringList{"-b", "24", "-t", "wavpcm"} << "1000s" << 1 << false << false;
    // Stereo escapes the extensible-mono rule: 1001 frames of two 3-byte samples make 6006 bytes,
    // which is even, so this file plays as it is.
    QTest::newRow("24-bit stereo, EXTENSIBLE") << stereo48 << QStringList{"-b", "24"} << "1001s" << 1 << true << false;
    // The float, A-law and u-law codes are in the playable list, so only an odd size sends them to
    // decoding.
    QTest::newRow("32-bit float") << mono48 << QStringList{"-e", "floating-point", "-b", "32"} << "1001s" << 3 << false << false;
    QTest::newRow("u-law, even length") << QStringList{"-r", "8000", "-c", "1"} << QStringList{"-e", "u-law"} << "1000s" << 7 << false << false;
    QTest::newRow("u-law, odd length") << QStringList{"-r", "8000", "-c", "1"} << QStringList{"-e", "u-law"} << "1001s" << 7 << false << true;
    QTest::newRow("A-law, even length") << QStringList{"-r", "8000", "-c", "1"} << QStringList{"-e", "a-law"} << "1000s" << 6 << false << false;
    // The ADPCM and GSM codes fall to the switch's default and need decoding whatever their size.
    QTest::newRow("IMA ADPCM") << mono22 << QStringList{"-e", "ima-adpcm"} << "0.5" << 0x11 << false << true;
    QTest::newRow("MS ADPCM") << mono22 << QStringList{"-e", "ms-adpcm"} << "0.5" << 0x02 << false << true;
    QTest::newRow("GSM 6.10") << QStringList{"-r", "8000", "-c", "1"} << QStringList{"-e", "gsm-full-rate"} << "0.5" << 0x31 << false << true;
}

void TestWavRepair::header_decidesWhatNeedsDecoding()
{
    QFETCH(QStringList, rateAndChannels);
    QFETCH(QStringList, format);
    QFETCH(QString, length);
    QFETCH(int, tag);
    QFETCH(bool, extensible);
    QFETCH(bool, needsDecoding);
    const QString file = makeTone(QStringLiteral("header.wav"), rateAndChannels, format, length);
    QVERIFY(!file.isEmpty());
    const std::optional<WavHeader> header = readWavHeader(file);
    QVERIFY(header);
    QCOMPARE(int(header->format), tag);
    QCOMPARE(header->extensible, extensible);
    // Index 3 of rateAndChannels is the channel count and index 1 is the rate, following the row
    // layout above.
    QCOMPARE(header->channels, quint16(rateAndChannels.at(3).toUInt()));
    QCOMPARE(header->sampleRate, rateAndChannels.at(1).toUInt());
    QCOMPARE(wavNeedsDecoding(*header), needsDecoding);
}

void TestWavRepair::header_handWritten_data()
{
    // dataSize is only compared when isWav holds, so the rows that are not WAV carry 0 there.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isWav");
    QTest::addColumn<quint32>("dataSize");
    QTest::addColumn<bool>("needsDecoding");

    const QByteArray pcm8 = chunk("fmt ", fmtBody(1, 1, 11025, 8));
    // The 5-byte LIST chunk has an odd size; the row expects the reader to step past its pad and
    // find a 10-byte data chunk, whose even size needs no copy.
    QTest::newRow("odd chunk before the data is padded")
        << riff(pcm8 + chunk("LIST", "INFOx") + chunk("data", QByteArray(10, '\x80'))) << true << 10u << false;
    // Here the data size itself is 11, an odd number, and that alone sends the file to decoding
    // even though the coding is 8-bit PCM.
    QTest::newRow("odd data chunk followed by its pad byte and a tag chunk")
        << riff(pcm8 + chunk("data", QByteArray(11, '\x80')) + chunk("id3 ", "abcd")) << true << 11u << true;
    // A size of 0xffffffff is odd, so wavNeedsDecoding asks for a copy even though the header is
    // accepted.
    QTest::newRow("data size unknown (streamed)")
        << riff(pcm8 + "data" + le32(0xffffffffu) + QByteArray(10, '\x80')) << true << 0xffffffffu << true;
    // 0x1234 is not in the playable list, so the header parses but the file needs decoding.
    QTest::newRow("unknown coding") << riff(chunk("fmt ", fmtBody(0x1234, 1, 8000, 8)) + chunk("data", QByteArray(10, 1)))
                                    << true << 10u << true;
    // Every row from here on must yield no header at all: a data chunk ahead of the format, no
    // data chunk, a format chunk shorter than it claims, a RIFF that is not WAVE, an ID3 start, or
    // no bytes.
    QTest::newRow("data before the format") << riff(chunk("data", QByteArray(10, 1)) + pcm8) << false << 0u << false;
    QTest::newRow("no data chunk") << riff(pcm8) << false << 0u << false;
    QTest::newRow("format chunk cut short") << riff("fmt " + le32(16) + QByteArray(6, 0)) << false << 0u << false;
    QTest::newRow("RIFF but not WAVE") << QByteArray("RIFF\x10\0\0\0AVI LIST", 16) << false << 0u << false;
    QTest::newRow("MP3 named .wav") << QByteArray("ID3\x04\0\0\0\0\0\0", 10) + QByteArray(100, 0) << false << 0u << false;
    QTest::newRow("empty file") << QByteArray() << false << 0u << false;
}

// Every row writes to the same hand.wav, so each row's bytes replace the previous row's.
void TestWavRepair::header_handWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isWav);
    QFETCH(quint32, dataSize);
    QFETCH(bool, needsDecoding);
    QVERIFY(writeFile(path("hand.wav"), bytes));
    const std::optional<WavHeader> header = readWavHeader(path("hand.wav"));
    QCOMPARE(header.has_value(), isWav);
    if (header) {
        QCOMPARE(header->dataSize, dataSize);
        QCOMPARE(wavNeedsDecoding(*header), needsDecoding);
    }
}

// frames is the exact length asked of sox, and the tolerance widens for the codings that lose more
// level.
void TestWavRepair::decode_copyHasTheSourcesLengthAndLevel_data()
{
    QTest::addColumn<QStringList>("rateAndChannels");
    QTest::addColumn<QStringList>("format");
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("levelToleranceDb");

    // A sine at half scale: RMS -9.03 dBFS.
    QTest::newRow("8-bit mono 11 kHz, odd length")
        << QStringList{"-r", "11025", "-c", "1"} << QStringList{"-b", "8", "-e", "unsigned-integer"} << 22051 << 0.2;
    // 1001 samples of 3 bytes give the odd size that makes the 24-bit file need a copy; 22051 and
    // 16001 one-byte samples do the same for 8-bit and u-law.
    QTest::newRow("24-bit mono, odd sample count")
        << QStringList{"-r", "48000", "-c", "1"} << QStringList{"-b", "24"} << 96001 << 0.1;
    QTest::newRow("IMA ADPCM stereo") << QStringList{"-r", "22050", "-c", "2"} << QStringList{"-e", "ima-adpcm"} << 44100 << 0.5;
    QTest::newRow("MS ADPCM") << QStringList{"-r", "22050", "-c", "1"} << QStringList{"-e", "ms-adpcm"} << 44100 << 0.5;
    QTest::newRow("u-law, odd length") << QStringList{"-r", "8000", "-c", "1"} << QStringList{"-e", "u-law"} << 16001 << 0.3;
}

void TestWavRepair::decode_copyHasTheSourcesLengthAndLevel()
{
    QFETCH(QStringList, rateAndChannels);
    QFETCH(QStringList, format);
    QFETCH(int, frames);
    QFETCH(double, levelToleranceDb);
    // The length is passed in samples, for example "22051s", so the expected frame count is exact.
    const QString source = makeTone(QStringLiteral("source.wav"), rateAndChannels, format, QString::number(frames) + u's');
    QVERIFY(!source.isEmpty());
    // The copies folder does not exist yet for the first row, so that row's decode must create it.
    const QString copy = path(QStringLiteral("copies/copy.wav"));
    QString error;
    QVERIFY2(decodeToPcm16Wav(source, copy, &error), qPrintable(error));

    const std::optional<WavHeader> header = readWavHeader(copy);
    QVERIFY(header);
    QCOMPARE(header->format, quint16(1));
    QCOMPARE(header->bitsPerSample, quint16(16));
    const int channels = rateAndChannels.at(3).toInt();
    QCOMPARE(header->channels, quint16(channels));
    QCOMPARE(header->sampleRate, rateAndChannels.at(1).toUInt());
    // The copy must itself pass as playable; otherwise it would be sent to decoding again.
    QVERIFY(!wavNeedsDecoding(*header));
    // ADPCM comes in blocks; the copy may not be a block longer.
    const qint64 copyFrames = header->dataSize / 2 / channels;
    QVERIFY2(copyFrames >= frames && copyFrames < frames + 1024,
             qPrintable(QStringLiteral("%1 frames from %2").arg(copyFrames).arg(frames)));
    // The level is read straight from the copy's bytes rather than through the header code under
    // test.
    const double level = rmsDbOf(pcm16Samples(copy));
    QVERIFY2(qAbs(level - (-9.03)) <= levelToleranceDb, qPrintable(QStringLiteral("RMS %1 dBFS").arg(level)));
    // Nothing but the copy is left in its folder.
    QCOMPARE(QDir(path("copies")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.wav")});
}

// Writes a hand-made 32-bit float WAV with the samples 1.5, -1.5 and 0.5, which go past full scale
// on both sides.
void TestWavRepair::decode_clipsInsteadOfWrapping()
{
    QByteArray samples;
    for (float v : {1.5f, -1.5f, 0.5f}) {
        char b[4];
        qToLittleEndian(v, b);
        samples.append(b, 4);
    }
    QVERIFY(writeFile(path("loud.wav"), riff(chunk("fmt ", fmtBody(3, 1, 8000, 32)) + chunk("data", samples))));
    QString error;
    QVERIFY2(decodeToPcm16Wav(path("loud.wav"), path("loud-copy.wav"), &error), qPrintable(error));
    const QList<qint16> copy = pcm16Samples(path("loud-copy.wav"));
    QCOMPARE(copy.size(), 3);
    // 1.5 must clip to the top value, 32767; a wrapped value would be negative.
    QCOMPARE(copy.at(0), qint16(32767));
    // The negative side only needs to reach -32767, so either -32767 or -32768 passes.
    QVERIFY(copy.at(1) <= -32767);
    // 0.5 times 32768 is 16384, and one step either way is allowed for rounding.
    QVERIFY(qAbs(copy.at(2) - 16384) <= 1);
}

void TestWavRepair::decode_failureLeavesNothingBehind_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("targetUnderAFile");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("text named .wav") << QByteArray("not a sound file\n").repeated(50) << false << false;
    QTest::newRow("unknown coding")
        << riff(chunk("fmt ", fmtBody(0x1234, 1, 8000, 8)) + chunk("data", QByteArray(100, 1))) << false << false;
    // @TONE@ is a marker that the test replaces with a real file, so these two rows fail because
    // of the target or the cancel, not the source.
    QTest::newRow("target folder cannot be made") << QByteArray("@TONE@") << true << false;
    // The cancel flag is already set when the decode starts, so the loop stops before it reads the
    // first block.
    QTest::newRow("cancelled") << QByteArray("@TONE@") << false << true;
    // @TONE@: an IMA ADPCM file made by sox.
}

void TestWavRepair::decode_failureLeavesNothingBehind()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, targetUnderAFile);
    QFETCH(bool, cancelled);
    QString sourcePath = path(QStringLiteral("bad.wav"));
    if (source == "@TONE@")
        sourcePath = makeTone(QStringLiteral("bad.wav"), {"-r", "22050", "-c", "1"}, {"-e", "ima-adpcm"}, QStringLiteral("1"));
    else
        QVERIFY(writeFile(sourcePath, source));
    QTemporaryDir out;
    QString target = out.filePath(QStringLiteral("copy.wav"));
    // A file named plain sits where a folder is needed, so creating the target's folder fails.
    if (targetUnderAFile) {
        QVERIFY(writeFile(out.filePath(QStringLiteral("plain")), "x"));
        target = out.filePath(QStringLiteral("plain/copy.wav"));
    }
    // This stays false in every row except the cancelled one.
    std::atomic<bool> cancel{cancelled};
    QString error;
    QVERIFY(!decodeToPcm16Wav(sourcePath, target, &error, &cancel));
    QVERIFY(!error.isEmpty());
    qInfo("%s", qPrintable(error));
    // Neither the target nor, as checked below, any temporary file may remain, whichever way the
    // decode failed.
    QVERIFY(!QFile::exists(target));
    const QStringList left = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
    // The only file allowed to remain is the test's own plain file.
    QVERIFY2(left.isEmpty() || left == QStringList{QStringLiteral("plain")}, qPrintable(left.join(u' ')));
}

// Three kinds of path are handed back unchanged and at once: a 16-bit stereo WAV that needs no
// copy, a file that is not a WAV, and a path that does not exist.
void TestWavRepair::repair_fileThatPlaysAsItIs_isHandedOnAtOnce()
{
    const QString plain = makeTone(QStringLiteral("plain.wav"), {"-r", "48000", "-c", "2"}, {"-b", "16"}, QStringLiteral("0.2"));
    QVERIFY(!plain.isEmpty());
    QVERIFY(writeFile(path("song.mp3"), "ID3"));
    QTemporaryDir cache;
    WavRepair repair(cache.path());
    for (const QString &file : {plain, path("song.mp3"), path("missing.wav")}) {
        QString handed;
        repair.whenPlayable(file, [&handed](const QString &f) { handed = f; });
        // This is compared right after the call, before any event loop runs, so the callback must
        // have run inside whenPlayable.
        QCOMPARE(handed, file);
    }
    QCOMPARE(repair.decodesDone(), 0);
    // The cache folder stays empty because no decode started.
    QVERIFY(QDir(cache.path()).isEmpty());
}

void TestWavRepair::repair_decodesOnceOffTheCallersStackThenServesTheCopy()
{
    // A 1-second IMA ADPCM tone, whose coding always needs a copy.
    const QString adpcm = makeTone(QStringLiteral("ima.wav"), {"-r", "22050", "-c", "1"}, {"-e", "ima-adpcm"}, QStringLiteral("1"));
    QVERIFY(!adpcm.isEmpty());
    QTemporaryDir cache;
    // The cache sits in a wav subfolder that does not exist yet, so decoding must create it.
    WavRepair repair(cache.filePath(QStringLiteral("wav")));

    QStringList handed;
    repair.whenPlayable(adpcm, [&handed](const QString &f) { handed << f; });
    // The decode runs elsewhere: nothing was handed on during the call.
    QVERIFY(handed.isEmpty());
    // QTRY_COMPARE runs the event loop until the queued finish delivers the one callback.
    QTRY_COMPARE(handed.size(), 1);
    const QString copy = handed.first();
    // The copy's name comes from cachedCopyPath, so asking for it again gives the same path for as
    // long as the source is unchanged.
    QCOMPARE(copy, repair.cachedCopyPath(adpcm));
    QVERIFY(copy.startsWith(cache.filePath(QStringLiteral("wav/"))));
    QVERIFY(!wavNeedsDecoding(*readWavHeader(copy)));
    QCOMPARE(repair.decodesDone(), 1);

    // The next play finds the copy at once.
    repair.whenPlayable(adpcm, [&handed](const QString &f) { handed << f; });
    // The second callback ran inside the call, since handed holds both entries without any
    // waiting, and decodesDone stays at 1.
    QCOMPARE(handed, (QStringList{copy, copy}));
    QCOMPARE(repair.decodesDone(), 1);

    // So does another player object of a later run.
    WavRepair later(cache.filePath(QStringLiteral("wav")));
    QString laterHanded;
    later.whenPlayable(adpcm, [&laterHanded](const QString &f) { laterHanded = f; });
    // The new object finds the copy through the same hash of the source's path, size and time,
    // with nothing shared in memory.
    QCOMPARE(laterHanded, copy);
}

// Two requests made before the event loop runs share one decode, because the second only joins the
// waiting list for the same copy.
void TestWavRepair::repair_twoRequestsDuringOneDecode_shareIt()
{
    const QString odd = makeTone(QStringLiteral("odd8.wav"), {"-r", "22050", "-c", "1"}, {"-b", "8"}, QStringLiteral("22051s"));
    QVERIFY(!odd.isEmpty());
    QTemporaryDir cache;
    WavRepair repair(cache.path());
    // decoded fires once for each decode, not once for each request.
    QSignalSpy decoded(&repair, &WavRepair::decoded);
    QStringList handed;
    repair.whenPlayable(odd, [&handed](const QString &f) { handed << QStringLiteral("first ") + f; });
    repair.whenPlayable(odd, [&handed](const QString &f) { handed << QStringLiteral("second ") + f; });
    QTRY_COMPARE(handed.size(), 2);
    const QString copy = repair.cachedCopyPath(odd);
    // The callbacks run in the order they were requested.
    QCOMPARE(handed, (QStringList{QStringLiteral("first ") + copy, QStringLiteral("second ") + copy}));
    QCOMPARE(decoded.count(), 1);
    QCOMPARE(repair.decodesDone(), 1);
}

// A new recording under the same name gets its own copy, because the source's size and time of
// change are part of the copy's name.
void TestWavRepair::repair_changedFile_getsANewCopy()
{
    const QString file = makeTone(QStringLiteral("changing.wav"), {"-r", "22050", "-c", "1"}, {"-e", "ms-adpcm"}, QStringLiteral("0.5"));
    QVERIFY(!file.isEmpty());
    QTemporaryDir cache;
    WavRepair repair(cache.path());
    QString first;
    repair.whenPlayable(file, [&first](const QString &f) { first = f; });
    QTRY_VERIFY(!first.isEmpty());

    // The unit records the call again: same name, new content.
    QVERIFY(QFile::remove(file));
    // The 0.7 s tone has a different size from the 0.5 s one, so the hash and therefore the copy's
    // name change.
    QVERIFY(!makeTone(QStringLiteral("changing.wav"), {"-r", "22050", "-c", "1"}, {"-e", "ms-adpcm"}, QStringLiteral("0.7")).isEmpty());
    QString second;
    repair.whenPlayable(file, [&second](const QString &f) { second = f; });
    QTRY_VERIFY(!second.isEmpty());
    QVERIFY(second != first);
    // Both versions were decoded, so the first copy was not reused.
    QCOMPARE(repair.decodesDone(), 2);
    const qint64 frames = readWavHeader(second)->dataSize / 2;
    // 0.7 s at 22050 Hz is 15435 mono frames of 2 bytes each in the copy, and the block slack of
    // up to 1024 frames is allowed again.
    QVERIFY2(qAbs(frames - 15435) < 1024, qPrintable(QString::number(frames)));
}

// A header that parses but names a coding the decoder cannot read ends in a failed decode, and the
// original path is handed on.
void TestWavRepair::repair_undecodableFile_isHandedOnAsItIs()
{
    QVERIFY(writeFile(path("odd-coding.wav"), riff(chunk("fmt ", fmtBody(0x1234, 1, 8000, 8)) + chunk("data", QByteArray(100, 1)))));
    QTemporaryDir cache;
    WavRepair repair(cache.path());
    QSignalSpy decoded(&repair, &WavRepair::decoded);
    QString handed;
    repair.whenPlayable(path("odd-coding.wav"), [&handed](const QString &f) { handed = f; });
    // The callback gets the source path, not a copy, once the failed decode is finished on this
    // thread.
    QTRY_COMPARE(handed, path("odd-coding.wav"));
    QCOMPARE(decoded.count(), 1);
    // The decoded signal's second argument, the copy, is empty on failure, and its third argument
    // carries the error text.
    QVERIFY(decoded.first().at(1).toString().isEmpty());
    QVERIFY(!decoded.first().at(2).toString().isEmpty());
    // The failure leaves no files, hidden or not, in the cache.
    QVERIFY(QDir(cache.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Checks that the destructor's cancel and wait stop any callback from running once the object is
// gone.
void TestWavRepair::repair_destroyedWhileDecoding_neverCallsBack()
{
    // Long enough that the decode is still under way when the object goes.
    const QString longFile = makeTone(QStringLiteral("long-ima.wav"), {"-r", "48000", "-c", "2"}, {"-e", "ima-adpcm"}, QStringLiteral("120"));
    QVERIFY(!longFile.isEmpty());
    QTemporaryDir cache;
    bool called = false;
    {
        // The object is destroyed at the end of this block while its decode is still running on
        // the pool.
        WavRepair repair(cache.path());
        repair.whenPlayable(longFile, [&called](const QString &) { called = true; });
    }
    // The repair waits for its decoder as it goes, so whatever the decoder
    // handed back is posted by now: a call posted after it comes after it.
    bool handled = false;
    // The queued call goes to the application object, which outlives the repair, so it runs even
    // though the repair is gone.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&handled] { handled = true; }, Qt::QueuedConnection);
    QVERIFY(QTest::qWaitFor([&handled] { return handled; }, 5000));
    QVERIFY(!called);
    // Whatever the decode had written under a temporary name is gone.
    const QStringList left = QDir(cache.path()).entryList(QDir::Files | QDir::Hidden);
    // The only file allowed is a finished copy, in case the decode completed before the cancel; a
    // throwaway WavRepair on the same folder computes that copy's name.
    QVERIFY2(left.isEmpty() || left == QStringList{QFileInfo(WavRepair(cache.path()).cachedCopyPath(longFile)).fileName()},
             qPrintable(left.join(u' ')));
}

// Fills a cache with files of known sizes and times, then prunes it to 1000 bytes while protecting
// kept.wav.
void TestWavRepair::prune_keepsTheMostRecentlyPlayedWithinTheLimit()
{
    QTemporaryDir cache;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // name, size, minutes since last played
    const QList<std::tuple<QString, int, int>> files{
        {QStringLiteral("newest.wav"), 400, 1},   {QStringLiteral("middle.wav"), 400, 10},
        {QStringLiteral("oldest.wav"), 400, 100}, {QStringLiteral("kept.wav"), 400, 1000},
        {QStringLiteral(".decoding-old.wav"), 10, 600}, {QStringLiteral(".decoding-now.wav"), 10, 0},
        {QStringLiteral("notes.txt"), 5000, 5000}};
    // Times are set in minutes before now, so the one-hour staleness rule separates
    // .decoding-now.wav at 0 minutes from .decoding-old.wav at 600.
    for (const auto &[name, size, minutes] : files) {
        QFile f(cache.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        QVERIFY(f.flush()); // a write at close would set the time again
        QVERIFY(f.setFileTime(now.addSecs(-60 * minutes), QFileDevice::FileModificationTime));
    }
    // Newest first: .decoding-now is recent and skipped, newest brings the total to 400 and middle
    // to 800, oldest reaches 1200 and is removed, .decoding-old is stale and removed, kept stays
    // despite the total, and notes.txt never matches *.wav.
    pruneWavCache(cache.path(), 1000, cache.filePath(QStringLiteral("kept.wav")));
    QStringList left = QDir(cache.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral(".decoding-now.wav"), QStringLiteral("kept.wav"),
                                QStringLiteral("middle.wav"), QStringLiteral("newest.wav"), QStringLiteral("notes.txt")}));
}

QTEST_GUILESS_MAIN(TestWavRepair)
#include "tst_wavrepair.moc"
