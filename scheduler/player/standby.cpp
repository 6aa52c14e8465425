// The standby's life: loaded paused, kept by hints, taken by an open or
// dropped (its rules: standby.h).

#include "standby.h"

#include "mediaplayer.h"
#include "playbackbackend.h"

namespace corvane {

// The expiry timer is single-shot, so each start() gives one timeout; load() and keep() start it
// again, and its timeout drops whatever is held.
Standby::Standby(QObject *parent)
    : QObject(parent)
{
    m_expiry.setSingleShot(true);
    m_expiry.setInterval(DefaultLifetime);
    connect(&m_expiry, &QTimer::timeout, this, [this] { drop("it was not opened in time"); });
}

Standby::~Standby()
{
    drop("the player closes");
}

void Standby::load(std::unique_ptr<PlaybackBackend> backend, const QString &entry, const QByteArray &output)
{
    // Retires the previous backend and cuts its connections first, so none of its late signals can
    // mark the new one ready or drop it.
    drop("another file is coming");
    m_backend = std::move(backend);
    m_entry = entry;
    m_output = output;
    // holds() compares this with the current count: loaded at 2, one change of the outputs to 3
    // makes it hold nothing, even for the same entry and output.
    m_loadedOutputsEpoch = m_outputsEpoch;
    m_ready = false;
    PlaybackBackend *loading = m_backend.get();
    // Only serves() needs readiness; holds() is already true while loading, so a repeated hint
    // only calls keep().
    connect(loading, &PlaybackBackend::ready, this, [this] {
        m_ready = true;
        qCInfo(lcPlayer) << "prepared" << m_entry;
    });
    // A standby that fails, or plays or ends by itself, is of no use.
    connect(loading, &PlaybackBackend::failed, this, [this](const QString &reason) {
        qCInfo(lcPlayer) << "cannot prepare" << m_entry << ':' << reason;
        drop("it failed");
    });
    connect(loading, &PlaybackBackend::missing, this, [this] { drop("its file is missing"); });
    connect(loading, &PlaybackBackend::ended, this, [this] { drop("it ended"); });
    connect(loading, &PlaybackBackend::stale, this, [this] { drop("its file changed"); });
    m_backend->load(entry, PlaybackBackend::Mode::Paused, {});
    m_expiry.start();
}

bool Standby::holds(const QString &entry, const QByteArray &output) const
{
    return m_backend && m_entry == entry && m_output == output && m_loadedOutputsEpoch == m_outputsEpoch;
}

bool Standby::serves(const QString &entry, const QByteArray &output) const
{
    return m_ready && holds(entry, output);
}

void Standby::keep()
{
    // start() on a running QTimer restarts it, so each hint gives a whole lifetime from now.
    m_expiry.start();
}

std::unique_ptr<PlaybackBackend> Standby::take()
{
    m_expiry.stop();
    m_entry.clear();
    m_ready = false;
    if (m_backend)
        m_backend->disconnect(this);
    // Moving out leaves m_backend null, so isEmpty() is true and holds() false until the next
    // load().
    return std::move(m_backend);
}

void Standby::drop(const char *why)
{
    m_expiry.stop();
    if (!m_backend)
        return;
    qCInfo(lcPlayer) << "standby" << m_entry << "dropped:" << why;
    // Released rather than reset: deletion waits for the event loop, so a drop called from the
    // backend's own failed or ended signal does not delete the sender during its emission.
    PlaybackBackend *backend = m_backend.release();
    backend->disconnect(this);
    backend->retire();
    // This may run inside one of the backend's own signals.
    backend->deleteLater();
    m_entry.clear();
    m_ready = false;
}

void Standby::outputsChanged()
{
    ++m_outputsEpoch;
    drop("the audio outputs changed");
}

std::chrono::milliseconds Standby::lifetime() const
{
    return m_expiry.intervalAsDuration();
}

void Standby::setLifetime(std::chrono::milliseconds lifetime)
{
    m_expiry.setInterval(lifetime);
}

} // namespace corvane
