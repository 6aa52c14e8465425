#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace corvane {

// The operations all sound goes through. Every play is the pair
// stop-then-open. Implementations never throw and never block the caller for
// long; a failure leaves silence.
//
// A player needs a moment between an open and its first sample (startDelay).
// Whoever knows when a sound is due (the duty engine, for a scheduled call)
// opens that much ahead and names the moment itself; an open without a
// moment sounds as soon as it can, the start delay after the call.
//
// A player may also say how far what plays has got (progress): about once a
// second while an entry sounds, and once with an empty entry when nothing
// plays any more (stopped, replaced, ended). Saying so is optional; a player
// that never does leaves its listener without word.
class Player
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // How far the entry that sounds has got. `entry` is empty when nothing
    // plays; `duration` is zero while the entry's length is unknown.
    struct Progress
    {
        QString entry;
        std::chrono::milliseconds position{0};
        std::chrono::milliseconds duration{0};
    };
    using ProgressListener = std::function<void(const Progress &)>;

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

    // Who hears the progress reports; one listener, none by default.
    void setProgressListener(ProgressListener listener) { m_progressListener = std::move(listener); }

protected:
    void reportProgress(const Progress &progress) const
    {
        if (m_progressListener)
            m_progressListener(progress);
    }

private:
    ProgressListener m_progressListener;
};

} // namespace corvane
