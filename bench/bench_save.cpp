// How long does a save button hold the window's thread? "存储时间表" writes
// the 45 time fields as one write: 45 temporary files written and synced to
// the disk, then exchanged into place and the folder synced. The window's
// clock waits meanwhile (the runner catches up any second it skipped, so
// a call is late, never lost). This saves a table of 45 fields --saves N
// times (default 20) into a setup folder below --dir (default: a new
// folder in the current one, so the disk measured is the one the data
// lives on; /tmp is often a RAM disk where a sync costs nothing), and
// also one field alone.
//
// The last line is the summary that scripts read:
//   save fields45_p50_ms=A fields45_max_ms=B field1_p50_ms=C saves=N

#include "latency.h"
#include "schedulefiles.h"
#include "scheduletable.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace corvane;
using namespace corvane::bench;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Time of the save buttons' writes, synced to the disk."));
    parser.addHelpOption();
    const QCommandLineOption savesOption(QStringLiteral("saves"), QStringLiteral("How many saves (default 20)."),
                                         QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption dirOption(QStringLiteral("dir"),
                                       QStringLiteral("Folder to save below (default: the current one)."),
                                       QStringLiteral("DIR"), QStringLiteral("."));
    parser.addOption(savesOption);
    parser.addOption(dirOption);
    parser.process(app);
    bool ok = false;
    const int saves = parser.value(savesOption).toInt(&ok);
    if (!ok || saves < 1) {
        std::fprintf(stderr, "bench_save: --saves takes a whole number of at least 1\n");
        return 2;
    }
    QTemporaryDir dir(QDir(parser.value(dirOption)).filePath(QStringLiteral("bench_save-XXXXXX")));
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_save: cannot make a folder in %s\n", qPrintable(parser.value(dirOption)));
        return 1;
    }
    const ScheduleFiles files(dir.path());
    files.createSetupDir();

    ScheduleTable table;
    std::vector<double> all, one;
    for (int n = 0; n < saves; ++n) {
        for (int i = 0; i < ScheduleTable::FieldCount; ++i)
            table.setField(i, QStringLiteral("%1:%2:00").arg(6 + n % 12, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
        QElapsedTimer t;
        t.start();
        const WriteResult saved = files.saveFields(table, 0, ScheduleTable::TimeFieldCount - 1, 2);
        all.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        const WriteResult savedOne = files.saveField(table, 45, 2);
        one.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!saved || !savedOne) {
            std::fprintf(stderr, "bench_save: %s\n", qPrintable((saved ? savedOne : saved).message()));
            return 1;
        }
    }
    std::printf("bench_save: %d saves below %s\n", saves, qPrintable(dir.path()));
    std::printf("45 fields  p50=%.2f p95=%.2f max=%.2f ms\n", percentileNearestRank(all, 50),
                percentileNearestRank(all, 95), maximum(all));
    std::printf("1 field    p50=%.2f p95=%.2f max=%.2f ms\n", percentileNearestRank(one, 50),
                percentileNearestRank(one, 95), maximum(one));
    std::printf("save fields45_p50_ms=%.2f fields45_max_ms=%.2f field1_p50_ms=%.2f saves=%d\n",
                percentileNearestRank(all, 50), maximum(all), percentileNearestRank(one, 50), saves);
    std::fflush(stdout);
    return 0;
}
