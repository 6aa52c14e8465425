#pragma once

#include <QAudioDevice>
#include <QString>
#include <QTest>

namespace corvane::testsupport {

// Empty when the sound server offers an output and an input; otherwise a
// sentence saying what is missing. Without a server Qt's GStreamer backend
// "plays" in silence, so a test that listens must not run on without one.
QString soundServerProblem();

// The input that records what plays: the source named "loopmic" of the test
// environment (tools/test-env.sh) when present, else the default input.
QAudioDevice loopbackInput();

} // namespace corvane::testsupport

// Fails the current test loudly when there is no sound server to listen to.
#define CORVANE_REQUIRE_SOUND_SERVER()                                               \
    do {                                                                             \
        const QString corvaneSoundProblem_ = corvane::testsupport::soundServerProblem(); \
        if (!corvaneSoundProblem_.isEmpty())                                         \
            QFAIL(qPrintable(corvaneSoundProblem_));                                 \
    } while (false)
