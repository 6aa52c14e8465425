#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace corvane::testsupport {

// Runs `sox` with `args` to make a fixture at test time (e.g. {"-r", "8000",
// "-n", "-e", "u-law", path, "synth", "2", "sine", "700"}). Returns false,
// with the reason in *error, when sox is missing or fails.
bool runSox(const QStringList &args, QString *error = nullptr);

// Writes a type-0 Standard MIDI File of one note: General MIDI `program`
// (0-based: 56 is the trumpet), MIDI `note` (69 = A4) at `velocity` for
// `ms` milliseconds, at 120 beats a minute.
bool writeMidiNote(const QString &path, int note, int program, int ms, int velocity = 127);

// The bytes of a 16-bit stereo 48 kHz WAV of 300 ms of 700 Hz whose header
// claims nearly 4 GB: in its data chunk, or (`inList`) in a LIST chunk in
// front of the format. A player must not read or map what the header claims.
QByteArray wavClaimingNearly4GB(bool inList);

} // namespace corvane::testsupport
