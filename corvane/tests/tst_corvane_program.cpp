#include "audiocapture.h"
#include "clocktext.h"
#include "fieldfile.h"
#include "soundserver.h"
#include "tonefile.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::testsupport;

class tst_CorvaneProgram : public QObject
{
    Q_OBJECT
private slots:
    void startedInAFolder_soundsTheCallAtItsSecond();
};

void tst_CorvaneProgram::startedInAFolder_soundsTheCallAtItsSecond()
{
    CORVANE_REQUIRE_SOUND_SERVER();
    const QString program = qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/bin/corvane");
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

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime due = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()))
                              .addSecs(4);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setup")));
    const QString field = QStringLiteral("%1/setup/timer2_%2.time").arg(dir.path()).arg(weekdayNumber(now.date()));
    QVERIFY(FieldFile::save(field, clockText(due.time())));

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));
    const qint64 dueNs = AudioCapture::nowNs() + QDateTime::currentDateTime().msecsTo(due) * 1000000;

    QProcess corvane;
    corvane.setWorkingDirectory(dir.path());
    corvane.setProcessChannelMode(QProcess::ForwardedChannels);
    corvane.start(program, {});
    QVERIFY2(corvane.waitForStarted(), qPrintable(corvane.errorString()));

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

QTEST_GUILESS_MAIN(tst_CorvaneProgram)
#include "tst_corvane_program.moc"
