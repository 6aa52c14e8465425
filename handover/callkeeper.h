#pragma once

#include <QDateTime>

namespace corvane {

// What the hand-over asks of the program that issues the calls: stop at a
// whole second, and start again from a given one. DutyEngine does it
// (holdCalls, resumeCallsFrom); tests give a fake.
class CallKeeper
{
public:
    virtual ~CallKeeper() = default;
    // Stops issuing; returns the first second not issued.
    virtual QDateTime holdCalls() = 0;
    // Issues again from `first` on (invalid: from the next second on,
    // catching nothing up).
    virtual void resumeCallsFrom(const QDateTime &first) = 0;
};

// The data folder's lock that the program issuing the calls holds
// (InstanceLock on ".corvane.lock"); tests give a fake.
class FolderLock
{
public:
    virtual ~FolderLock() = default;
    // Without waiting: true when this process holds it now.
    virtual bool tryAcquire() = 0;
    virtual void release() = 0;
};

} // namespace corvane
