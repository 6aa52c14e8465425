// corvane left running over midnight, on a wall clock faked by libfaketime
// (timers keep the real monotonic clock): Monday's first call sounds at its
// second, Sunday's table is gone, and the title names Monday; or, when a
// date exception makes Monday play Saturday's table, Saturday's call sounds
// and the title says so.
#include "audiocapture.h"
#include "builtprogram.h"
#include "desktop.h"
#include "fakedclock.h"
#include "fieldfile.h"
#include "soundserver.h"
#include "tonefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// The title of the main window of `process`, once it shows one whose title
// contains `part`; empty when it did not within `timeoutMs`.
QString waitForTitle(const QProcess &process, const QString &part, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs && process.state() == QProcess::Running) {
        for (const ShownWindow &window : visibleWindowsOf(process.processId())) {
            if (window.title.contains(part))
                return window.title;
        }
        QTest::qWait(200);
    }
    return {};
}

bool writeCall(const QString &mp3, double frequency, QString *error)
{
    const QString wav = mp3 + QStringLiteral(".wav");
    const bool ok = writeToneWav(wav, {{frequency, 1500, 0.5}}) && encodeMp3(wav, mp3, error);
    QFile::remove(wav);
    return ok;
}

} // namespace

class tst_Midnight : public QObject
{
    Q_OBJECT
private slots:
    void runningOverMidnight_newDaysCallSoundsAndTitleFollows_data();
    void runningOverMidnight_newDaysCallSoundsAndTitleFollows();
};

void tst_Midnight::runningOverMidnight_newDaysCallSoundsAndTitleFollows_data()
{
    QTest::addColumn<QByteArray>("dates");
    QTest::addColumn<double>("heard");
    QTest::addColumn<double>("notHeard");
    QTest::addColumn<QString>("title");
    QTest::newRow("Monday's own table") << QByteArray() << 1000.0 << 800.0 << QStringLiteral("星期一放号程序");
    QTest::newRow("Monday a make-up day: Saturday's table")
        << QByteArray("2026-12-14 7 # 调休\n") << 800.0 << 1000.0
        << QStringLiteral("星期六放号程序（今天按星期六的表）");
}

void tst_Midnight::runningOverMidnight_newDaysCallSoundsAndTitleFollows()
{
    QFETCH(QByteArray, dates);
    QFETCH(double, heard);
    QFETCH(double, notHeard);
    QFETCH(QString, title);
    CORVANE_REQUIRE_WINDOW_MANAGER();
    CORVANE_REQUIRE_SOUND_SERVER();
    const QString faketime = qEnvironmentVariable("CORVANE_FAKETIME_LIBRARY");
    QVERIFY2(QFileInfo(faketime).isFile(),
             "libfaketime.so.1 was not found when the build was configured (package faketime)");
    const QString program = builtProgram(QStringLiteral("corvane"));
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));

    // Sunday 13 December 2026 has drill at 00:00:04 (1 kHz would be wrong:
    // it is 600 Hz), Monday has reveille at 00:00:04 (1 kHz).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(writeCall(dir.filePath(QStringLiteral("起床号.mp3")), 1000.0, &error), qPrintable(error));
    QVERIFY2(writeCall(dir.filePath(QStringLiteral("出操号.mp3")), 600.0, &error), qPrintable(error));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setup")));
    QVERIFY(FieldFile::save(dir.filePath(QStringLiteral("setup/timer5_1.time")), QStringLiteral("00:00:04")));
    QVERIFY(FieldFile::save(dir.filePath(QStringLiteral("setup/timer0_2.time")), QStringLiteral("00:00:04")));
    // Saturday has lights-out at 00:00:04 (800 Hz).
    QVERIFY2(writeCall(dir.filePath(QStringLiteral("熄灯号.mp3")), 800.0, &error), qPrintable(error));
    QVERIFY(FieldFile::save(dir.filePath(QStringLiteral("setup/timer30_7.time")), QStringLiteral("00:00:04")));
    if (!dates.isEmpty()) {
        QFile file(dir.filePath(QStringLiteral("setup/dates.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(dates), dates.size());
    }

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));

    QProcess corvane;
    corvane.setWorkingDirectory(dir.path());
    corvane.setProcessEnvironment(
        fakedClockEnvironment(faketime, {{QStringLiteral("FAKETIME"), QStringLiteral("@2026-12-13 23:59:55")}}));
    corvane.setProcessChannelMode(QProcess::ForwardedChannels);
    const qsizetype startFrame = capture.frameNow();
    corvane.start(program, {});
    QVERIFY2(corvane.waitForStarted(), qPrintable(corvane.errorString()));
    auto end = qScopeGuard([&] {
        corvane.kill();
        corvane.waitForFinished();
    });

    QCOMPARE(waitForTitle(corvane, QStringLiteral("放号程序"), 8000), QStringLiteral("星期日放号程序"));
    const qsizetype onset = capture.waitForTone(heard, -30.0, startFrame, 20000);
    QVERIFY2(onset >= 0, "the new day's call was not heard after midnight");
    QCOMPARE(waitForTitle(corvane, title.left(3), 5000), title);
    QVERIFY(capture.waitForMs(500));
    // Sunday's drill, due at the same second of the next day, never sounds,
    // nor the call of the table that does not play.
    QCOMPARE(findTone(capture.span(startFrame), 600.0, capture.sampleRate(), -30.0), qsizetype(-1));
    QCOMPARE(findTone(capture.span(startFrame), notHeard, capture.sampleRate(), -30.0), qsizetype(-1));
    QCOMPARE(corvane.state(), QProcess::Running);
}

QTEST_MAIN(tst_Midnight)
#include "tst_midnight.moc"
