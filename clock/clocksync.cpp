/*
 * Reads the kernel clock state with adjtimex in read-only mode and calls it synchronised while the
 * maximum error is below the limit. Off Linux, and when the call fails, the status stays Unknown,
 * with a reason in detail.
 */
#include "clocksync.h"

#include "fileerror.h"

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/timex.h>
#endif

namespace corvane {

ClockSyncState KernelClockSync::read() const
{
    ClockSyncState state;
#ifdef Q_OS_LINUX
    struct timex tx = {};
    tx.modes = 0; // read only
    if (::adjtimex(&tx) < 0) {
        state.detail = QStringLiteral("adjtimex: %1").arg(errorText(errno));
        return state;
    }
    state.maxErrorUs = qint64(tx.maxerror);
    state.status = state.maxErrorUs < MaxErrorLimitUs ? ClockSyncState::Synchronised
                                                     : ClockSyncState::Unsynchronised;
#else
    state.detail = QStringLiteral("not known on this system");
#endif
    return state;
}

} // namespace corvane
