#pragma once

#include <QString>

namespace corvane {

// The two operations all sound goes through. Every play is the pair
// stop-then-open. Implementations never throw and never block the caller for
// long; a failure leaves silence.
class Player
{
public:
    virtual ~Player() = default;
    // Whatever plays stops at once; harmless when nothing plays.
    virtual void stop() = 0;
    // The named file (a bare name against the current directory, or a full
    // path) starts playing at once, replacing whatever was loaded.
    virtual void open(const QString &name) = 0;
    // A hint that `name` is likely to be opened within the next few seconds.
    // A player may get it ready, so that the open starts sooner; what plays
    // is still decided by open alone. By default nothing happens.
    virtual void prepare(const QString &name) { Q_UNUSED(name); }
};

} // namespace corvane
