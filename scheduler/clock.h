#pragma once

#include <QDateTime>

namespace corvane {

// Where "now" comes from. The wall clock can jump backwards (a clock set by
// hand, a time sync) and forwards (suspend, a stalled event loop); callers
// must not assume it is monotonic.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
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
    void setNow(const QDateTime &now) { m_now = now; }
    void advance(qint64 milliseconds) { m_now = m_now.addMSecs(milliseconds); }

private:
    QDateTime m_now;
};

} // namespace corvane
