#include "diskqueue.h"

#include <QThreadPool>

namespace corvane {

namespace {

QThreadPool &pool()
{
    // One thread: jobs of the same priority run in the order posted. The
    // pool outlives every recorder and waits for its jobs when the process
    // ends.
    static QThreadPool instance;
    static const bool configured = [] {
        instance.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(configured);
    return instance;
}

} // namespace

void diskqueue::post(std::function<void()> job)
{
    pool().start(std::move(job));
}

bool diskqueue::waitForIdle(int msecs)
{
    return pool().waitForDone(msecs);
}

void Mailbox::post(std::function<void()> f)
{
    const std::lock_guard lock(m_mutex);
    if (m_receiver)
        QMetaObject::invokeMethod(m_receiver, std::move(f), Qt::QueuedConnection);
}

void Mailbox::detach()
{
    const std::lock_guard lock(m_mutex);
    m_receiver = nullptr;
}

} // namespace corvane
