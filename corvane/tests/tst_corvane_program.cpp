#include "audiocapture.h"
#include "clocktext.h"
#include "fieldfile.h"
#include "soundserver.h"
#include "tonefile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

QString binary(const QString &name)
{
    return qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/bin/") + name;
}

// The clock's next whole second, `seconds` on.
QDateTime wholeSecondsFromNow(int seconds)
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())).addSecs(seconds);
}

// Writes field `index` of today's table into the folder's setup folder.
bool scheduleField(const QString &dir, int index, const QString &text)
{
    return QDir(dir).mkpath(QStringLiteral("setup"))
        && FieldFile::save(QStringLiteral("%1/setup/timer%2_%3.time")
                               .arg(dir)
                               .arg(index)
                               .arg(weekdayNumber(QDate::currentDate())),
                           text);
}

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

// Starts the built corvane in `dir`, its output on the test's.
bool startCorvane(QProcess &corvane, const QString &dir)
{
    corvane.setWorkingDirectory(dir);
    corvane.setProcessChannelMode(QProcess::ForwardedChannels);
    corvane.start(binary(QStringLiteral("corvane")), {});
    return corvane.waitForStarted();
}

// Ends corvane as the desktop would (SIGTERM: the windows close, the log is
// flushed), and kills it if it will not go.
void endCorvane(QProcess &corvane)
{
    corvane.terminate();
    if (!corvane.waitForFinished(10000)) {
        corvane.kill();
        corvane.waitForFinished();
    }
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
    const QString program = binary(QStringLiteral("corvane"));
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

    const QDateTime due = wholeSecondsFromNow(4);
    QVERIFY(scheduleField(dir.path(), 2, clockText(due.time())));

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));
    const qint64 dueNs = AudioCapture::nowNs() + QDateTime::currentDateTime().msecsTo(due) * 1000000;

    QProcess corvane;
    QVERIFY2(startCorvane(corvane, dir.path()), qPrintable(corvane.errorString()));

    const qsizetype onset = capture.waitForTone(1000.0, -30.0, 0, 15000);
    const bool running = corvane.state() == QProcess::Running;
    corvane.kill();
    corvane.waitForFinished();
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
    QVERIFY2(QFileInfo(binary(QStringLiteral("corvane"))).isExecutable(), "corvane is not built");
    QVERIFY2(QFileInfo(binary(QStringLiteral("corvanectl"))).isExecutable(), "corvanectl is not built");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(writeReveille(dir.path(), &error), qPrintable(error));
    const QDateTime call = wholeSecondsFromNow(4);
    const QDateTime item = call.addSecs(3);
    QVERIFY(scheduleField(dir.path(), 0, clockText(call.time())));
    QVERIFY(scheduleField(dir.path(), 35, clockText(item.time())));
    QVERIFY(scheduleField(dir.path(), 45, QStringLiteral("D:\\音乐\\无此文件.mp3")));
    if (item.date() != call.date() || call.date() != QDate::currentDate())
        QSKIP("too close to midnight for one day's log");

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));
    QProcess corvane;
    QVERIFY2(startCorvane(corvane, dir.path()), qPrintable(corvane.errorString()));
    const qsizetype onset = capture.waitForTone(1000.0, -30.0, 0, 15000);
    // Each line is written once the player has said what became of the play.
    QTRY_VERIFY_WITH_TIMEOUT(playLines(dir.path()).size() >= 2, 20000);
    const bool running = corvane.state() == QProcess::Running;
    endCorvane(corvane);
    QVERIFY2(running, "corvane ended before the calls were due");
    QVERIFY2(onset >= 0, "no reveille was heard");

    QProcess ctl;
    ctl.start(binary(QStringLiteral("corvanectl")), {QStringLiteral("--dir"), dir.path(), QStringLiteral("log")});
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
    const QDateTime due = wholeSecondsFromNow(4);
    QVERIFY(scheduleField(dir.path(), 0, clockText(due.time())));

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));
    const qint64 dueNs = AudioCapture::nowNs() + QDateTime::currentDateTime().msecsTo(due) * 1000000;
    QProcess corvane;
    QVERIFY2(startCorvane(corvane, dir.path()), qPrintable(corvane.errorString()));
    const qsizetype onset = capture.waitForTone(1000.0, -30.0, 0, 15000);
    const bool running = corvane.state() == QProcess::Running;
    endCorvane(corvane);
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
    const QDateTime item = wholeSecondsFromNow(4);
    const QDateTime call = item.addSecs(2);
    QVERIFY(scheduleField(dir.path(), 35, clockText(item.time())));
    QVERIFY(scheduleField(dir.path(), 45, QStringLiteral("media\\fifo.m3u")));
    QVERIFY(scheduleField(dir.path(), 0, clockText(call.time())));
    if (call.date() != QDate::currentDate())
        QSKIP("too close to midnight for one day's table");

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));
    QProcess corvane;
    QVERIFY2(startCorvane(corvane, dir.path()), qPrintable(corvane.errorString()));
    const qsizetype onset = capture.waitForTone(1000.0, -30.0, 0, 20000);
    QVERIFY2(onset >= 0, "the call after the FIFO was not heard");
    QTRY_VERIFY_WITH_TIMEOUT(playLines(dir.path()).size() >= 2, 15000);
    const QStringList plays = playLines(dir.path());
    QVERIFY2(plays.first().contains(QStringLiteral("\tfailed\t")) && plays.first().contains(QStringLiteral("FIFO")),
             qPrintable(plays.first()));

    QElapsedTimer ending;
    ending.start();
    corvane.terminate();
    const bool ended = corvane.waitForFinished(5000);
    if (!ended) {
        corvane.kill();
        corvane.waitForFinished();
    }
    QVERIFY2(ended, "corvane did not end within 5 s of SIGTERM");
    qInfo("ended %lld ms after SIGTERM", ending.elapsed());
}

QTEST_GUILESS_MAIN(tst_CorvaneProgram)
#include "tst_corvane_program.moc"
