#pragma once

#include <QString>

#include <chrono>

namespace corvane {

// The operations all sound goes through. Every play is the pair
// stop-then-open. Implementations never throw and never block the caller for
// long; a failure leaves silence.
//
// A player needs a moment between an open and its first sample (startDelay).
// Whoever knows when a sound is due (the duty engine, for a scheduled call)
// opens that much ahead and names the moment itself; an open without a
// moment sounds as soon as it can, the start delay after the call.
class Player
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Player() = default;
    // Whatever plays stops at once; harmless when nothing plays.
    virtual void stop() = 0;
    // The named file (a bare name against the current directory, or a full
    // path) starts playing, replacing whatever was loaded, its first sample
    // at `soundAt`. A moment already past, or nearer than the player can
    // manage, sounds as soon as it can; the default time point (none given)
    // sounds the start delay after the call.
    virtual void openAt(const QString &name, TimePoint soundAt) = 0;
    // The same, sounding as soon as the player can: the start delay after
    // the call. For plays by hand.
    void open(const QString &name) { openAt(name, TimePoint()); }
    // A hint that `name` is likely to be opened within the next few seconds.
    // A player may get it ready, so that the open starts sooner; what plays
    // is still decided by open alone. By default nothing happens.
    virtual void prepare(const QString &name) { Q_UNUSED(name); }
    // How long after an open its first sample sounds at the earliest, as
    // this player starts a sound; a scheduled call's commands go out this
    // long before its second. None by default.
    virtual std::chrono::milliseconds startDelay() const { return std::chrono::milliseconds::zero(); }
};

} // namespace corvane
