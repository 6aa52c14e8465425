#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace corvane {

// One entry played by a backend object with an audio output of its own.
// A backend serves one entry only: it is loaded, started when it was loaded
// paused, and retired. Nothing it does blocks the caller: its work runs
// elsewhere and its results come back as signals.
class PlaybackBackend : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        // Plays as soon as it can.
        PlayAtOnce,
        // Gets ready (pre-rolled) and waits for start().
        Paused,
    };

    using TimePoint = std::chrono::steady_clock::time_point;

    using QObject::QObject;

    // Looks `entry` (an absolute path, a URL or a network path, as
    // resolveMediaPath gives them) up and loads it. Played at once, its
    // first sample sounds at `soundAt`, or as soon as it can once that has
    // passed; paused, the moment is given to start().
    virtual void load(const QString &entry, Mode mode, TimePoint soundAt) = 0;
    // Plays what was loaded paused, its first sample at `soundAt` or as soon
    // as it can once that has passed. When its file has changed since it
    // was looked up, nothing plays and stale() is emitted instead.
    virtual void start(TimePoint soundAt) = 0;
    // Stops at once and frees everything; nothing is emitted afterwards.
    // The caller deletes the object next (deleteLater while in one of its
    // signals).
    virtual void retire() = 0;

signals:
    // Loaded paused and ready: start() sounds at once.
    void ready();
    // The first samples have reached the audio output.
    void sounding();
    // Played to the end.
    void ended();
    // The entry's file is not there: nothing was loaded.
    void missing();
    // Cannot be played, or stopped by a failure.
    void failed(const QString &reason);
    // start() found the file changed since it was looked up; nothing played.
    void stale();
    // The entry's length became known.
    void durationKnown(qint64 durationMs);
};

// Where the player's backends come from and the output they play into.
class PlaybackPlatform : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A fresh backend that plays into the current default output.
    virtual std::unique_ptr<PlaybackBackend> createBackend() = 0;
    // Names the current default output.
    virtual QByteArray outputId() const = 0;
    // False when there is no output at all (no sound server).
    virtual bool hasOutput() const = 0;

signals:
    // The outputs changed: a device came or went, or the sound server
    // restarted. Backends loaded before may be talking to one that is gone.
    void outputsChanged();
};

} // namespace corvane
