// Helper of tst_mediaplayer: opens the files named on the command line one
// after another with the real player, in whatever sound environment it was
// started in, while a 50 ms timer stands in for the clock. Prints one line:
//   outputs=N ticks=T max_gap_ms=G opened=K failed=F finished=E
// and exits 0 unless it crashed on the way.
#include "gstreamersetup.h"
#include "mediaplayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    corvane::pinMediaBackend();
    QCoreApplication app(argc, argv);
    const QStringList files = app.arguments().mid(1);

    corvane::MediaPlayer player;
    int failed = 0;
    int finished = 0;
    QObject::connect(&player, &corvane::MediaPlayer::entryFailed, [&] { ++failed; });
    QObject::connect(&player, &corvane::MediaPlayer::finished, [&] { ++finished; });

    int ticks = 0;
    qint64 maxGap = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer clock;
    clock.setTimerType(Qt::PreciseTimer);
    clock.setInterval(50);
    QObject::connect(&clock, &QTimer::timeout, [&] {
        ++ticks;
        maxGap = std::max(maxGap, sinceTick.restart());
    });
    clock.start();

    for (const QString &file : files) {
        player.stop();
        player.open(file);
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
    }
    player.stop();
    maxGap = std::max(maxGap, sinceTick.elapsed());

    std::printf("outputs=%d ticks=%d max_gap_ms=%lld opened=%d failed=%d finished=%d\n",
                int(QMediaDevices::audioOutputs().size()), ticks, static_cast<long long>(maxGap),
                int(files.size()), failed, finished);
    return 0;
}
