#pragma once

// The player's standby: one backend loaded paused ahead of a call, so that
// an open of the same file only has to start it, and the rules for when it
// may be used instead of a cold start.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

namespace corvane {

class PlaybackBackend;

// At most one backend, loaded paused for one entry and one output. It
// serves an open only when it is ready, holds the same entry, was prepared
// for the current default output and no change of the outputs (a restarted
// sound server among them) came since. A standby that fails, is missing its
// file, ends or finds its file changed is dropped, and so is one not hinted
// again within its lifetime.
class Standby final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultLifetime{3000};

    explicit Standby(QObject *parent = nullptr);
    ~Standby() override;

    // Loads `entry` paused into `backend`, for the default output `output`,
    // in place of what it held.
    void load(std::unique_ptr<PlaybackBackend> backend, const QString &entry, const QByteArray &output);
    // Whether it holds `entry` for `output`, ready or not: a hint for the
    // same needs no new backend, only keep().
    bool holds(const QString &entry, const QByteArray &output) const;
    // Whether an open of `entry`, with `output` the default output now, may
    // start it.
    bool serves(const QString &entry, const QByteArray &output) const;
    // A hint named it again: it lives another lifetime.
    void keep();
    // Hands its backend over to be started, with none of its connections,
    // and holds nothing afterwards.
    std::unique_ptr<PlaybackBackend> take();
    // Retires the backend it holds, if any; `why` goes to the log.
    void drop(const char *why);
    // The outputs changed: what it holds may play into one that is gone.
    void outputsChanged();

    bool isEmpty() const { return !m_backend; }
    bool isReady() const { return m_backend && m_ready; }
    // The entry it holds; empty when it holds none.
    QString entry() const { return m_entry; }

    std::chrono::milliseconds lifetime() const;
    void setLifetime(std::chrono::milliseconds lifetime);

private:
    std::unique_ptr<PlaybackBackend> m_backend;
    QString m_entry;
    QByteArray m_output;
    // The changes of the outputs counted when it was loaded, and so far.
    quint64 m_loadedOutputsEpoch = 0;
    quint64 m_outputsEpoch = 0;
    bool m_ready = false;
    QTimer m_expiry;
};

} // namespace corvane
