// Does the duty log delay the clock? The real ticker and runner sound a
// call every second for --seconds N (default 20); each open goes through a
// play journal into the real duty log on disk (a worker thread, an append
// and an fdatasync a line), together with --extra lines a second more
// (default 20: a busy day's recorder and manual lines at once).
//
// Measured on the clock's thread:
//  - how late after its second each open goes out, with logging on;
//  - how long the logging calls of one second take (opened, the player's
//    word, the extra lines);
//  - for comparison, the same line written the naive way, on the clock's
//    thread itself: open, append, fdatasync, close (into a file of its own).
//
// The last line is the summary that scripts read:
//   dutylog clock_p50_ms=A clock_p99_ms=B clock_max_ms=C log_p99_us=D log_max_us=E
//   inline_p99_us=F inline_max_us=G lines=N lost=L

#include "clock.h"
#include "clockticker.h"
#include "clocktext.h"
#include "dutylogfile.h"
#include "dutylogformat.h"
#include "latency.h"
#include "player.h"
#include "playjournal.h"
#include "schedulerunner.h"
#include "scheduletable.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::bench;

namespace {

// A lane like the clock benchmark's: every coming second is scheduled (the
// music times and paths hold the next ten clock texts), and each open notes
// its lateness, then logs as the runner and player will.
class LoggingLane final : public Player
{
public:
    LoggingLane(int offset, PlayJournal &journal, DutyLog &log, int extra, const QString &inlinePath)
        : m_offset(offset)
        , m_journal(journal)
        , m_log(log)
        , m_extra(extra)
        , m_inlinePath(QFile::encodeName(inlinePath))
    {
        fill(secondOfDay(clockText(QTime::currentTime())) + 1);
    }

    void showClock(const QString &text)
    {
        if (text == m_label)
            return;
        m_label = text;
        m_runner.clockChanged(text);
    }

    void stop() override { }
    void openAt(const QString &name, TimePoint) override
    {
        const int second = secondOfDay(name);
        qint64 late = localMicrosOfDay(m_offset) - qint64(second) * 1'000'000;
        late = ((late % 86'400'000'000) + 86'400'000'000) % 86'400'000'000;
        if (late > 43'200'000'000)
            late -= 86'400'000'000;
        lateMs.push_back(double(late) / 1000.0);

        const QDateTime now = QDateTime::currentDateTime();
        QElapsedTimer t;
        t.start();
        m_journal.opened(now, ScheduleTable::FirstMusicTime, ScheduleTable::fieldRole(ScheduleTable::FirstMusicTime),
                         name);
        m_journal.soundReachedOutput();
        for (int k = 0; k < m_extra; ++k)
            m_log.write({now, DutyEntry::NoField, dutyrole::recorder(QStringLiteral("新闻联播")),
                         QStringLiteral("/srv/rec/新闻联播2.wav"), DutyOutcome::Started, QString::number(k)});
        logUs.push_back(double(t.nsecsElapsed()) / 1000.0);

        // The naive way, for comparison: the same line written here.
        const QByteArray line = dutylogformat::formatLine(
            {now, ScheduleTable::FirstMusicTime, QStringLiteral("音乐一 时间"), name, DutyOutcome::Played, {}});
        t.restart();
        const int fd = ::open(m_inlinePath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (::write(fd, line.constData(), size_t(line.size())) == line.size())
                ::fdatasync(fd);
            ::close(fd);
        }
        inlineUs.push_back(double(t.nsecsElapsed()) / 1000.0);

        fill(second + 1);
    }

    std::vector<double> lateMs, logUs, inlineUs;

private:
    void fill(int second)
    {
        for (int i = 0; i < 10; ++i) {
            const QString text = clockTextOfSecond(second + i);
            m_table.setField(ScheduleTable::FirstMusicTime + i, text);
            m_table.setField(ScheduleTable::FirstMusicPath + i, text);
        }
    }

    int m_offset;
    PlayJournal &m_journal;
    DutyLog &m_log;
    int m_extra;
    QByteArray m_inlinePath;
    ScheduleTable m_table;
    ScheduleRunner m_runner{m_table, *this};
    QString m_label;
};

void printSummary(const char *name, const char *unit, const LatenessSummary &s)
{
    std::printf("%-8s n=%zu mean=%.2f p50=%.2f p90=%.2f p99=%.2f max=%.2f (%s)\n", name, s.n, s.mean, s.p50,
                s.p90, s.p99, s.max, unit);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lateness of the clock while the duty log writes."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("How long to run (default 20)."),
                                           QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption extraOption(QStringLiteral("extra"),
                                         QStringLiteral("More lines logged each second (default 20)."),
                                         QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption dirOption(QStringLiteral("dir"),
                                       QStringLiteral("The data folder to log into (default: a temporary one in "
                                                      "the current folder, so on its disk)."),
                                       QStringLiteral("DIR"));
    parser.addOption(secondsOption);
    parser.addOption(extraOption);
    parser.addOption(dirOption);
    parser.process(app);
    bool ok = false;
    const int seconds = parser.value(secondsOption).toInt(&ok);
    bool extraOk = false;
    const int extra = parser.value(extraOption).toInt(&extraOk);
    if (!ok || seconds < 1 || !extraOk || extra < 0) {
        std::fprintf(stderr, "bench_dutylog: --seconds wants 1 or more, --extra 0 or more\n");
        return 2;
    }
    QTemporaryDir temporary(QDir::current().filePath(QStringLiteral("bench_dutylog-XXXXXX")));
    const QString dir = parser.isSet(dirOption) ? parser.value(dirOption) : temporary.path();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "bench_dutylog: cannot make %s\n", qPrintable(dir));
        return 1;
    }

    qint64 lines = 0;
    qint64 lost = 0;
    std::vector<double> lateMs, logUs, inlineUs;
    {
        DutyLogFile log(dir);
        PlayJournal journal(log);
        LoggingLane lane(QDateTime::currentDateTime().offsetFromUtc(), journal, log, extra,
                         QDir(dir).filePath(QStringLiteral("inline.tsv")));
        SystemClock clock;
        ClockTicker ticker(clock);
        QObject::connect(&ticker, &ClockTicker::tick, &app, [&lane](const QString &text) { lane.showClock(text); });
        ticker.start();
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
        app.exec();
        ticker.stop();
        log.flush(std::chrono::seconds(30));
        lines = log.status().linesWritten;
        lost = log.status().linesLost + log.status().linesWaiting;
        lateMs = lane.lateMs;
        logUs = lane.logUs;
        inlineUs = lane.inlineUs;
    }

    const LatenessSummary late = summarize(lateMs);
    const LatenessSummary logging = summarize(logUs);
    const LatenessSummary naive = summarize(inlineUs);
    std::printf("bench_dutylog: %d s, a call a second and %d more lines a second, into %s\n", seconds, extra,
                qPrintable(dir));
    printSummary("clock", "ms after the second, logging on", late);
    printSummary("log", "us on the clock's thread for a second's lines", logging);
    printSummary("inline", "us for one line written on the clock's thread, for comparison", naive);
    if (late.n == 0) {
        std::fprintf(stderr, "bench_dutylog: no second was measured\n");
        return 1;
    }
    std::printf("dutylog clock_p50_ms=%.2f clock_p99_ms=%.2f clock_max_ms=%.2f log_p99_us=%.1f log_max_us=%.1f "
                "inline_p99_us=%.1f inline_max_us=%.1f lines=%lld lost=%lld\n",
                late.p50, late.p99, late.max, logging.p99, logging.max, naive.p99, naive.max,
                static_cast<long long>(lines), static_cast<long long>(lost));
    std::fflush(stdout);
    return 0;
}
