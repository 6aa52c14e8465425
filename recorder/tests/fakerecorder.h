#pragma once

#include "recordercommands.h"

#include <QStringList>

namespace corvane {

// Records every operation as one text: "Notify=false", "FileName=...",
// "Command=Open". The windows never read the component, so the order of
// these texts is all there is to check.
class FakeRecorder final : public RecorderCommands
{
public:
    void setNotify(bool v) override { calls << QStringLiteral("Notify=") + boolText(v); }
    void setWait(bool v) override { calls << QStringLiteral("Wait=") + boolText(v); }
    void setShareable(bool v) override { calls << QStringLiteral("Shareable=") + boolText(v); }
    void setDeviceType(const QString &v) override { calls << QStringLiteral("DeviceType=") + v; }
    void setFileName(const QString &v) override { calls << QStringLiteral("FileName=") + v; }
    void setRecordMode(int v) override { calls << QStringLiteral("RecordMode=") + QString::number(v); }
    void command(const QString &v) override { calls << QStringLiteral("Command=") + v; }

    // The calls since the last take.
    QStringList take()
    {
        QStringList out = calls;
        calls.clear();
        return out;
    }

    QStringList calls;

private:
    static QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
};

} // namespace corvane
