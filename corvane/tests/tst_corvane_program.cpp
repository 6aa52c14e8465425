#include "audiocapture.h"
#include "builtprogram.h"
#include "clocktext.h"
#include "fieldfile.h"
#include "soundserver.h"
#include "tonefile.h"
#include "todaysfields.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

#include <sys/stat.h>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// Reveille as a 1 kHz tone of 1.5 s, in MP3 as the real calls are.
bool writeReveille(const QString &dir, QString *error)
{
    const QString wav = QDir(dir).filePath(QStringLiteral("tone.wav"));
    return writeToneWav(wav, {{1000.0, 1500, 0.5}}) && encodeMp3(wav, QDir(dir).filePath(QStringLiteral("起床号.mp3")), error)
        && QFile::remove(wav);
}

// The lines of today's duty log file, as written.
QStringList logLines(const QString &dir)
{
    QFile file(QStringLiteral("%1/log/%2.tsv").arg(dir, QDate::currentDate().toString(Qt::ISODate)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The lines of plays: not which table plays today, nor the files found
// missing ahead of their time.
QStringList playLines(const QString &dir)
{
    QStringList plays;
    for (const QString &line : logLines(dir)) {
        const QString outcome = line.section(u'\t', 4, 4);
        if (outcome != QLatin1String("table") && outcome != QLatin1String("warning"))
            plays << line;
    }
    return plays;
}

// The built corvane, run in a folder as the test's child: its output goes
// to the test's, and its error output is kept as well.
class Corvane
{
public:
    Corvane()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] {
            const QByteArray more = m_process.readAllStandardError();
            m_errors += more;
            std::fwrite(more.constData(), 1, size_t(more.size()), stderr);
        });
    }
    ~Corvane()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool start(const QString &dir)
    {
        m_errors.clear();
        m_process.setWorkingDirectory(dir);
        m_process.start(builtProgram(QStringLiteral("corvane")), {});
        return m_process.waitForStarted();
    }

    // corvane reads today's table as its banner hands over to the window,
    // and at once writes which table plays into the duty log, or says on
    // its error output that the log cannot be written: from then on its
    // calls go out.
    bool isReady(const QString &dir) const
    {
        for (const QString &line : logLines(dir)) {
            if (line.section(u'\t', 4, 4) == QLatin1String("table"))
                return true;
        }
        return m_errors.contains("the duty log cannot be written");
    }

    bool isRunning() const { return m_process.state() == QProcess::Running; }

    // Ends corvane as the desktop would (SIGTERM: the windows close, the
    // log is flushed), and kills it if it will not go.
    void end()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_errors;
};

// How long before the first call's second corvane must be ready: the
// player's start delay and its preparing of the file come before it.
constexpr qint64 LeadAfterReadyMs = 2000;

// Starts corvane in `dir` with today's calls planned by plan(first), the
// first at the whole second `first`, and waits until it is ready. corvane
// reads its table as it starts, so the calls are planned a few seconds
// ahead of a start that usually takes about one; when less than
// LeadAfterReadyMs were left when it was ready (a loaded machine, a
// sanitizer build), that run is ended, its duty log removed, and the calls
// planned again as far ahead as the start took plus the lead. Returns the
// first call's second; invalid, with the reason in *why, when corvane did
// not get ready.
QDateTime startWithCallsAhead(Corvane &corvane, const QString &dir,
                              const std::function<bool(const QDateTime &first)> &plan, QString *why)
{
    int aheadSeconds = 4;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const QDateTime first = wholeSecondsFromNow(aheadSeconds);
        if (!plan(first)) {
            *why = QStringLiteral("the calls could not be written");
            return {};
        }
        QElapsedTimer startup;
        startup.start();
        if (!corvane.start(dir)) {
            *why = corvane.process().errorString();
            return {};
        }
        (void)QTest::qWaitFor([&] { return corvane.isReady(dir) || !corvane.isRunning(); }, 30000);
        if (!corvane.isReady(dir)) {
            *why = corvane.isRunning() ? QStringLiteral("corvane was not ready within 30 s")
                                       : QStringLiteral("corvane ended as it started");
            return {};
        }
        if (QDateTime::currentDateTime().msecsTo(first) >= LeadAfterReadyMs)
            return first;
        qInfo("corvane was ready %lld ms after its start, too late for calls %d s ahead: planned again",
              startup.elapsed(), aheadSeconds);
        corvane.end();
        QDir(QDir(dir).filePath(QStringLiteral("log"))).removeRecursively();
        aheadSeconds = int(startup.elapsed() / 1000) + 2 + int(LeadAfterReadyMs / 1000);
    }
    *why = QStringLiteral("corvane was never ready ahead of its calls");
    return {};
}

} // namespace

class tst_CorvaneProgram : public QObject
{
    Q_OBJECT
private slots:
    void startedInAFolder_soundsTheCallAtItsSecond();
    void aDaysCalls_readBackWithTheirOutcomes();
    void logThatCannotBeWritten_neverStopsACall();
    void fifoNamedAsAPlaylist_laterCallSoundsAndTheProgramEnds();
};

void tst_CorvaneProgram::startedInAFolder_soundsTheCallAtItsSecond()
{
    CORVANE_REQUIRE_SOUND_SERVER();
    const QString program = builtProgram(QStringLiteral("corvane"));
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Reveille is a 1 kHz tone; the folder holds nothing else but the field
    // that schedules it a few seconds from now.
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeToneWav(wav, {{1000.0, 1500, 0.5}}));
    QString error;
    QVERIFY2(encodeMp3(wav, dir.filePath(QStringLiteral("起床号.mp3")), &error), qPrintable(error));
    QVERIFY(QFile::remove(wav));

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));
    Corvane corvane;
    const QDateTime due = startWithCallsAhead(corvane, dir.path(), [&dir](const QDateTime &first) {
        return scheduleField(dir.path(), 2, clockText(first.time()));
    }, &error);
    QVERIFY2(due.isValid(), qPrintable(error));
    const qint64 dueNs = AudioCapture::nowNs() + QDateTime::currentDateTime().msecsTo(due) * 1000000;

    const qsizetype onset = capture.waitForTone(1000.0, -30.0, capture.frameNow(), 15000);
    const bool running = corvane.isRunning();
    corvane.process().kill();
    corvane.process().waitForFinished();
    QVERIFY2(running, "corvane ended before the call was due");
    QVERIFY2(onset >= 0, "no reveille was heard");
    // Not before its second: the onset lies after the start of the second.
    QVERIFY2(capture.timeOfFrame(onset) >= dueNs - 100 * 1000000,
             qPrintable(QStringLiteral("heard %1 ms before its second")
                            .arg((dueNs - capture.timeOfFrame(onset)) / 1000000)));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("setup"))).isDir());
}

// A call with its file and an item without one: both come back through
// corvanectl log, the first played (its first sound reached the output),
// the second missing.
void tst_CorvaneProgram::aDaysCalls_readBackWithTheirOutcomes()
{
    CORVANE_REQUIRE_SOUND_SERVER();
    QVERIFY2(QFileInfo(builtProgram(QStringLiteral("corvane"))).isExecutable(), "corvane is not built");
    QVERIFY2(QFileInfo(builtProgram(QStringLiteral("corvanectl"))).isExecutable(), "corvanectl is not built");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(writeReveille(dir.path(), &error), qPrintable(error));

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));
    Corvane corvane;
    const QDateTime call = startWithCallsAhead(corvane, dir.path(), [&dir](const QDateTime &first) {
        return scheduleField(dir.path(), 0, clockText(first.time()))
            && scheduleField(dir.path(), 35, clockText(first.addSecs(3).time()))
            && scheduleField(dir.path(), 45, QStringLiteral("D:\\音乐\\无此文件.mp3"));
    }, &error);
    QVERIFY2(call.isValid(), qPrintable(error));
    const QDateTime item = call.addSecs(3);
    if (item.date() != call.date() || call.date() != QDate::currentDate())
        QSKIP("too close to midnight for one day's log");
    const qsizetype onset = capture.waitForTone(1000.0, -30.0, capture.frameNow(), 15000);
    // Each line is written once the player has said what became of the play.
    QTRY_VERIFY_WITH_TIMEOUT(playLines(dir.path()).size() >= 2, 20000);
    const bool running = corvane.isRunning();
    corvane.end();
    QVERIFY2(running, "corvane ended before the calls were due");
    QVERIFY2(onset >= 0, "no reveille was heard");

    QProcess ctl;
    ctl.start(builtProgram(QStringLiteral("corvanectl")), {QStringLiteral("--dir"), dir.path(), QStringLiteral("log")});
    QVERIFY(ctl.waitForFinished(10000));
    QCOMPARE(ctl.exitCode(), 0);
    const QStringList shown = QString::fromUtf8(ctl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Aligned columns: time, field, role, file, outcome (and a detail).
    const QString callRow = shown.filter(QStringLiteral("起床号 时间1")).value(0).simplified();
    QStringList itemRows = shown.filter(QStringLiteral("音乐一 时间"));
    itemRows.removeIf([](const QString &row) { return row.contains(QStringLiteral(" warning ")); });
    const QString itemRow = itemRows.value(0).simplified();
    // Each row is timed by the wall clock when its commands went out: the
    // player's start delay before the second, or a little later on a busy
    // machine, never earlier and never a second late.
    const auto wentOutInTime = [](const QString &row, const QDateTime &due) {
        const QTime at = QTime::fromString(row.section(u' ', 0, 0), QStringLiteral("HH:mm:ss.zzz"));
        const int ms = due.time().msecsTo(at);
        return at.isValid() && ms >= -80 && ms < 1000;
    };
    QVERIFY2(wentOutInTime(callRow, call), qPrintable(shown.join(u'\n')));
    QVERIFY2(callRow.contains(QStringLiteral(" 0 起床号 时间1 起床号.mp3 played")), qPrintable(callRow));
    QVERIFY2(wentOutInTime(itemRow, item), qPrintable(shown.join(u'\n')));
    QVERIFY2(itemRow.contains(QStringLiteral(" 35 音乐一 时间 D:\\\\音乐\\\\无此文件.mp3 missing")), qPrintable(itemRow));
    QCOMPARE(playLines(dir.path()).size(), 2);
    // The missing file was found before its time came, and said so once.
    const QStringList warnings = shown.filter(QStringLiteral(" warning "));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QStringLiteral("无此文件.mp3")), qPrintable(warnings.first()));
    const QTime warnedAt = QTime::fromString(warnings.first().section(u' ', 0, 0), QStringLiteral("HH:mm:ss.zzz"));
    QVERIFY2(warnedAt.isValid() && warnedAt < item.time(), qPrintable(warnings.first()));
}

// The log's folder cannot be made (a file stands in its place): the call
// sounds all the same, at its second.
void tst_CorvaneProgram::logThatCannotBeWritten_neverStopsACall()
{
    CORVANE_REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(writeReveille(dir.path(), &error), qPrintable(error));
    QFile blocker(dir.filePath(QStringLiteral("log")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));
    Corvane corvane;
    const QDateTime due = startWithCallsAhead(corvane, dir.path(), [&dir](const QDateTime &first) {
        return scheduleField(dir.path(), 0, clockText(first.time()));
    }, &error);
    QVERIFY2(due.isValid(), qPrintable(error));
    const qint64 dueNs = AudioCapture::nowNs() + QDateTime::currentDateTime().msecsTo(due) * 1000000;
    const qsizetype onset = capture.waitForTone(1000.0, -30.0, capture.frameNow(), 15000);
    const bool running = corvane.isRunning();
    corvane.end();
    QVERIFY2(running, "corvane ended");
    QVERIFY2(onset >= 0, "no reveille was heard");
    QVERIFY2(capture.timeOfFrame(onset) >= dueNs - 100 * 1000000, "heard before its second");
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("log"))).isFile());
}

// A FIFO where a playlist belongs: its item fails at once, the call after
// it sounds, and SIGTERM ends the program within a few seconds (no thread
// waits for a writer that never comes).
void tst_CorvaneProgram::fifoNamedAsAPlaylist_laterCallSoundsAndTheProgramEnds()
{
    CORVANE_REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(writeReveille(dir.path(), &error), qPrintable(error));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("media")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("media/fifo.m3u"))).constData(), 0644), 0);

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));
    Corvane corvane;
    const QDateTime item = startWithCallsAhead(corvane, dir.path(), [&dir](const QDateTime &first) {
        return scheduleField(dir.path(), 35, clockText(first.time()))
            && scheduleField(dir.path(), 45, QStringLiteral("media\\fifo.m3u"))
            && scheduleField(dir.path(), 0, clockText(first.addSecs(2).time()));
    }, &error);
    QVERIFY2(item.isValid(), qPrintable(error));
    const QDateTime call = item.addSecs(2);
    if (call.date() != QDate::currentDate())
        QSKIP("too close to midnight for one day's table");
    const qsizetype onset = capture.waitForTone(1000.0, -30.0, capture.frameNow(), 20000);
    QVERIFY2(onset >= 0, "the call after the FIFO was not heard");
    QTRY_VERIFY_WITH_TIMEOUT(playLines(dir.path()).size() >= 2, 15000);
    const QStringList plays = playLines(dir.path());
    QVERIFY2(plays.first().contains(QStringLiteral("\tfailed\t")) && plays.first().contains(QStringLiteral("FIFO")),
             qPrintable(plays.first()));

    QElapsedTimer ending;
    ending.start();
    corvane.process().terminate();
    const bool ended = corvane.process().waitForFinished(5000);
    if (!ended) {
        corvane.process().kill();
        corvane.process().waitForFinished();
    }
    QVERIFY2(ended, "corvane did not end within 5 s of SIGTERM");
    qInfo("ended %lld ms after SIGTERM", ending.elapsed());
}

QTEST_GUILESS_MAIN(tst_CorvaneProgram)
#include "tst_corvane_program.moc"
