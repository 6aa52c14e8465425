// Records the default input (the loopback source of the test sound server)
// with the real recorder for a given time and reports how many frames were
// written against the frames the wall time calls for, the growth of the
// resident memory, and the CPU the process used.
//
//   bench_recorder [--seconds N]      (default 60)

#include "audiorecorder.h"
#include "wavformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace corvane;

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

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("bench.wav"));
    AudioRecorder recorder;
    recorder.setDeviceType(QStringLiteral("WaveAudio"));
    recorder.setFileName(target);
    recorder.command(QStringLiteral("Open"));

    // Let the first second settle (stream set-up, first buffers), then
    // measure the rest from a steady state.
    const double rssStart = rssMb();
    const double cpuStart = cpuSeconds();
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
    recorder.command(QStringLiteral("stop"));
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpuUsed = cpuSeconds() - cpuStart;
    const qint64 frames = recorder.framesRecorded();

    QElapsedTimer saveTime;
    saveTime.start();
    recorder.command(QStringLiteral("save"));
    const qint64 saveMs = saveTime.elapsed();
    recorder.command(QStringLiteral("close"));

    const double expected = wallSeconds * WavFormat::SampleRate;
    std::printf("wall_seconds=%.3f frames=%lld expected=%.0f missing_ms=%.1f\n", wallSeconds,
                static_cast<long long>(frames), expected,
                (expected - double(frames)) * 1000.0 / WavFormat::SampleRate);
    std::printf("saved_bytes=%lld save_ms=%lld\n", static_cast<long long>(QFileInfo(target).size()),
                static_cast<long long>(saveMs));
    std::printf("recorder frames_ratio=%.6f rss_growth_mb=%.2f cpu_percent=%.2f\n", double(frames) / expected,
                rssEnd - rssStart, 100.0 * cpuUsed / wallSeconds);
    return 0;
}
