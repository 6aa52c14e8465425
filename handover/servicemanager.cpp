/*
 * Reports readiness, status and stopping to systemd, and pings the systemd watchdog on a timer
 * when one is expected.
 */
#include "servicemanager.h"

#include <systemd/sd-daemon.h>

namespace corvane {

ServiceManager::ServiceManager(QObject *parent)
    : QObject(parent)
{
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        m_watchdog = std::chrono::milliseconds(usec / 1000);
        // Beats at half the watchdog time but never under 100 ms: 10 s gives 5000 ms, and 150 ms
        // gives 100.
        m_timer.setInterval(std::max<std::chrono::milliseconds>(m_watchdog / 2, std::chrono::milliseconds(100)));
        connect(&m_timer, &QTimer::timeout, this, &ServiceManager::beat);
        m_timer.start();
    }
}

void ServiceManager::ready(const QString &text)
{
    sd_notifyf(0, "READY=1\nSTATUS=%s", text.toUtf8().constData());
}

void ServiceManager::status(const QString &text)
{
    sd_notifyf(0, "STATUS=%s", text.toUtf8().constData());
}

void ServiceManager::stopping()
{
    sd_notify(0, "STOPPING=1");
}

void ServiceManager::beat()
{
    sd_notify(0, "WATCHDOG=1");
}

} // namespace corvane
