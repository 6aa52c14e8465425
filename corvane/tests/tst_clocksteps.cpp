// corvane running while its wall clock is stepped, as a suspend and
// resume or a corrected clock steps it (libfaketime, the timers keep the
// real monotonic clock): a step forward beyond the minute that is caught up
// leaves a "stepped" line and a "skipped" line for the call it jumped over,
// and a step back a "stepped" line of its own, so the log shows why a call
// never sounded, or sounded twice.
#include "builtprogram.h"
#include "fakedclock.h"
#include "fieldfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using corvane::testsupport::builtProgram;

namespace {

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// The duty log's lines of 14 December 2026 whose outcome is `outcome`.
QStringList linesOf(const QString &dir, const QString &outcome)
{
    QFile file(dir + QStringLiteral("/log/2026-12-14.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.section(u'\t', 4, 4) == outcome)
            found << line;
    }
    return found;
}

} // namespace

class tst_ClockSteps : public QObject
{
    Q_OBJECT
private slots:
    void steppedClock_callsJumpedOverSkippedAndStepsLogged();
};

void tst_ClockSteps::steppedClock_callsJumpedOverSkippedAndStepsLogged()
{
    const QString faketime = qEnvironmentVariable("CORVANE_FAKETIME_LIBRARY");
    QVERIFY2(QFileInfo(faketime).isFile(),
             "libfaketime.so.1 was not found when the build was configured (package faketime)");
    QVERIFY2(QFileInfo(builtProgram(QStringLiteral("corvane"))).isExecutable(), "corvane is not built");

    // Monday 14 December 2026: reveille at 08:01:00, which the step
    // forward from about 08:00:05 to 08:02:00 jumps over.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setup")));
    QVERIFY(corvane::FieldFile::save(dir.filePath(QStringLiteral("setup/timer0_2.time")), QStringLiteral("08:01:00")));
    const QString clockFile = dir.filePath(QStringLiteral("faketime"));
    QVERIFY(writeText(clockFile, "@2026-12-14 08:00:00\n"));

    QProcess corvane;
    corvane.setWorkingDirectory(dir.path());
    corvane.setProcessEnvironment(fakedClockEnvironment(
        faketime, {{QStringLiteral("FAKETIME_TIMESTAMP_FILE"), clockFile},
                   {QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1")}}));
    corvane.setProcessChannelMode(QProcess::ForwardedChannels);
    corvane.start(builtProgram(QStringLiteral("corvane")), {});
    QVERIFY2(corvane.waitForStarted(), qPrintable(corvane.errorString()));
    auto end = qScopeGuard([&] {
        corvane.kill();
        corvane.waitForFinished();
    });

    // Running: today's table is decided and written down.
    QTRY_VERIFY_WITH_TIMEOUT(!linesOf(dir.path(), QStringLiteral("table")).isEmpty(), 20000);
    QVERIFY(linesOf(dir.path(), QStringLiteral("stepped")).isEmpty());

    QVERIFY(writeText(clockFile, "@2026-12-14 08:02:00\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!linesOf(dir.path(), QStringLiteral("skipped")).isEmpty(), 10000);
    const QStringList forward = linesOf(dir.path(), QStringLiteral("stepped"));
    QCOMPARE(forward.size(), 1);
    QVERIFY2(forward.first().contains(QStringLiteral("\t时钟\t")), qPrintable(forward.first()));
    QVERIFY2(forward.first().contains(QStringLiteral("forward")), qPrintable(forward.first()));
    const QStringList skipped = linesOf(dir.path(), QStringLiteral("skipped"));
    QCOMPARE(skipped.size(), 1);
    QVERIFY2(skipped.first().contains(QStringLiteral("\t0\t起床号 时间1\t起床号.mp3\tskipped\t08:01:00")),
             qPrintable(skipped.first()));

    QVERIFY(writeText(clockFile, "@2026-12-14 07:59:00\n"));
    QTRY_COMPARE_WITH_TIMEOUT(linesOf(dir.path(), QStringLiteral("stepped")).size(), 2, 10000);
    QVERIFY2(linesOf(dir.path(), QStringLiteral("stepped")).last().contains(QStringLiteral("back")),
             qPrintable(linesOf(dir.path(), QStringLiteral("stepped")).last()));
    QCOMPARE(corvane.state(), QProcess::Running);
}

QTEST_MAIN(tst_ClockSteps)
#include "tst_clocksteps.moc"
