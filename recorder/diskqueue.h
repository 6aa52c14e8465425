#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace corvane {

// The one thread of the process that writes, syncs and renames takes.
// Jobs run one after another in the order they were posted, so a take's
// blocks, its save and its close reach the disk in the order the recorder
// asked for them, while the window and the clock never wait for a disk.
namespace diskqueue {

void post(std::function<void()> job);
// Waits until every job posted so far has run; false on timeout. The
// programs call it before they end so that the last save is on disk.
bool waitForIdle(int msecs = -1);

} // namespace diskqueue

// Brings results from the disk thread back to an object on its own thread.
// The object detaches in its destructor; results that arrive later are
// dropped (the disk work itself is done either way).
class Mailbox
{
public:
    explicit Mailbox(QObject *receiver)
        : m_receiver(receiver)
    {
    }

    // Runs `f` on the receiver's thread, if the receiver is still there.
    void post(std::function<void()> f);
    void detach();

private:
    std::mutex m_mutex;
    QObject *m_receiver;
};

} // namespace corvane
