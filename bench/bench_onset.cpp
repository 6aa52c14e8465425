// How soon after its second does a scheduled call sound, the whole way
// through: the duty engine (its tickers and runner) over the wall clock and
// the real MediaPlayer (with its pre-roll), against paplay started at other
// whole seconds of the same run.
//
// A schedule table gets a call every --spacing seconds (default 4), --calls
// of them (default 24, at least 20), each a short MP3 tone under the name of
// a bugle call in a temporary data folder. Two seconds after each call,
// paplay is started on a WAV of the same tone at a whole second, the way a
// cron-based setup plays a bell. The test sound server's loopback source
// records everything; each onset is the first sample above -40 dBFS,
// counted from the wall-clock second it belongs to (a negative onset would
// be a call sounding early).
//
// One line per call, the earliest call and how long after their tick's aim
// each second's commands had all gone out (the timer's wake-up, matching,
// the prepare hint, stop and open), then the summary that scripts read,
// last:
//   onset p50_ms=A p95_ms=B max_ms=C paplay_p50_ms=D paplay_p95_ms=E ratio=F
// with F = B / E.
//
// The engine sends each call's commands the player's start delay before its
// second and names the second as the moment to sound (--lead, the start
// delay, default MediaPlayer::StartDelay, as corvane's). The capture takes 5 ms at
// a time (--capture-period): the test server's null sink renders in blocks
// as long as the shortest latency a client asks for, so a longer capture
// period makes every sound, paplay's too, start up to two periods late.
//
// Run it inside tools/test-env.sh.

#include "audiocapture.h"
#include "clock.h"
#include "clocktext.h"
#include "dutyengine.h"
#include "latency.h"
#include "mediaplayer.h"
#include "scheduletable.h"
#include "soundserver.h"
#include "toneanalysis.h"
#include "tonefile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace corvane;
using namespace corvane::bench;
using namespace corvane::testsupport;

namespace {

constexpr double kAudibleDb = -40.0;
// How far before its second a sound is looked for, so that one starting
// early is seen as early and not missed.
constexpr double kLookBeforeMs = 200.0;

// The monotonic time (AudioCapture::nowNs) of the wall-clock moment
// `msSinceEpoch`, from a reading of both clocks taken now.
qint64 monotonicOfWallMs(qint64 msSinceEpoch)
{
    const qint64 mono = AudioCapture::nowNs();
    const qint64 wallNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    return mono + (msSinceEpoch * 1000000 - wallNs);
}

struct Event
{
    enum Kind { Call, Paplay } kind;
    qint64 secondMs = 0; // the wall-clock second, in ms since the epoch
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Onset of scheduled calls against paplay."));
    parser.addHelpOption();
    QCommandLineOption callsOption(QStringLiteral("calls"), QStringLiteral("Number of calls (at least 20)."),
                                   QStringLiteral("n"), QStringLiteral("24"));
    QCommandLineOption spacingOption(QStringLiteral("spacing"),
                                     QStringLiteral("Seconds from one call to the next (at least 4)."),
                                     QStringLiteral("s"), QStringLiteral("4"));
    QCommandLineOption periodOption(QStringLiteral("capture-period"),
                                    QStringLiteral("Milliseconds the loopback capture takes at a time."),
                                    QStringLiteral("ms"), QStringLiteral("5"));
    QCommandLineOption leadOption(QStringLiteral("lead"),
                                  QStringLiteral("The player's start delay in milliseconds, by which the "
                                                 "commands go out ahead (default: what corvane uses)."),
                                  QStringLiteral("ms"), QString::number(MediaPlayer::StartDelay.count()));
    parser.addOption(callsOption);
    parser.addOption(spacingOption);
    parser.addOption(periodOption);
    parser.addOption(leadOption);
    parser.process(app);
    const int calls = std::clamp(parser.value(callsOption).toInt(), 20,
                                 ScheduleTable::BugleCallCount * ScheduleTable::TimesPerCall);
    const int spacing = std::max(4, parser.value(spacingOption).toInt());

    const QString problem = soundServerProblem();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "bench_onset: %s\n", qPrintable(problem));
        return 1;
    }

    // The data folder: every bugle call is a 300 ms tone, as an MP3 the way
    // the calls are kept. paplay plays the WAV it was made from.
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    QString error;
    if (!dir.isValid() || !writeToneWav(wav, {{1500.0, 300, 0.5, 1.0}})) {
        std::fprintf(stderr, "bench_onset: cannot write the tone\n");
        return 1;
    }
    for (int row = 0; row < ScheduleTable::BugleCallCount; ++row) {
        if (!encodeMp3(wav, dir.filePath(ScheduleTable::bugleCallFile(row)), &error)) {
            std::fprintf(stderr, "bench_onset: cannot encode the calls: %s\n", qPrintable(error));
            return 1;
        }
    }
    QDir::setCurrent(dir.path());

    AudioCapture capture;
    capture.setPeriodMs(std::clamp(parser.value(periodOption).toInt(), 1, 100));
    if (!capture.start(&error)) {
        std::fprintf(stderr, "bench_onset: capture: %s\n", qPrintable(error));
        return 1;
    }
    capture.waitForMs(300);

    // The first call a few seconds out, so that the runner has seen it
    // coming for its full look-ahead.
    const QDateTime start = QDateTime::currentDateTime();
    const qint64 firstMs = (start.toMSecsSinceEpoch() / 1000 + 6) * 1000;
    const int firstSecond = secondOfDay(clockText(start.time())) + 6;
    if (firstSecond + calls * spacing >= 24 * 3600) {
        std::fprintf(stderr, "bench_onset: the run would cross midnight; start it later\n");
        return 1;
    }

    MediaPlayer player;
    player.setStartDelay(std::chrono::milliseconds(std::clamp(parser.value(leadOption).toInt(), 0, 500)));
    const qint64 leadMs = player.startDelay().count();
    SystemClock clock;
    DutyEngine engine(clock, player);
    // How long after its tick's aim each second's commands had all gone out.
    std::vector<double> tickUs;
    // When each second's commands had gone out, from that second on the wall
    // clock (negative: ahead of it, as the start delay intends).
    std::map<qint64, double> tickAtMs;
    QObject::connect(&engine, &DutyEngine::secondIssued, &app, [&](const QString &text) {
        const qint64 wallMs = QDateTime::currentMSecsSinceEpoch();
        const qint64 secondMs = (wallMs + leadMs) / 1000 * 1000;
        tickAtMs.emplace(secondMs, double(wallMs - secondMs));
        tickUs.push_back(double(wallMs - (secondMs - leadMs + ClockTicker::MarginMs)) * 1000.0);
        if (tickUs.back() > 5000.0)
            std::printf("%s: its commands went out %.1f ms after their aim\n", qPrintable(text), tickUs.back() / 1000.0);
    });
    engine.start(dir.path());

    // The engine's editor table plays; what is set in it counts from the
    // next second on.
    ScheduleTable &table = engine.editor();
    std::vector<Event> events;
    for (int k = 0; k < calls; ++k) {
        const int row = k % ScheduleTable::BugleCallCount;
        const int column = k / ScheduleTable::BugleCallCount;
        table.setField(ScheduleTable::bugleTimeIndex(row, column), clockTextOfSecond(firstSecond + k * spacing));
        events.push_back({Event::Call, firstMs + qint64(k) * spacing * 1000});
        events.push_back({Event::Paplay, firstMs + (qint64(k) * spacing + spacing / 2) * 1000});
    }


    // paplay at its whole seconds: a precise timer a little ahead, then a
    // short wait for the second itself.
    std::vector<QProcess *> processes;
    for (const Event &event : events) {
        if (event.kind != Event::Paplay)
            continue;
        const qint64 at = event.secondMs;
        QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(at - 3 - QDateTime::currentMSecsSinceEpoch(), 0)),
                           Qt::PreciseTimer, &app, [&app, &processes, wav, at] {
                               while (QDateTime::currentMSecsSinceEpoch() < at) {
                               }
                               auto *paplay = new QProcess(&app);
                               paplay->start(QStringLiteral("paplay"), {wav});
                               processes.push_back(paplay);
                           });
    }

    const qint64 endMs = events.back().secondMs + 1500;
    QTimer::singleShot(std::chrono::milliseconds(endMs - QDateTime::currentMSecsSinceEpoch()), &app,
                       &QCoreApplication::quit);
    app.exec();
    engine.stop();
    for (QProcess *process : processes)
        process->waitForFinished(3000);

    std::vector<double> callMs;
    std::vector<double> paplayMs;
    const auto all = capture.span(0);
    for (const Event &event : events) {
        const qint64 secondNs = monotonicOfWallMs(event.secondMs);
        const qsizetype second = capture.frameAt(secondNs);
        const qsizetype from = second - capture.msToFrames(kLookBeforeMs);
        const qsizetype first = firstAudibleFrame(all, kAudibleDb, std::max<qsizetype>(from, 0));
        const double onset = first >= 0 ? capture.framesToMs(first - second) : -1e9;
        const bool heard = first >= 0 && onset < 1000.0;
        const char *what = event.kind == Event::Call ? "call" : "paplay";
        const QString text = clockText(QDateTime::fromMSecsSinceEpoch(event.secondMs).time());
        const auto tick = tickAtMs.find(event.secondMs);
        if (heard && event.kind == Event::Call && tick != tickAtMs.end())
            std::printf("%s %s: %.1f ms (its tick ran at %+.0f ms)\n", qPrintable(text), what, onset, tick->second);
        else if (heard)
            std::printf("%s %s: %.1f ms\n", qPrintable(text), what, onset);
        else
            std::printf("%s %s: not heard\n", qPrintable(text), what);
        if (heard)
            (event.kind == Event::Call ? callMs : paplayMs).push_back(onset);
    }
    if (callMs.size() < size_t(calls) || paplayMs.size() < size_t(calls))
        std::printf("unheard: calls %d, paplay %d\n", calls - int(callMs.size()), calls - int(paplayMs.size()));
    if (callMs.empty() || paplayMs.empty()) {
        std::printf("onset p50_ms=nan p95_ms=nan max_ms=nan paplay_p50_ms=nan paplay_p95_ms=nan ratio=nan\n");
        return 1;
    }
    std::printf("calls min_ms=%.1f (negative: sounded before its second)\n",
                *std::min_element(callMs.begin(), callMs.end()));
    // Preemption on a busy machine counts in too.
    std::printf("commands out after their tick's aim p50_us=%.0f p99_us=%.0f max_us=%.0f\n",
                percentileNearestRank(tickUs, 50), percentileNearestRank(tickUs, 99), maximum(tickUs));
    const double p95 = percentileNearestRank(callMs, 95);
    const double paplay95 = percentileNearestRank(paplayMs, 95);
    std::printf("onset p50_ms=%.1f p95_ms=%.1f max_ms=%.1f paplay_p50_ms=%.1f paplay_p95_ms=%.1f ratio=%.2f\n",
                percentileNearestRank(callMs, 50), p95, maximum(callMs), percentileNearestRank(paplayMs, 50),
                paplay95, paplay95 > 0 ? p95 / paplay95 : 0.0);
    return 0;
}
