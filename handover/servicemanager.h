#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace corvane {

// What the service tells systemd (sd_notify, libsystemd): that it is ready
// (Type=notify), that its event loop still runs (WATCHDOG=1, from a timer
// of the thread that makes this object, at half the unit's WatchdogSec=, so
// a hung service is ended and restarted), a status line, and that it is
// stopping. Outside systemd ($NOTIFY_SOCKET unset) every call does nothing.
class ServiceManager : public QObject
{
    Q_OBJECT
public:
    explicit ServiceManager(QObject *parent = nullptr);

    // The watchdog interval systemd asked for ($WATCHDOG_USEC for this
    // process), zero when none.
    std::chrono::milliseconds watchdogInterval() const { return m_watchdog; }

    void ready(const QString &status);
    void status(const QString &status);
    void stopping();
    // One heartbeat now (the timer sends them by itself).
    void beat();

private:
    std::chrono::milliseconds m_watchdog{0};
    QTimer m_timer;
};

} // namespace corvane
