// Does checking a hashed password on every keystroke stall the clock?
// The password box runs its check on every change of its text; with an
// Argon2id hash one verification takes about a tenth of a second. This runs
// the real clock (ClockTicker over the system clock, a runner over a table
// that schedules every second, as bench_clock does) and measures how late
// after the start of each second the stop-and-open goes out, in three
// phases of --seconds N each (default 10):
//
//  - idle:   nobody types;
//  - typing: a character every 100 ms into a PasswordCheck holding a hash
//            (verification on a worker thread, as corvane does it);
//  - inline: the same typing, but each keystroke verified on the clock's
//            own thread with passwordMatches(): what a naive check costs.
//
// The last line is the summary that scripts read:
//   password idle_p99_ms=A typing_p99_ms=B typing_max_ms=C inline_p99_ms=D inline_max_ms=E verify_ms=F unlocked=yes|no

#include "clock.h"
#include "clockticker.h"
#include "clocktext.h"
#include "latency.h"
#include "passwordcheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace corvane;
using namespace corvane::bench;

namespace {

void runFor(QCoreApplication &app, int ms)
{
    QTimer::singleShot(ms, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Clock lateness while a hashed password is typed, one character every 100 ms."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Length of each of the three phases (default 10)."),
                                           QStringLiteral("N"), QStringLiteral("10"));
    parser.addOption(secondsOption);
    parser.process(app);
    bool ok = false;
    const int seconds = parser.value(secondsOption).toInt(&ok);
    if (!ok || seconds < 2) {
        std::fprintf(stderr, "bench_password: --seconds wants a whole number of at least 2\n");
        return 2;
    }

    const QString password = QStringLiteral("duty-room 值班");
    const QString stored = hashPassword(password);
    if (!isPasswordHash(stored)) {
        std::fprintf(stderr, "bench_password: hashing failed\n");
        return 1;
    }

    LatenessLane lane(QDateTime::currentDateTime().offsetFromUtc());
    SystemClock clock;
    ClockTicker ticker(clock);
    QObject::connect(&ticker, &ClockTicker::tick, &app, [&lane](const QString &text) { lane.showClock(text); });
    ticker.start();

    // Wrong texts of growing length, as a hand types, starting over after 12.
    const QString keys = QStringLiteral("abcdefghijkl");
    int typed = 0;
    auto nextText = [&] {
        typed = typed % keys.size() + 1;
        return keys.left(typed);
    };

    std::vector<double> idle, typing, inlined, verifyMs;

    // Let the ticker settle on its grid of whole seconds before measuring.
    runFor(app, 1500);

    lane.recordInto(&idle);
    runFor(app, seconds * 1000);

    PasswordCheck check;
    check.setStored(stored);
    bool unlocked = false;
    QObject::connect(&check, &PasswordCheck::matched, &app, [&unlocked] { unlocked = true; });
    QTimer keystroke;
    keystroke.setInterval(100);
    QObject::connect(&keystroke, &QTimer::timeout, &app, [&] { check.check(nextText()); });
    lane.recordInto(&typing);
    keystroke.start();
    runFor(app, seconds * 1000);
    keystroke.stop();
    // The whole password last: the box must unlock.
    check.check(password);
    QElapsedTimer waited;
    waited.start();
    while (!unlocked && waited.elapsed() < 10000)
        runFor(app, 20);

    QObject::disconnect(&keystroke, nullptr, nullptr, nullptr);
    QObject::connect(&keystroke, &QTimer::timeout, &app, [&] {
        QElapsedTimer t;
        t.start();
        passwordMatches(stored, nextText());
        verifyMs.push_back(double(t.nsecsElapsed()) / 1e6);
    });
    lane.recordInto(&inlined);
    keystroke.start();
    runFor(app, seconds * 1000);
    keystroke.stop();
    ticker.stop();

    if (idle.empty() || typing.empty() || inlined.empty()) {
        std::fprintf(stderr, "bench_password: no second was measured\n");
        return 1;
    }
    std::printf("bench_password: %d s per phase; a keystroke every 100 ms; lateness of each second's open\n",
                seconds);
    auto line = [](const char *name, const std::vector<double> &v) {
        std::printf("%-7s n=%zu p50=%.2f p99=%.2f max=%.2f (ms after the second)\n", name, v.size(),
                    percentileNearestRank(v, 50), percentileNearestRank(v, 99), maximum(v));
    };
    line("idle", idle);
    line("typing", typing);
    line("inline", inlined);
    std::printf("password idle_p99_ms=%.2f typing_p99_ms=%.2f typing_max_ms=%.2f inline_p99_ms=%.2f "
                "inline_max_ms=%.2f verify_ms=%.1f unlocked=%s\n",
                percentileNearestRank(idle, 99), percentileNearestRank(typing, 99), maximum(typing), percentileNearestRank(inlined, 99),
                maximum(inlined), percentileNearestRank(verifyMs, 50), unlocked ? "yes" : "no");
    std::fflush(stdout);
    return unlocked ? 0 : 1;
}
