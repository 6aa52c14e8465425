#include "soundserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace corvane::testsupport {

QString soundServerProblem()
{
    if (QMediaDevices::audioOutputs().isEmpty()) {
        return QStringLiteral(
            "No audio output: no sound server is reachable. Run the test inside "
            "tools/test-env.sh (PULSE_SERVER=%1).")
            .arg(qEnvironmentVariable("PULSE_SERVER", QStringLiteral("<unset>")));
    }
    if (QMediaDevices::audioInputs().isEmpty())
        return QStringLiteral("No audio input: the sound server has no source to record from.");
    return {};
}

QAudioDevice loopbackInput()
{
    const auto inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice &device : inputs) {
        if (device.id() == QByteArrayLiteral("loopmic"))
            return device;
    }
    return QMediaDevices::defaultAudioInput();
}

namespace {

// The folder tools/test-env.sh made: its socket is FOLDER/native.
QString environmentFolder()
{
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    if (!server.startsWith(QLatin1String("unix:")))
        return {};
    return QFileInfo(server.mid(5)).absolutePath();
}

QString runtimePidFile()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/pid");
}

bool serverAnswers()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

bool waitUntil(bool answering, int msecs)
{
    const QDeadlineTimer deadline(msecs);
    while (serverAnswers() != answering) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

QString SoundServerRestart::problem()
{
    const QString folder = environmentFolder();
    if (folder.isEmpty() || !QFileInfo::exists(folder + QStringLiteral("/config.pa")))
        return QStringLiteral("No sound server of tools/test-env.sh to restart (PULSE_SERVER=%1).")
            .arg(qEnvironmentVariable("PULSE_SERVER", QStringLiteral("<unset>")));
    return {};
}

SoundServerRestart::~SoundServerRestart()
{
    if (m_stopped && !start())
        qWarning("SoundServerRestart: %s", qPrintable(m_error));
}

bool SoundServerRestart::stop()
{
    QFile pidFile(runtimePidFile());
    bool ok = false;
    const qint64 pid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toLongLong(&ok) : 0;
    if (!ok || pid <= 0 || ::kill(pid_t(pid), SIGTERM) != 0) {
        m_error = QStringLiteral("cannot stop the sound server (pid file %1)").arg(runtimePidFile());
        return false;
    }
    m_stopped = true;
    if (!waitUntil(false, 10000)) {
        m_error = QStringLiteral("the sound server did not stop");
        return false;
    }
    return true;
}

bool SoundServerRestart::start()
{
    const QString folder = environmentFolder();
    const int status = QProcess::execute(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
         QStringLiteral("-n"), QStringLiteral("-F"), folder + QStringLiteral("/config.pa"),
         QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"), QStringLiteral("--use-pid-file=yes"),
         QStringLiteral("--log-target=file:") + folder + QStringLiteral("/pulse.log")});
    if (status != 0 || !waitUntil(true, 10000)) {
        m_error = QStringLiteral("the sound server did not start again (status %1)").arg(status);
        return false;
    }
    m_stopped = false;
    // The environment stops the daemon whose pid it holds when it ends.
    QFile::remove(folder + QStringLiteral("/pulse.pid"));
    QFile::copy(runtimePidFile(), folder + QStringLiteral("/pulse.pid"));
    return true;
}

} // namespace corvane::testsupport
