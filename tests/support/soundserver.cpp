/*
 * Supports tests that play or record sound through the sound server that tools/test-env.sh starts.
 * It explains why no audio devices are usable, picks the loopback input, and can stop and restart
 * that server. Stopping uses the server's pid file and restarting uses the environment's start
 * script; each then polls `pactl info` until it fails or succeeds. Deliberate stops, restarts and
 * failed restarts are appended, with the time and test name, to the environment's event record.
 * soundServerHistory adds the record's last lines and the server log's tail to failure messages. A
 * SoundServerRestart that stopped the server starts it again when destroyed.
 */
#include "soundserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QThread>
#include <QTime>
#include <QCoreApplication>

#include <csignal>

namespace corvane::testsupport {

QString soundServerProblem()
{
    // Outputs are checked first: with none, no server is reachable at all. With outputs but no
    // inputs, the server lacks a source.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        return QStringLiteral(
            "No audio output: no sound server is reachable. Run the test inside "
            "tools/test-env.sh (PULSE_SERVER=%1).%2")
            .arg(qEnvironmentVariable("PULSE_SERVER", QStringLiteral("<unset>")), soundServerHistory());
    }
    if (QMediaDevices::audioInputs().isEmpty())
        return QStringLiteral("No audio input: the sound server has no source to record from.%1")
            .arg(soundServerHistory());
    return {};
}

QAudioDevice loopbackInput()
{
    const auto inputs = QMediaDevices::audioInputs();
    // Prefers the input whose id is "loopmic". Otherwise it falls back to the default input.
    for (const QAudioDevice &device : inputs) {
        if (device.id() == QByteArrayLiteral("loopmic"))
            return device;
    }
    return QMediaDevices::defaultAudioInput();
}

namespace {

// The record tools/test-env.sh keeps of the sound server: when it started,
// when a test stopped or started it, when it ended.
QString eventsFile()
{
    return qEnvironmentVariable("CORVANE_TEST_ENV_EVENTS");
}

QStringList lastLines(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(qMax(0, int(lines.size()) - count));
}

// This test program's name in the record.
QString testName()
{
    const QString name = qEnvironmentVariable("CORVANE_TEST_NAME");
    // Falls back to the application name when CORVANE_TEST_NAME is unset or empty.
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

void noteEvent(const QString &what)
{
    const QString path = eventsFile();
    // Without a record path, events are not noted anywhere. A record that cannot be opened also
    // drops the line silently.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        file.write(QStringLiteral("%1 %2 %3\n")
                       .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")), testName(), what)
                       .toUtf8());
    }
}

} // namespace

QString soundServerHistory()
{
    const QString events = eventsFile();
    if (events.isEmpty())
        return {};
    // Takes up to 8 record lines and 6 server-log lines. The text begins with a newline so it can
    // be appended to a problem sentence. An empty record shows "(empty)", and a missing or empty
    // log adds nothing.
    const QStringList record = lastLines(events, 8);
    QString text = QStringLiteral("\nThe environment's record of its sound server (%1):").arg(events);
    if (record.isEmpty())
        text += QStringLiteral("\n  (empty)");
    for (const QString &line : record)
        text += QStringLiteral("\n  ") + line;
    const QStringList log = lastLines(qEnvironmentVariable("CORVANE_TEST_ENV_PULSE_LOG"), 6);
    if (!log.isEmpty()) {
        text += QStringLiteral("\nThe last lines of the server's own log:");
        for (const QString &line : log)
            text += QStringLiteral("\n  ") + line;
    }
    return text;
}

namespace {

// The folder tools/test-env.sh made: its socket is FOLDER/native.
QString environmentFolder()
{
    // Only unix sockets give a folder. For example, "unix:/run/x/native" loses its "unix:" prefix
    // and yields "/run/x".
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
    // True only when `pactl info` exits normally with status 0 within 5 s.
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

bool waitUntil(bool answering, int msecs)
{
    const QDeadlineTimer deadline(msecs);
    // Polls every 50 ms and checks the deadline only after a mismatch. Because each pactl call may
    // itself take up to 5 s, the total wait can exceed `msecs`.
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
    // A restart needs both the socket folder holding config.pa and the start script variable.
    if (folder.isEmpty() || !QFileInfo::exists(folder + QStringLiteral("/config.pa"))
        || qEnvironmentVariableIsEmpty("CORVANE_TEST_ENV_START_PULSE"))
        return QStringLiteral("No sound server of tools/test-env.sh to restart (PULSE_SERVER=%1).")
            .arg(qEnvironmentVariable("PULSE_SERVER", QStringLiteral("<unset>")));
    return {};
}

SoundServerRestart::~SoundServerRestart()
{
    // Restarts only when this object stopped the server and no later start() succeeded. A failure
    // here can only be warned about.
    if (m_stopped && !start())
        qWarning("SoundServerRestart: %s", qPrintable(m_error));
}

bool SoundServerRestart::stop()
{
    QFile pidFile(runtimePidFile());
    bool ok = false;
    // An unreadable, non-numeric or non-positive pid sends no signal and is reported as an error.
    const qint64 pid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toLongLong(&ok) : 0;
    if (!ok || pid <= 0 || ::kill(pid_t(pid), SIGTERM) != 0) {
        m_error = QStringLiteral("cannot stop the sound server (pid file %1)").arg(runtimePidFile());
        return false;
    }
    // Set as soon as SIGTERM is sent, before the stop is confirmed, so the destructor still
    // restarts the server when the wait below times out.
    m_stopped = true;
    noteEvent(QStringLiteral("stopped the sound server (pid %1) on purpose").arg(pid));
    if (!waitUntil(false, 10000)) {
        m_error = QStringLiteral("the sound server did not stop");
        return false;
    }
    return true;
}

bool SoundServerRestart::start()
{
    // The environment's own script starts the server exactly as at first,
    // records its pid (which the environment stops at the end) and notes it.
    const QString script = qEnvironmentVariable("CORVANE_TEST_ENV_START_PULSE");
    if (script.isEmpty()) {
        m_error = QStringLiteral("no CORVANE_TEST_ENV_START_PULSE: not inside tools/test-env.sh");
        noteEvent(QStringLiteral("could not start the sound server again: ") + m_error);
        return false;
    }
    // The script's exit status goes into the message. Even with status 0, the server must answer
    // pactl within 10 s.
    const int status = QProcess::execute(script, {});
    if (status != 0 || !waitUntil(true, 10000)) {
        m_error = QStringLiteral("the sound server did not start again (status %1)").arg(status);
        noteEvent(QStringLiteral("could not start the sound server again: ") + m_error);
        return false;
    }
    // Cleared only after a confirmed start, so a failed restart is tried again by the destructor.
    m_stopped = false;
    noteEvent(QStringLiteral("started the sound server again"));
    return true;
}

} // namespace corvane::testsupport
