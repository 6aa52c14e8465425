#include "soundserver.h"

#include <QMediaDevices>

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

} // namespace corvane::testsupport
