#pragma once

#include <QDateTime>

#include <chrono>

namespace corvane {

// Where "now" comes from. The wall clock can jump backwards (a clock set by
// hand, a time sync) and forwards (suspend, a stalled event loop); callers
// must not assume it is monotonic.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The monotonic clock a player times a moment by, read together with
    // now(): a moment on the wall clock is carried over as steadyNow() plus
    // how far it lies from now().
    virtual std::chrono::steady_clock::time_point steadyNow() const { return std::chrono::steady_clock::now(); }
};

// The local wall clock.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that tests set and advance by hand.
class VirtualClock final : public Clock
{
public:
    explicit VirtualClock(const QDateTime &start = QDateTime(QDate(2026, 12, 14), QTime(8, 0)))
        : m_now(start)
    {
    }
    QDateTime now() const override { return m_now; }
    // Its monotonic clock reads the virtual time itself, so a moment handed
    // on from it can be read back exactly.
    std::chrono::steady_clock::time_point steadyNow() const override
    {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m_now.toMSecsSinceEpoch()));
    }
    void setNow(const QDateTime &now) { m_now = now; }
    void advance(qint64 milliseconds) { m_now = m_now.addMSecs(milliseconds); }

private:
    QDateTime m_now;
};

} // namespace corvane
