/*
 * Builds audio fixtures for tests. It runs sox to generate files, writes a one-note MIDI file byte
 * by byte, and assembles a WAV whose size fields claim far more than it holds. The functions share
 * no state. The WAV takes its samples from toneSamples and converts them itself.
 */
#include "mediafixtures.h"

#include "tonefile.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QtEndian>

namespace corvane::testsupport {

bool runSox(const QStringList &args, QString *error)
{
    QProcess sox;
    sox.setProcessChannelMode(QProcess::MergedChannels);
    sox.start(QStringLiteral("sox"), args);
    // waitForFinished is false both when sox never started and when it ran past 30 s; either way
    // it falls through to the error text. Merged channels let readAll return stdout and stderr
    // together.
    const bool finished = sox.waitForFinished(30000);
    if (finished && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0)
        return true;
    // A FailedToStart error means the sox program could not be run at all. Any other failure
    // reports the arguments and sox's merged output.
    if (error) {
        *error = sox.error() == QProcess::FailedToStart
                     ? QStringLiteral("sox is not installed")
                     : QStringLiteral("sox %1 failed: %2").arg(args.join(u' '), QString::fromLocal8Bit(sox.readAll()));
    }
    return false;
}

bool writeMidiNote(const QString &path, int note, int program, int ms, int velocity)
{
    const int division = 480; // ticks per quarter note; at 120 bpm 960 ticks a second
    // There is no tempo event, so the file plays at the Standard MIDI File default of 120 bpm, and
    // 480 ticks per quarter note give 960 ticks a second. For example, ms = 500 gives 480 ticks.
    // The qint64 keeps ms * 960 from overflowing int.
    const auto ticks = quint32(qint64(ms) * 960 / 1000);
    // Builds a variable-length quantity: 7 bits per byte, most significant first, with the high
    // bit set on every byte but the last. For example, 480 = 3*128 + 96 gives 0x83 0x60.
    auto vlq = [](quint32 v) {
        QByteArray out(1, char(v & 0x7f));
        while ((v >>= 7) != 0)
            out.prepend(char((v & 0x7f) | 0x80));
        return out;
    };
    auto bytes = [](std::initializer_list<int> values) {
        QByteArray out;
        for (int v : values)
            out.append(char(v));
        return out;
    };
    QByteArray track;
    // The events are a program change on the first channel, a note-on at time 0, a note-off after
    // `ticks` with release velocity 64, and the end-of-track meta event.
    track += vlq(0) + bytes({0xc0, program});
    track += vlq(0) + bytes({0x90, note, velocity});
    track += vlq(ticks) + bytes({0x80, note, 64});
    track += vlq(0) + bytes({0xff, 0x2f, 0x00});

    // The header chunk has length 6, format 0, one track and `division`, all big-endian. The MTrk
    // chunk follows with the track's byte length.
    QByteArray file("MThd", 4);
    char b[4];
    qToBigEndian(quint32(6), b);
    file.append(b, 4);
    qToBigEndian(quint16(0), b); // format 0
    file.append(b, 2);
    qToBigEndian(quint16(1), b); // one track
    file.append(b, 2);
    qToBigEndian(quint16(division), b);
    file.append(b, 2);
    file += "MTrk";
    qToBigEndian(quint32(track.size()), b);
    file.append(b, 4);
    file += track;

    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(file) == file.size();
}

// A 16-bit stereo WAV of 300 ms of 700 Hz whose header claims nearly 4 GB:
// in its data chunk, or in a LIST chunk in front of the format.
QByteArray wavClaimingNearly4GB(bool inList)
{
    const int rate = 48000;
    QByteArray samples;
    // Each sample is scaled to a signed 16-bit little-endian value and appended twice, once for
    // the left channel and once for the right.
    for (const float v : toneSamples({{700.0, 300, 0.5}}, rate)) {
        char b[2];
        qToLittleEndian(qint16(v * 32767), b);
        samples.append(b, 2).append(b, 2);
    }
    auto u32 = [](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        return QByteArray(b, 4);
    };
    auto u16 = [](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        return QByteArray(b, 2);
    };
    // This is the PCM format chunk: format 1, 2 channels, the rate, a byte rate of rate*4 (2
    // channels × 2 bytes), a block align of 4 and 16 bits.
    const QByteArray format = u16(1) + u16(2) + u32(rate) + u32(rate * 4) + u16(4) + u16(16);
    QByteArray wav = "RIFF" + u32(0xffffffffu) + "WAVE";
    // With inList, the LIST chunk claims 0xffffff00 bytes but holds only "INFO", and the data
    // chunk gives the real sample size. Without it, the data chunk itself claims 0xfffffff0 bytes.
    if (inList)
        wav += "LIST" + u32(0xffffff00u) + "INFO";
    wav += "fmt " + u32(16) + format;
    wav += "data" + u32(inList ? quint32(samples.size()) : 0xfffffff0u) + samples;
    return wav;
}

} // namespace corvane::testsupport
