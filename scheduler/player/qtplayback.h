#pragma once

#include "playbackbackend.h"

#include <QAudioDevice>
#include <QList>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QThread;

namespace corvane {

class PlaybackWorker;

// The linear volume every backend plays at: -6 dB, that is 0.501.
float playbackVolume();

// A backend on Qt Multimedia: a QMediaPlayer and a QAudioOutput of its own,
// both living on a thread of their own.
//
// Qt 6.4's GStreamer player blocks in places: building a pipeline takes
// milliseconds, a state change after an error waits up to a second, and
// setSource can deadlock against the pipeline's streaming thread. On its
// own thread none of that reaches the clock or the next call. When a
// command is not taken up within the watchdog time the backend reports a
// failure and its thread is given up on.
class QtPlaybackBackend final : public PlaybackBackend
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds WatchdogTime{5000};

    // Plays into `device`; copies of WAV files that need one are kept in
    // `cacheFolder` (see WavRepair).
    QtPlaybackBackend(const QAudioDevice &device, const QString &cacheFolder);
    ~QtPlaybackBackend() override;

    void load(const QString &entry, Mode mode, TimePoint soundAt) override;
    void start(TimePoint soundAt) override;
    void retire() override;

    // The thread the backend objects live on; it ends by itself once they
    // are freed after retire().
    QThread *playbackThread() const { return m_thread; }

    // Backend objects alive in this process, on any thread.
    static int liveWorkers();

private:
    void sent();
    void acknowledged();

    QThread *m_thread = nullptr;
    PlaybackWorker *m_worker = nullptr;
    QTimer m_watchdog;
    int m_outstanding = 0;
    bool m_retired = false;
};

// The real platform: Qt Multimedia's default output and device list, and
// QtPlaybackBackend. Every audio sink made from its construction on gets the
// player's short buffer (setAudioSinkBuffer).
class QtPlaybackPlatform final : public PlaybackPlatform
{
    Q_OBJECT
public:
    // How long the destructor waits for retired backends to free their
    // objects and end their threads.
    static constexpr std::chrono::milliseconds ShutdownWait{3000};

    explicit QtPlaybackPlatform(QObject *parent = nullptr);
    ~QtPlaybackPlatform() override;

    std::unique_ptr<PlaybackBackend> createBackend() override;
    QByteArray outputId() const override;
    bool hasOutput() const override;

private:
    void readOutputs();

    QMediaDevices m_devices;
    // Qt's device list as of its last change: reading it anew builds every
    // device's description, milliseconds on the clock's thread.
    QAudioDevice m_defaultOutput;
    bool m_hasOutput = false;
    QList<QPointer<QThread>> m_threads;
};

} // namespace corvane
