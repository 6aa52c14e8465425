#pragma once

#include <QAudioDevice>
#include <QString>
#include <QTest>

namespace corvane::testsupport {

// Empty when the sound server offers an output and an input; otherwise a
// sentence saying what is missing. Without a server Qt's GStreamer backend
// "plays" in silence, so a test that listens must not run on without one.
QString soundServerProblem();

// What tools/test-env.sh recorded of its sound server (when it started,
// which test stopped or started it, when it ended) and the last lines of
// the server's log, as lines to add to a failure message; empty outside
// the environment.
QString soundServerHistory();

// The input that records what plays: the source named "loopmic" of the test
// environment (tools/test-env.sh) when present, else the default input.
QAudioDevice loopbackInput();

// Stops and starts the test environment's sound server (tools/test-env.sh),
// so a test can take the server away from the code under test and bring a
// new one back on the same socket, as a real server restart does. The
// environment's daemon refuses "pactl exit", so it is ended with SIGTERM;
// the new daemon is started as the environment starts its own and is
// registered with the environment, which stops it at the end.
//
// Note: Qt 6.4's own audio engine (QMediaDevices, QAudioSource, QAudioSink)
// does not come back after the server has been away for more than three
// seconds; take what a test needs from it (loopbackInput()) before.
class SoundServerRestart
{
public:
    SoundServerRestart() = default;
    // Starts the server again if the test stopped it and did not start it.
    ~SoundServerRestart();
    SoundServerRestart(const SoundServerRestart &) = delete;
    SoundServerRestart &operator=(const SoundServerRestart &) = delete;

    // Empty when the server can be restarted here; otherwise why not.
    static QString problem();

    // Both wait until the server is gone, or answers. False (with the
    // reason in error()) on failure.
    bool stop();
    bool start();
    QString error() const { return m_error; }

private:
    bool m_stopped = false;
    QString m_error;
};

} // namespace corvane::testsupport

// Fails the current test loudly when there is no sound server to listen to.
#define CORVANE_REQUIRE_SOUND_SERVER()                                               \
    do {                                                                             \
        const QString corvaneSoundProblem_ = corvane::testsupport::soundServerProblem(); \
        if (!corvaneSoundProblem_.isEmpty())                                         \
            QFAIL(qPrintable(corvaneSoundProblem_));                                 \
    } while (false)
