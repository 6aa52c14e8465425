#pragma once

#include <QString>
#include <QtGlobal>

#include <utility>

namespace corvane {

// Whether the system clock is kept right by a time service (NTP through
// systemd-timesyncd, chrony or ntpd, or any other that disciplines the
// kernel clock). Calls sound by this clock; unsynchronised, it may be off
// by any amount.
struct ClockSyncState
{
    enum Status {
        Synchronised,
        Unsynchronised,
        Unknown, // the state could not be read
    };
    Status status = Unknown;
    // The kernel's bound on the clock's error in microseconds; -1 when not
    // known.
    qint64 maxErrorUs = -1;
    // Why the state is unknown.
    QString detail;

    bool operator==(const ClockSyncState &other) const = default;
};

// Where the sync state comes from; tests set it by hand.
class ClockSyncSource
{
public:
    virtual ~ClockSyncSource() = default;
    virtual ClockSyncState read() const = 0;
};

// The kernel's own word, read with adjtimex(2) (read only, no privilege,
// no daemon, no D-Bus): synchronised while the maximum error the time
// service keeps up to date stays below 16 s. That is the rule by which
// systemd-timedated reports NTPSynchronized; it ignores STA_UNSYNC, which
// some services set only to keep the kernel off the hardware clock. Once
// the service stops, the kernel lets the maximum error grow by 0.5 ms a
// second, so the clock counts as unsynchronised about nine hours later.
class KernelClockSync final : public ClockSyncSource
{
public:
    static constexpr qint64 MaxErrorLimitUs = 16'000'000;
    ClockSyncState read() const override;
};

// A state set by hand.
class FixedClockSync final : public ClockSyncSource
{
public:
    explicit FixedClockSync(ClockSyncState state = {ClockSyncState::Synchronised, 0, {}})
        : m_state(std::move(state))
    {
    }
    void set(const ClockSyncState &state) { m_state = state; }
    ClockSyncState read() const override { return m_state; }

private:
    ClockSyncState m_state;
};

} // namespace corvane
