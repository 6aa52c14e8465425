// How soon after open is the first sample heard? For N rounds (--rounds,
// default 10) the real MediaPlayer opens a short click file at a whole second
// of the wall clock, the way the schedule does; in the same round, at the
// next whole second, `paplay` is started as a separate process on the same
// file, the way a cron-based setup plays a bell. The test sound server's
// loopback source records everything; the delay is counted from the moment
// the command was issued to the first sample above -40 dBFS in the capture.
//
// The last line is the summary that scripts read:
//   player p50_ms=A p95_ms=B paplay_p50_ms=C ratio=D     (ratio = A / C)
//
// Run it inside tools/test-env.sh.
//
// What the player's figure is made of: Qt's player pipeline counts as live,
// so its audio sink holds the first sample back by its buffer plus a 20 ms
// processing allowance (about 170 ms with GStreamer's default buffer; the
// player asks for 50 ms, see setAudioSinkBuffer), plus building the pipeline
// and connecting to the sound server on every open (15 to 20 ms). paplay
// writes at once and pays only for starting a process. A shorter hold-back
// starts sooner but loses the first milliseconds of a file whenever the
// machine stalls for longer than it, which the "heard" column shows.

#include "audiocapture.h"
#include "latency.h"
#include "mediabackend.h"
#include "mediaplayer.h"
#include "soundserver.h"
#include "tonefile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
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
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());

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

    AudioCapture capture;
    QString error;
    if (!capture.start(&error)) {
        std::fprintf(stderr, "bench_player: capture: %s\n", qPrintable(error));
        return 1;
    }
    capture.waitForMs(200);

    MediaPlayer player;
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
