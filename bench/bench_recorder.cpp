// Records the default input (the loopback source of the test sound server)
// with the real recorder for a given time and reports how many frames were
// written against the frames the wall time calls for, the growth of the
// resident memory, and the CPU the process used. Then it saves the take as
// the recorder window does at the end time ("stop", "save") while the
// program's clock keeps ticking, and reports how long the save took to
// reach the disk, how long the command held the event loop, and how late
// the clock's seconds were during the save.
//
//   bench_recorder [--seconds N]      (default 60)
//
// The last line is the summary that scripts read:
//   recorder frames_ratio=R rss_growth_mb=M cpu_percent=C

#include "audiorecorder.h"
#include "clock.h"
#include "clockticker.h"
#include "latency.h"
#include "wavformat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace corvane;
using namespace corvane::bench;

namespace {

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// How late a precise 2 ms timer fires: the longest the event loop was held.
class LoopProbe
{
public:
    static constexpr int IntervalMs = 2;

    LoopProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(IntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double ms = m_since.nsecsElapsed() / 1e6;
            m_since.start();
            m_maxMs = std::max(m_maxMs, ms - IntervalMs);
        });
    }
    void start()
    {
        m_maxMs = 0;
        m_since.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return m_maxMs;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_maxMs = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QCoreApplication app(argc, argv);

    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
    }
    if (seconds <= 0) {
        std::fprintf(stderr, "bench_recorder: --seconds wants a positive number\n");
        return 2;
    }
    if (QMediaDevices::audioInputs().isEmpty()) {
        std::fprintf(stderr, "bench_recorder: no audio input (run it inside tools/test-env.sh)\n");
        return 1;
    }

    // The take goes where a recording folder would be: on a disk, not in
    // memory (TMPDIR picks another disk).
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("bench.wav"));
    AudioRecorder recorder;
    recorder.setDeviceType(QStringLiteral("WaveAudio"));
    recorder.setFileName(target);
    recorder.command(QStringLiteral("Open"));

    // The program's clock: the ticker over the system clock, its seconds
    // run through a schedule that fires every second.
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    std::vector<double> runLateMs;
    std::vector<double> saveLateMs;
    LatenessLane lane(offset);
    lane.recordInto(&runLateMs);
    SystemClock clock;
    ClockTicker ticker(clock);
    QObject::connect(&ticker, &ClockTicker::tick, &app, [&lane](const QString &text) { lane.showClock(text); });
    ticker.start();

    // Let the stream settle (set-up, first buffers), then measure the rest
    // from a steady state.
    QElapsedTimer settle;
    settle.start();
    while (!recorder.isCapturing() && settle.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!recorder.isCapturing()) {
        std::fprintf(stderr, "bench_recorder: the input did not start\n");
        return 1;
    }

    const double rssStart = rssMb();
    const double cpuStart = cpuSeconds();
    LoopProbe runProbe;
    runProbe.start();
    QElapsedTimer wall;
    wall.start();
    recorder.command(QStringLiteral("Record"));

    QTimer done;
    done.setSingleShot(true);
    done.setTimerType(Qt::PreciseTimer);
    QObject::connect(&done, &QTimer::timeout, &app, &QCoreApplication::quit);
    done.start(seconds * 1000);
    app.exec();

    const double rssEnd = rssMb();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpuUsed = cpuSeconds() - cpuStart;
    const double runStallMs = runProbe.stop();

    // The end time: "stop", then "save", with the clock running on.
    LoopProbe probe;
    probe.start();
    lane.recordInto(&saveLateMs);
    qint64 saveMs = -1;
    QElapsedTimer saveTime;
    QObject::connect(&recorder, &AudioRecorder::recorderEvent, &app, [&](const RecorderEvent &e) {
        if (e.kind != RecorderEvent::Kind::Saved && e.kind != RecorderEvent::Kind::SaveFailed)
            return;
        saveMs = saveTime.elapsed();
        // Watch the clock for a little longer, so at least one of its
        // seconds falls in the window.
        QTimer::singleShot(1500, Qt::PreciseTimer, &app, &QCoreApplication::quit);
        if (e.kind == RecorderEvent::Kind::SaveFailed)
            std::fprintf(stderr, "bench_recorder: the save failed: %s\n", qPrintable(e.detail));
    });
    QElapsedTimer commandTime;
    saveTime.start();
    commandTime.start();
    recorder.command(QStringLiteral("stop"));
    recorder.command(QStringLiteral("save"));
    const double commandMs = commandTime.nsecsElapsed() / 1e6;
    const qint64 frames = recorder.framesRecorded();
    QTimer::singleShot(60000, &app, &QCoreApplication::quit); // a save that never ends
    app.exec();
    const double stallMs = probe.stop();
    ticker.stop();
    recorder.command(QStringLiteral("close"));

    const double expected = wallSeconds * WavFormat::SampleRate;
    std::printf("wall_seconds=%.3f frames=%lld expected=%.0f missing_ms=%.1f\n", wallSeconds,
                static_cast<long long>(frames), expected,
                (expected - double(frames)) * 1000.0 / WavFormat::SampleRate);
    std::printf("saved_bytes=%lld save_ms=%lld\n", static_cast<long long>(QFileInfo(target).size()),
                static_cast<long long>(saveMs));
    const LatenessSummary run = summarize(runLateMs);
    const LatenessSummary during = summarize(saveLateMs);
    std::printf("save command_ms=%.3f loop_stall_max_ms=%.2f clock_seconds=%zu clock_late_max_ms=%.2f\n",
                commandMs, stallMs, during.n, during.max);
    std::printf("while recording: loop_stall_max_ms=%.2f clock_seconds=%zu clock_late_ms p50=%.2f p99=%.2f"
                " max=%.2f\n",
                runStallMs, run.n, run.p50, run.p99, run.max);
    std::printf("recorder frames_ratio=%.6f rss_growth_mb=%.2f cpu_percent=%.2f\n", double(frames) / expected,
                rssEnd - rssStart, 100.0 * cpuUsed / wallSeconds);
    return saveMs < 0 ? 1 : 0;
}
