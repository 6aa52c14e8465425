// The recorder against what happens to a duty-room PC: the sound server
// goes away and comes back (before the start time and in the middle of a
// take), the program is killed, or it is told to end. Real sound through
// the test sound server, real programs as child processes.
#include "audiorecorder.h"
#include "fieldfile.h"
#include "recordertestutil.h"
#include "soundserver.h"
#include "takename.h"
#include "tonefile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

using namespace corvane;
using namespace corvane::testsupport;

Q_DECLARE_METATYPE(RecorderEvent::Kind)

namespace {

using Kind = RecorderEvent::Kind;

// The one take in `folder`, hidden as takes are; empty if there is none or
// more than one.
QString takeIn(const QString &folder)
{
    const QStringList takes = QDir(folder).entryList({QStringLiteral(".*.take.wav")}, QDir::Files | QDir::Hidden);
    return takes.size() == 1 ? QDir(folder).filePath(takes.first()) : QString();
}

// How long the one take in `folder` is as a wave file now; -1 when there is
// no take, more than one, or none that reads as a wave file.
double secondsInTheOneTake(const QString &folder)
{
    const QString take = takeIn(folder);
    const auto wav = take.isEmpty() ? std::nullopt : readWav(take);
    return wav ? wav->seconds() : -1.0;
}

// Takes the test environment's input (the source "loopmic") away while it
// lives, as unplugging a microphone does, and brings it back after.
class InputUnplugged
{
public:
    InputUnplugged()
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")});
        pactl.waitForFinished(5000);
        for (const QByteArray &line : pactl.readAllStandardOutput().split('\n')) {
            if (line.contains("module-remap-source") && line.contains("source_name=loopmic"))
                m_module = QString::fromLatin1(line.split('\t').value(0));
        }
        m_ok = !m_module.isEmpty()
            && QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_module}) == 0;
    }
    ~InputUnplugged() { plugBackIn(); }
    bool ok() const { return m_ok; }
    void plugBackIn()
    {
        if (!m_ok)
            return;
        m_ok = false;
        QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                                    QStringLiteral("master=nullsink.monitor"),
                                                    QStringLiteral("source_name=loopmic")});
        QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("loopmic")});
    }

private:
    QString m_module;
    bool m_ok = false;
};

// Qt's own audio engine gives up for good after three seconds without a
// server; the recorder must not. The tests keep the server away this long:
// the length of the outage is what they test.
constexpr int OutageMs = 4000;

bool reported(const QSignalSpy &events, Kind kind)
{
    for (const QList<QVariant> &e : events) {
        if (e.at(0).value<RecorderEvent>().kind == kind)
            return true;
    }
    return false;
}

// A program of the recorder's, run as a child process with a home of its
// own (quenlix creates its default folder there).
class Program
{
public:
    Program(const QString &program, const QStringList &arguments, const QString &home, const QString &dir = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        m_process.setProcessEnvironment(env);
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        if (!dir.isEmpty())
            m_process.setWorkingDirectory(dir);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        m_process.waitForStarted(10000);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits for the child's "recording ..." line.
    bool waitForRecording()
    {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains('\n') && t.elapsed() < 20000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
        }
        if (!out.startsWith("recording")) {
            qWarning("the child said \"%s\"; state %d, error %s", out.constData(), int(m_process.state()),
                     qPrintable(m_process.errorString()));
            return false;
        }
        return true;
    }

    void signal(int signo) { ::kill(pid_t(m_process.processId()), signo); }
    bool waitForEnd() { return m_process.waitForFinished(30000); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace

class TestRecorderResilience : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tones;
    QString m_tone1000;
    QString m_tone1500;
    QByteArray m_input;

    // A recorder set up for `target`, not yet open.
    std::unique_ptr<AudioRecorder> recorderFor(const QString &target)
    {
        auto r = std::make_unique<AudioRecorder>();
        r->setInputDevice(m_input);
        r->setDeviceType(QStringLiteral("WaveAudio"));
        r->setFileName(target);
        return r;
    }

private slots:
    void initTestCase()
    {
        CORVANE_REQUIRE_SOUND_SERVER();
        const QString problem = SoundServerRestart::problem();
        if (!problem.isEmpty())
            QFAIL(qPrintable(problem));
        m_input = loopbackInput().id();
        QVERIFY(m_tones.isValid());
        m_tone1000 = m_tones.filePath(QStringLiteral("tone1000.wav"));
        m_tone1500 = m_tones.filePath(QStringLiteral("tone1500.wav"));
        QVERIFY(writeToneWav(m_tone1000, {{1000.0, 8000, 0.5}}));
        QVERIFY(writeToneWav(m_tone1500, {{1500.0, 4000, 0.5}}));
    }

    // The sound server restarts in the middle of a take: the time it was
    // away is silence of that length in the file, so the recording keeps
    // the programme's timeline (its length is the wall time from start to
    // end), and the sound after the restart lies where it was heard.
    void serverRestart_duringTake_keepsTheTimeline()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播1.wav"));
        auto r = recorderFor(target);
        QSignalSpy events(r.get(), &AudioRecorder::recorderEvent);
        r->command(QStringLiteral("Open"));
        QTRY_VERIFY_WITH_TIMEOUT(r->isCapturing(), 10000);
        QElapsedTimer wall;
        {
            TonePlayer before;
            QVERIFY(before.start(m_tone1000));
            QVERIFY2(waitUntilToneHeard(*r), "the tone before the restart was not heard");
            wall.start();
            r->command(QStringLiteral("Record"));
            QVERIFY(waitForFramesRecorded(*r, 2 * 44100));
        }
        const qint64 framesBefore = r->framesRecorded();

        SoundServerRestart server;
        QElapsedTimer away;
        away.start();
        QVERIFY2(server.stop(), qPrintable(server.error()));
        QTRY_VERIFY_WITH_TIMEOUT(reported(events, Kind::InputLost), 5000);
        QTest::qWait(OutageMs);
        QCOMPARE(r->state(), AudioRecorder::State::Recording);
        QVERIFY2(server.start(), qPrintable(server.error()));
        QTRY_VERIFY_WITH_TIMEOUT(r->isCapturing(), 15000);
        const double awaySeconds = away.elapsed() / 1000.0;
        QVERIFY(reported(events, Kind::InputBack));
        // The gap is said with its length.
        qint64 gapFrames = 0;
        for (const QList<QVariant> &e : events) {
            const auto event = e.at(0).value<RecorderEvent>();
            if (event.kind == Kind::InputBack)
                gapFrames = event.frames;
        }
        QVERIFY2(gapFrames > OutageMs * 44100LL / 1000 && gapFrames <= qint64(awaySeconds * 44100),
                 qPrintable(QStringLiteral("a gap of %1 s in %2 s away").arg(gapFrames / 44100.0).arg(awaySeconds)));
        const qint64 framesAtReturn = r->framesRecorded();
        const double returnedAt = wall.elapsed() / 1000.0;
        double heardAfterAt = 0;
        {
            TonePlayer after;
            QVERIFY(after.start(m_tone1500));
            QVERIFY2(waitUntilToneHeard(*r), "the tone after the restart was not heard");
            heardAfterAt = double(r->framesRecorded()) / 44100.0;
            QVERIFY(waitForFramesRecorded(*r, 2 * 44100));
        }
        r->command(QStringLiteral("stop"));
        const double wallSeconds = wall.elapsed() / 1000.0;
        r->command(QStringLiteral("save"));
        settle();

        const auto wav = readWav(target);
        QVERIFY2(wav, "no wave file after the restart");
        qInfo("%.3f s of file for %.3f s of wall time, a gap of %.3f s in %.3f s away", wav->seconds(), wallSeconds,
              gapFrames / 44100.0, awaySeconds);
        // The file is as long as the wall time, within 1 %.
        QVERIFY2(qAbs(wav->seconds() - wallSeconds) <= wallSeconds / 100,
                 qPrintable(QStringLiteral("%1 s of file for %2 s of wall time").arg(wav->seconds()).arg(wallSeconds)));
        const double gapFrom = double(framesBefore) / 44100.0;
        const double split = double(framesAtReturn) / 44100.0;
        QVERIFY2(qAbs(split - returnedAt) < 0.3,
                 qPrintable(QStringLiteral("the return at %1 s of wall time is at %2 s of the file").arg(returnedAt).arg(split)));
        const Samples first = wav->seconds(0.2, gapFrom - 0.3);
        const Samples gap = wav->seconds(gapFrom + 0.5, split - 0.3);
        const Samples second = wav->seconds(heardAfterAt + 0.3, wav->seconds() - 0.2);
        QVERIFY2(toneLevelDb(first, 1000.0, 44100) > -12.0, "the sound before the restart is missing");
        QVERIFY2(std::all_of(gap.begin(), gap.end(), [](float v) { return v == 0.0f; }), "the gap is not silence");
        QVERIFY2(toneLevelDb(second, 1500.0, 44100) > -12.0, "the sound after the restart is missing");
        r->command(QStringLiteral("close"));
    }

    void inputUnplugged_duringTake_recordingGoesOn()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播1.wav"));
        auto r = recorderFor(target);
        r->command(QStringLiteral("Open"));
        QTRY_VERIFY_WITH_TIMEOUT(r->isCapturing(), 10000);
        TonePlayer tone;
        QVERIFY(tone.start(m_tone1000));
        QVERIFY2(waitUntilToneHeard(*r), "the tone was not heard");
        r->command(QStringLiteral("Record"));
        QVERIFY(waitForFramesRecorded(*r, 3 * 44100 / 2));
        {
            // The server moves the recording to another input, or ends it
            // and the recorder opens the default input again.
            InputUnplugged unplugged;
            QVERIFY(unplugged.ok());
            const qint64 atUnplug = r->framesRecorded();
            QTRY_VERIFY_WITH_TIMEOUT(r->framesRecorded() > atUnplug + 44100, 10000);
            unplugged.plugBackIn();
            const qint64 atReturn = r->framesRecorded();
            QTRY_VERIFY_WITH_TIMEOUT(r->framesRecorded() > atReturn + 44100, 10000);
        }
        r->command(QStringLiteral("stop"));
        r->command(QStringLiteral("save"));
        settle();
        const auto wav = readWav(target);
        QVERIFY(wav);
        // 1.5 s before the unplugging and at least a second on each input
        // after it, less what the stream's start and moves take.
        QVERIFY2(wav->seconds() >= 3.0, qPrintable(QString::number(wav->seconds())));
        QVERIFY(toneLevelDb(wav->seconds(0.2, 1.3), 1000.0, 44100) > -12.0);
        QVERIFY(toneLevelDb(wav->seconds(wav->seconds() - 1.0, wav->seconds() - 0.2), 1000.0, 44100) > -12.0);
        r->command(QStringLiteral("close"));
    }

    void serverAway_beforeTheStartTime_recordsWhenItIsBack_data()
    {
        QTest::addColumn<bool>("goneAtArming");
        QTest::newRow("no server when the programme is chosen") << true;
        QTest::newRow("server restarted between choice and start time") << false;
    }
    void serverAway_beforeTheStartTime_recordsWhenItIsBack()
    {
        QFETCH(bool, goneAtArming);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播1.wav"));
        SoundServerRestart server;
        auto r = recorderFor(target);
        QSignalSpy events(r.get(), &AudioRecorder::recorderEvent);
        if (goneAtArming) {
            QVERIFY2(server.stop(), qPrintable(server.error()));
            r->command(QStringLiteral("Open"));
        } else {
            r->command(QStringLiteral("Open"));
            QTRY_VERIFY_WITH_TIMEOUT(r->isCapturing(), 10000);
            QVERIFY2(server.stop(), qPrintable(server.error()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(reported(events, Kind::InputLost), 5000);
        QTest::qWait(OutageMs);
        // Armed all the same: the take is on disk and the device open.
        QCOMPARE(r->state(), AudioRecorder::State::Stopped);
        QVERIFY(QFileInfo::exists(r->takeFilePath()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        QTRY_VERIFY_WITH_TIMEOUT(r->isCapturing(), 15000);
        QVERIFY(reported(events, Kind::InputBack));

        TonePlayer tone;
        QVERIFY(tone.start(m_tone1000));
        QVERIFY2(waitUntilToneHeard(*r), "the tone was not heard");
        r->command(QStringLiteral("Record"));
        QVERIFY(waitForFramesRecorded(*r, 2 * 44100));
        r->command(QStringLiteral("stop"));
        r->command(QStringLiteral("save"));
        settle();
        const auto wav = readWav(target);
        QVERIFY2(wav, "nothing recorded after the server came back");
        QVERIFY(wav->seconds() > 1.5);
        QVERIFY(toneLevelDb(wav->seconds(0.2, wav->seconds() - 0.2), 1000.0, 44100) > -12.0);
        r->command(QStringLiteral("close"));
    }

    void killed_duringTake_isRecoveredAtTheNextStart()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("news"));
        QVERIFY(QDir().mkpath(folder));
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        TonePlayer tone;
        QVERIFY(tone.start(m_tone1000));

        QString take;
        {
            Program child(QStringLiteral(RECORDER_CHILD), {folder}, home);
            QVERIFY2(child.waitForRecording(), "the child did not start recording");
            // A wave file already, while it records: one take that holds two
            // seconds of sound (however slowly a busy machine writes it).
            QTRY_VERIFY_WITH_TIMEOUT(secondsInTheOneTake(folder) >= 2.0, 30000);
            take = takeIn(folder);
            child.signal(SIGKILL);
            QVERIFY(child.waitForEnd());
            QCOMPARE(child.process().exitStatus(), QProcess::CrashExit);
        }
        QVERIFY(QFileInfo::exists(take));
        const auto name = TakeName::parse(QFileInfo(take).fileName());
        QVERIFY(name);

        // The next start of quenlix in the folder whose path.dat names it.
        QVERIFY(FieldFile::save(dir.filePath(QStringLiteral("path.dat")), folder));
        const QString recovered = QDir(folder).filePath(recoveredFileName(name->targetFileName, name->started));
        Program quenlix(QStringLiteral(QUENLIX_PROGRAM), {}, home, dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(recovered), 20000);
        quenlix.signal(SIGTERM);
        QVERIFY(quenlix.waitForEnd());
        QCOMPARE(quenlix.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(quenlix.process().exitCode(), 0);

        QVERIFY(recovered.contains(QStringLiteral(" (未完成 ")));
        QCOMPARE(filesIn(folder), QStringList {QFileInfo(recovered).fileName()});
        const auto wav = readWav(recovered);
        QVERIFY2(wav, "the recovered file is not a wave file");
        QVERIFY2(wav->seconds() >= 2.0, qPrintable(QString::number(wav->seconds())));
        QVERIFY(toneLevelDb(wav->seconds(0.2, 2.0), 1000.0, 44100) > -12.0);
    }

    void endOfProgram_savesAsClosingTheWindowDoes_data()
    {
        QTest::addColumn<int>("signo"); // 0: the application quits, as at the end of a session
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("quit") << 0;
    }
    void endOfProgram_savesAsClosingTheWindowDoes()
    {
        QFETCH(int, signo);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("news"));
        QVERIFY(QDir().mkpath(folder));
        TonePlayer tone;
        QVERIFY(tone.start(m_tone1000));
        QStringList arguments {folder};
        if (signo == 0)
            arguments << QStringLiteral("--quit-after") << QStringLiteral("1500");
        Program child(QStringLiteral(RECORDER_CHILD), arguments, dir.path());
        QVERIFY2(child.waitForRecording(), "the child did not start recording");
        const QString take = takeIn(folder);
        QVERIFY(!take.isEmpty());
        if (signo != 0) {
            // The take on disk holds what is checked below before the end.
            QTRY_VERIFY_WITH_TIMEOUT(secondsInTheOneTake(folder) >= 1.2, 30000);
            child.signal(signo);
        }
        QVERIFY(child.waitForEnd());
        QCOMPARE(child.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.process().exitCode(), 0);

        const auto name = TakeName::parse(QFileInfo(take).fileName());
        QVERIFY(name);
        QCOMPARE(filesIn(folder), QStringList {name->targetFileName});
        const auto wav = readWav(QDir(folder).filePath(name->targetFileName));
        QVERIFY2(wav, "nothing saved");
        QVERIFY2(wav->seconds() >= 1.2, qPrintable(QString::number(wav->seconds())));
        QVERIFY(toneLevelDb(wav->seconds(0.2, 1.2), 1000.0, 44100) > -12.0);
    }
};

QTEST_GUILESS_MAIN(TestRecorderResilience)
#include "tst_recorderresilience.moc"
