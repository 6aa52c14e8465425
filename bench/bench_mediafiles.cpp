// What finding and preparing a sound file costs the clock's thread, and
// what the WAV repair costs off it. Files made here by sox:
//
//  - header:  reading a WAV header and deciding whether it needs a decoded
//             copy (done on the clock's thread at every open of a WAV);
//  - hit:     WavRepair::whenPlayable for a file whose copy is cached;
//  - decode:  making the copy (on the worker thread) of a 30 s IMA ADPCM
//             call and of a 5 minute 8-bit recording of odd length;
//  - resolve: resolveMediaPath for a name that exists as written, and for a
//             drive path whose every component differs in letter case, in
//             a folder of 2000 names.
//
// The last line is the summary that scripts read:
//   mediafiles header_us=A hit_us=B decode_ima30s_ms=C decode_u8_5min_ms=D resolve_exact_us=E resolve_case_us=F

#include "mediafixtures.h"
#include "mediapath.h"
#include "wavrepair.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// Median microseconds of `rounds` calls of `work`.
double medianUs(int rounds, const std::function<void()> &work)
{
    std::vector<double> us;
    us.reserve(size_t(rounds));
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        work();
        us.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::nth_element(us.begin(), us.begin() + us.size() / 2, us.end());
    return us[us.size() / 2];
}

bool tone(const QString &path, const QStringList &format, const QString &length)
{
    QString error;
    const bool ok = runSox(format + QStringList{path, QStringLiteral("synth"), length, QStringLiteral("sine"),
                                                QStringLiteral("700"), QStringLiteral("vol"), QStringLiteral("0.5")},
                           &error);
    if (!ok)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ima = dir.filePath(QStringLiteral("call-ima.wav"));
    const QString u8 = dir.filePath(QStringLiteral("record-u8.wav"));
    const QString pcm = dir.filePath(QStringLiteral("call-pcm.wav"));
    if (!tone(ima, {"-r", "22050", "-c", "1", "-n", "-e", "ima-adpcm"}, QStringLiteral("30"))
        || !tone(u8, {"-r", "22050", "-c", "1", "-n", "-b", "8"}, QStringLiteral("6615001s"))
        || !tone(pcm, {"-r", "44100", "-c", "2", "-n", "-b", "16"}, QStringLiteral("30")))
        return 1;

    // Deciding from the header, for a file that needs a copy and one that
    // does not.
    bool decide = false;
    const double headerUs = medianUs(2000, [&] {
        decide ^= wavNeedsDecoding(*readWavHeader(ima));
        decide ^= wavNeedsDecoding(*readWavHeader(pcm));
    }) / 2.0;
    Q_UNUSED(decide);
    std::printf("header: read and decide %.1f us a file (median of 2000)\n", headerUs);

    // Decoding, off the clock's thread in the player.
    QElapsedTimer timer;
    const QString cache = dir.filePath(QStringLiteral("cache"));
    timer.start();
    decodeToPcm16Wav(ima, cache + QStringLiteral("/ima.wav"));
    const double imaMs = double(timer.nsecsElapsed()) / 1e6;
    timer.start();
    decodeToPcm16Wav(u8, cache + QStringLiteral("/u8.wav"));
    const double u8Ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("decode: 30 s IMA ADPCM in %.1f ms, 5 min 8-bit in %.1f ms\n", imaMs, u8Ms);

    // A cache hit, as every later play of a repaired file costs.
    WavRepair repair(cache);
    bool ready = false;
    repair.whenPlayable(ima, [&ready](const QString &) { ready = true; });
    while (!ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QString handed;
    const double hitUs = medianUs(2000, [&] { repair.whenPlayable(ima, [&handed](const QString &f) { handed = f; }); });
    std::printf("hit: cached copy handed on in %.1f us (median of 2000)\n", hitUs);

    // Resolving names: one as written, one found ignoring letter case among
    // 2000 names of its folder.
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data + QStringLiteral("/D/Music/Calls"));
    for (int i = 0; i < 2000; ++i)
        QFile(data + QStringLiteral("/D/Music/Calls/call%1.mp3").arg(i, 4, 10, QLatin1Char('0'))).open(QIODevice::WriteOnly);
    QFile(data + QStringLiteral("/D/Music/Calls/March.mp3")).open(QIODevice::WriteOnly);
    const double exactUs = medianUs(2000, [&] { resolveMediaPath(QStringLiteral("D:\\Music\\Calls\\March.mp3"), data); });
    const double caseUs = medianUs(500, [&] { resolveMediaPath(QStringLiteral("d:\\MUSIC\\calls\\MARCH.MP3"), data); });
    std::printf("resolve: as written %.1f us, by letter case among 2000 names %.1f us\n", exactUs, caseUs);

    std::printf("mediafiles header_us=%.1f hit_us=%.1f decode_ima30s_ms=%.1f decode_u8_5min_ms=%.1f "
                "resolve_exact_us=%.1f resolve_case_us=%.1f\n",
                headerUs, hitUs, imaMs, u8Ms, exactUs, caseUs);
    return 0;
}
