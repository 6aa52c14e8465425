// How late after the start of its second does a scheduled stop-and-open go
// out? Two designs run side by side in one event loop, each with its own
// table, runner and player, for --seconds N (default 20):
//
//  - precise: ClockTicker over the system clock (a precise single-shot timer
//    re-armed toward the start of every second of the wall clock);
//  - baseline: a plain repeating 500 ms QTimer of the default (coarse) type,
//    started at no particular moment and restarted at a random moment every
//    2 to 5 s, so its phase against the wall clock is whatever the start
//    happened to give it.
//
// Both see every second: music times 35..44 hold the next ten seconds and
// their path fields the same texts, so the name opened tells which second
// fired; after each open the window is moved on. Lateness is taken when open
// is issued, from the wall clock with microsecond resolution. Running both
// at once means both face the same machine load; the baseline's handler
// takes microseconds, so it hardly disturbs the precise one.
//
// A coarse QTimer of 500 ms lets Qt move each wake-up by up to 5 % toward a
// 500 ms grid of the monotonic clock, so between restarts the baseline's
// lateness drifts by about 50 ms a second toward the offset between that
// grid and the wall-clock second; that offset is fixed at boot, unrelated to
// the schedule. The restarts keep the lateness the naive design would show
// after a start at any moment.
//
// With --dutylog the precise design logs as corvane does: every open goes
// through a play journal into the real duty log (DutyLogFile, its worker
// thread, an append and an fdatasync a line) in a temporary folder on the
// current folder's disk, and the player's word follows each open.
//
// The last line is the summary that scripts read:
//   clock p50_ms=A p99_ms=B max_ms=C baseline_p99_ms=D ratio=E
// with " dutylog_lines=N dutylog_lost=L" added under --dutylog.

#include "clock.h"
#include "clockticker.h"
#include "clocktext.h"
#include "dutylogfile.h"
#include "latency.h"
#include "playjournal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace corvane;
using namespace corvane::bench;

namespace {

void printSummary(const char *name, const LatenessSummary &s)
{
    std::printf("%-9s n=%zu mean=%.2f p50=%.2f p90=%.2f p99=%.2f max=%.2f (ms after the second,"
                " percentiles interpolated)\n",
                name, s.n, s.mean, s.p50, s.p90, s.p99, s.max);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lateness of scheduled stop-and-open: precise ticker against a naive timer."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("How long to run (default 20)."),
                                           QStringLiteral("N"), QStringLiteral("20"));
    parser.addOption(secondsOption);
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Print every second's lateness too."));
    parser.addOption(verboseOption);
    const QCommandLineOption dutyLogOption(
        QStringLiteral("dutylog"),
        QStringLiteral("Log every open of the precise design into the real duty log, as corvane does."));
    parser.addOption(dutyLogOption);
    parser.process(app);
    bool ok = false;
    const int seconds = parser.value(secondsOption).toInt(&ok);
    if (!ok || seconds < 1) {
        std::fprintf(stderr, "bench_clock: --seconds wants a whole number of at least 1\n");
        return 2;
    }

    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    std::vector<double> preciseMs, baselineMs;
    LatenessLane precise(offset);
    LatenessLane baseline(offset);
    precise.recordInto(&preciseMs);
    baseline.recordInto(&baselineMs);

    SystemClock clock;
    // The duty log, when asked for, in a folder on the current folder's disk.
    std::unique_ptr<QTemporaryDir> logDir;
    std::unique_ptr<DutyLogFile> dutyLog;
    std::unique_ptr<PlayJournal> journal;
    if (parser.isSet(dutyLogOption)) {
        logDir = std::make_unique<QTemporaryDir>(QDir::current().filePath(QStringLiteral("bench_clock-XXXXXX")));
        if (!logDir->isValid()) {
            std::fprintf(stderr, "bench_clock: cannot make a folder for the duty log here\n");
            return 1;
        }
        dutyLog = std::make_unique<DutyLogFile>(logDir->path());
        journal = std::make_unique<PlayJournal>(*dutyLog);
        precise.reportTo(*journal, clock);
    }
    ClockTicker ticker(clock);
    QObject::connect(&ticker, &ClockTicker::tick, &app,
                     [&precise](const QString &text) { precise.showClock(text); });

    QTimer naive; // repeating, default (coarse) type, not aligned
    naive.setInterval(500);
    auto naiveTick = [&baseline] { baseline.showClock(clockText(QTime::currentTime())); };
    QObject::connect(&naive, &QTimer::timeout, &app, naiveTick);
    QTimer restart;
    restart.setSingleShot(true);
    restart.setTimerType(Qt::PreciseTimer); // a random moment, taken as given
    // A restart is a program start at a random moment: one tick at once,
    // then every 500 ms from there. (Ticking at once keeps a restart from
    // adding lateness of its own beyond the half second.)
    auto restartNaive = [&naive, &restart, naiveTick] {
        naiveTick();
        naive.start();
        restart.start(2000 + QRandomGenerator::global()->bounded(3000));
    };
    QObject::connect(&restart, &QTimer::timeout, &app, restartNaive);

    // The naive timer starts at a random moment too, not at the ticker's.
    QTimer::singleShot(QRandomGenerator::global()->bounded(500), Qt::PreciseTimer, &app,
                       restartNaive);
    ticker.start();
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    ticker.stop();
    naive.stop();
    restart.stop();
    qint64 logged = 0;
    qint64 lost = 0;
    if (dutyLog) {
        // The player's word about the last open is still to come.
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
        app.exec();
        dutyLog->flush(std::chrono::seconds(30));
        const DutyLogFile::Status status = dutyLog->status();
        logged = status.linesWritten;
        lost = status.linesLost + status.linesWaiting;
    }

    if (parser.isSet(verboseOption)) {
        for (size_t i = 0; i < std::max(preciseMs.size(), baselineMs.size()); ++i) {
            std::printf("second %3zu  precise %8.2f  baseline %8.2f\n", i + 1,
                        i < preciseMs.size() ? preciseMs[i] : -1.0,
                        i < baselineMs.size() ? baselineMs[i] : -1.0);
        }
    }
    const LatenessSummary p = summarize(preciseMs);
    const LatenessSummary b = summarize(baselineMs);
    std::printf("bench_clock: %d s, both designs at once in one event loop\n", seconds);
    std::printf("precise:  ClockTicker, precise single shot re-armed to each second + %d ms\n",
                ClockTicker::MarginMs);
    std::printf("baseline: repeating 500 ms coarse QTimer, restarted at a random moment every 2-5 s\n");
    if (dutyLog) {
        std::printf("dutylog:  every precise open logged into %s: %lld lines written, %lld lost\n",
                    qPrintable(QDir::toNativeSeparators(logDir->path())), static_cast<long long>(logged),
                    static_cast<long long>(lost));
    }
    printSummary("precise", p);
    printSummary("baseline", b);
    if (p.n == 0 || b.n == 0) {
        std::fprintf(stderr, "bench_clock: no second was measured\n");
        return 1;
    }
    const double ratio = p.p99 > 0 ? b.p99 / p.p99 : 0.0;
    std::printf("clock p50_ms=%.2f p99_ms=%.2f max_ms=%.2f baseline_p99_ms=%.2f ratio=%.1f", p.p50, p.p99,
                p.max, b.p99, ratio);
    if (dutyLog)
        std::printf(" dutylog_lines=%lld dutylog_lost=%lld", static_cast<long long>(logged),
                    static_cast<long long>(lost));
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}
