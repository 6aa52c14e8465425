#pragma once

#include <QString>

namespace corvane {

// The operations the recorder windows issue to their recorder component, in
// the shape of an MCI wave-audio control: a few property assignments and
// text commands ("Open", "Record", "stop", "save", "close"). A component
// accepts every operation in every device state; one that does not apply
// does nothing, reports nothing and returns at once.
class RecorderCommands
{
public:
    virtual ~RecorderCommands() = default;

    virtual void setNotify(bool notify) = 0;
    virtual void setWait(bool wait) = 0;
    virtual void setShareable(bool shareable) = 0;
    virtual void setDeviceType(const QString &deviceType) = 0;
    virtual void setFileName(const QString &fileName) = 0;
    // 1 = overwrite, 0 = insert.
    virtual void setRecordMode(int mode) = 0;
    virtual void command(const QString &text) = 0;
};

} // namespace corvane
