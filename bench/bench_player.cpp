// How soon after open is the first sample heard? For N rounds (--rounds,
// default 10) the real MediaPlayer opens a short click file at a whole second
// of the wall clock, the way the schedule does, unprepared (the cold path: a
// fresh backend, its pipeline built at the open); in the same round, at the
// next whole second, `paplay` is started as a separate process on the same
// file, the way a cron-based setup plays a bell. The test sound server's
// loopback source records everything; the delay is counted from the moment
// the command was issued to the first sample above -40 dBFS in the capture.
//
// Before that, a memory run (--plays N, default 1100; 0 skips it) plays a
// playlist of 100 short WAV and MP3 clips over and over, as fast as the
// player goes, and prints one line:
//   memory plays=N rss_after_100_kb=A rss_end_kb=B growth_kb=C per_play_b=D
//          call_p99_us=E call_max_us=F
// growth is what the plays after the first 100 added to the resident set,
// and the call times are how long stop() and open() kept the caller.
//
// Then, for files that once held the caller up (WAV headers claiming 4 GB,
// a text named .mp3, a missing file), the longest prepare, stop or open:
//   calls file=NAME p50_us=A max_us=B
//
// The last line is the summary that scripts read:
//   player p50_ms=A p95_ms=B paplay_p50_ms=C ratio=D     (ratio = A / C)
//
// Run it inside tools/test-env.sh.
//
// The player's start delay (MediaPlayer::StartDelay, by which the duty
// engine sends a call's commands ahead) is set to zero here: the rounds measure how long the
// work of a cold open takes, plus the 30 ms of silence every stream begins
// with (StartLeadIn), which a server may skip in place of the first sound.
//
// What the player's figure is made of: handing the open to the entry's own
// thread, building the pipeline there and connecting to the sound server
// (15 to 20 ms), then the sink's first period. The sink does not sync to the
// pipeline clock (see setAudioSinkBuffer), so the live pipeline holds
// nothing back. paplay writes at once and pays only for starting a process.
// The "heard" column shows how much of each click came through: a start cut
// short would show as a shorter click.

#include "audiocapture.h"
#include "latency.h"
#include "gstreamersetup.h"
#include "mediafixtures.h"
#include "mediaplayer.h"
#include "soundserver.h"
#include "tonefile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::bench;
using namespace corvane::testsupport;

namespace {

constexpr double kAudibleDb = -40.0;

// Runs the event loop until the next whole second of the wall clock.
void waitForSecondBoundary()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 next = (now / 1000 + 1) * 1000;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(next - now, 0)), Qt::PreciseTimer,
                       &loop, &QEventLoop::quit);
    loop.exec();
    // The precise timer may fire a millisecond early.
    while (QDateTime::currentMSecsSinceEpoch() < next) {
    }
}

// Issues `command` at a second boundary; returns the delay to the first
// audible sample, or a negative value when nothing was heard, and the length
// of what was heard in *heardMs.
double measure(AudioCapture &capture, const std::function<void()> &command, double *heardMs)
{
    // Start from silence.
    capture.waitForQuiet(capture.frames(), 100, kAudibleDb, 3000);
    waitForSecondBoundary();
    const qint64 issued = AudioCapture::nowNs();
    command();
    const qsizetype mark = capture.frameAt(issued);
    qsizetype first = -1;
    (void)QTest::qWaitFor([&] {
        first = firstAudibleFrame(capture.span(0), kAudibleDb, mark);
        return first >= 0;
    }, 3000);
    if (first < 0)
        return -1.0;
    // How much of the click came through: a start lost to a late sink shows
    // here as a shorter click.
    capture.waitForMs(150);
    if (heardMs)
        *heardMs = capture.framesToMs(lastAudibleFrame(capture.span(0), kAudibleDb, first) - first);
    return capture.framesToMs(first - mark);
}

// Runs `command` and adds how long it kept the caller, in microseconds.
template<typename Command>
void timeCall(std::vector<double> &us, Command &&command)
{
    QElapsedTimer call;
    call.start();
    command();
    us.push_back(double(call.nsecsElapsed()) / 1000.0);
}

// The resident set of this process in kB, from /proc.
long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Plays a long playlist of short clips again and again until `plays` entries
// have started; prints the memory line. False when it could not run.
bool memoryRun(const QTemporaryDir &dir, int plays)
{
    const QString wav = dir.filePath(QStringLiteral("clip.wav"));
    const QString mp3 = dir.filePath(QStringLiteral("clip.mp3"));
    QString error;
    if (!writeToneWav(wav, {{1500.0, 30, 0.5, 2.0}}) || !encodeMp3(wav, mp3, &error)) {
        std::fprintf(stderr, "bench_player: cannot write the clips: %s\n", qPrintable(error));
        return false;
    }
    const QString list = dir.filePath(QStringLiteral("long.m3u"));
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < 100; ++i)
        file.write(i % 2 == 0 ? "clip.wav\n" : "clip.mp3\n");
    file.close();

    MediaPlayer player;
    std::vector<double> callUs;
    auto timed = [&](auto &&command) { timeCall(callUs, command); };
    QEventLoop loop;
    int started = 0;
    long after100 = -1;
    std::vector<long> curve;
    QObject::connect(&player, &MediaPlayer::entryStarted, &loop, [&] {
        if (++started == 100)
            after100 = residentKb();
        if (started % 500 == 0)
            curve.push_back(residentKb());
        if (started >= plays)
            loop.quit();
    });
    QObject::connect(&player, &MediaPlayer::finished, &loop, [&] {
        QTimer::singleShot(0, &loop, [&] {
            timed([&] { player.stop(); });
            timed([&] { player.open(list); });
        });
    });
    timed([&] { player.open(list); });
    loop.exec();
    timed([&] { player.stop(); });
    // Let the last backends go before the final reading.
    QTest::qWait(500);
    const long end = residentKb();
    const long growth = after100 >= 0 ? end - after100 : -1;
    const int counted = plays - 100;
    // The resident set every 500 plays: growth that flattens is warm-up
    // (allocator arenas, caches), growth that keeps its slope is a leak.
    std::printf("memory_curve every_500_plays_kb=");
    for (size_t i = 0; i < curve.size(); ++i)
        std::printf("%s%ld", i == 0 ? "" : ",", curve[i]);
    std::printf("\n");
    std::printf("memory plays=%d rss_after_100_kb=%ld rss_end_kb=%ld growth_kb=%ld per_play_b=%.0f"
                " call_p99_us=%.0f call_max_us=%.0f\n",
                counted, after100, end, growth, counted > 0 ? growth * 1024.0 / counted : 0.0,
                percentileNearestRank(callUs, 99), maximum(callUs));
    std::fflush(stdout);
    return true;
}

// Times prepare, stop and open (as the runner calls them) on files that
// once held the caller up: WAV headers claiming 4 GB, a text named .mp3, a
// missing file. Prints
//   calls file=NAME p50_us=A max_us=B
// for each, the median and the longest of its calls over `rounds` rounds.
// The calls do tens of microseconds of work; on a busy machine a call the
// thread was preempted in shows as a longer one.
void callsRun(const QTemporaryDir &dir, int rounds)
{
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    write(QStringLiteral("claims4g-data.wav"), wavClaimingNearly4GB(false));
    write(QStringLiteral("claims4g-list.wav"), wavClaimingNearly4GB(true));
    write(QStringLiteral("text.mp3"), QByteArray("This is a note, not an MPEG audio stream.\n").repeated(200));

    MediaPlayer player;
    for (const char *name : {"claims4g-data.wav", "claims4g-list.wav", "text.mp3", "missing.mp3"}) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        std::vector<double> callUs;
        auto timed = [&](auto &&command) { timeCall(callUs, command); };
        for (int round = 0; round < rounds; ++round) {
            timed([&] { player.prepare(file); });
            QTest::qWait(300);
            timed([&] { player.stop(); });
            timed([&] { player.open(file); });
            QTest::qWait(300);
        }
        std::printf("calls file=%s p50_us=%.0f max_us=%.0f\n", name, percentileNearestRank(callUs, 50),
                    maximum(callUs));
        std::fflush(stdout);
    }
    player.stop();
}

} // namespace

int main(int argc, char **argv)
{
    pinMediaBackend();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Number of rounds."),
                                    QStringLiteral("n"), QStringLiteral("10"));
    parser.addOption(roundsOption);
    QCommandLineOption playsOption(QStringLiteral("plays"),
                                   QStringLiteral("Plays of the memory run (0: none; at least 200 otherwise)."),
                                   QStringLiteral("n"), QStringLiteral("1100"));
    parser.addOption(playsOption);
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int plays = parser.value(playsOption).toInt();

    const QString problem = soundServerProblem();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "bench_player: %s\n", qPrintable(problem));
        return 1;
    }
    QTemporaryDir dir;
    const QString click = dir.filePath(QStringLiteral("click.wav"));
    // 40 ms of 2 kHz at -6 dBFS: a short, clearly audible click.
    if (!dir.isValid() || !writeToneWav(click, {{2000.0, 40, 0.5, 2.0}})) {
        std::fprintf(stderr, "bench_player: cannot write the click file\n");
        return 1;
    }

    if (plays > 0 && !memoryRun(dir, std::max(plays, 200)))
        return 1;

    callsRun(dir, 5);

    AudioCapture capture;
    // The test sink renders in blocks as long as the shortest latency a
    // client asks for: a short capture period keeps every sound, paplay's
    // too, from waiting for the next block.
    capture.setPeriodMs(5);
    QString error;
    if (!capture.start(&error)) {
        std::fprintf(stderr, "bench_player: capture: %s\n", qPrintable(error));
        return 1;
    }
    capture.waitForMs(200);

    MediaPlayer player;
    // What is measured is the work of a cold open, not the delay the player
    // puts before every first sample on purpose (bench_onset has that).
    player.setStartDelay(std::chrono::milliseconds::zero());
    std::vector<double> playerMs;
    std::vector<double> paplayMs;
    std::vector<QProcess *> processes;
    for (int round = 1; round <= rounds; ++round) {
        double playerHeard = 0;
        double paplayHeard = 0;
        const double p = measure(capture, [&] {
            player.stop();
            player.open(click);
        }, &playerHeard);
        const double q = measure(capture, [&] {
            auto *paplay = new QProcess(&app);
            paplay->start(QStringLiteral("paplay"), {click});
            processes.push_back(paplay);
        }, &paplayHeard);
        std::printf("round %d: player %.1f ms (heard %.1f ms of the click), paplay %.1f ms (heard %.1f ms)\n",
                    round, p, playerHeard, q, paplayHeard);
        std::fflush(stdout);
        if (p >= 0)
            playerMs.push_back(p);
        if (q >= 0)
            paplayMs.push_back(q);
    }
    for (QProcess *process : processes)
        process->waitForFinished(3000);
    if (playerMs.size() < size_t(rounds) || paplayMs.size() < size_t(rounds))
        std::printf("unheard rounds: player %d, paplay %d\n", rounds - int(playerMs.size()),
                    rounds - int(paplayMs.size()));
    if (playerMs.empty() || paplayMs.empty()) {
        std::printf("player p50_ms=nan p95_ms=nan paplay_p50_ms=nan ratio=nan\n");
        return 1;
    }
    const double p50 = percentileNearestRank(playerMs, 50);
    const double p95 = percentileNearestRank(playerMs, 95);
    const double paplay50 = percentileNearestRank(paplayMs, 50);
    std::printf("player p50_ms=%.1f p95_ms=%.1f paplay_p50_ms=%.1f ratio=%.2f\n", p50, p95, paplay50,
                paplay50 > 0 ? p50 / paplay50 : 0.0);
    return 0;
}
