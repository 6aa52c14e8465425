#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <mutex>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace corvane {

// Captures 16-bit PCM, 44100 Hz, stereo from the sound server (PulseAudio,
// or PipeWire's PulseAudio service) through its client library, and keeps
// doing so whatever the server does: when the server goes away, restarts,
// or the input disappears, the capture connects again by itself, with
// waits growing from a quarter of a second to two seconds between
// attempts, for as long as it is started. No call ever waits for the
// server.
//
// The client library runs its own thread; the samples wait in memory until
// readAll() takes them on this object's thread. (Qt 6.4's QAudioSource
// deletes its device when the server goes away and gives up reconnecting
// for good once the server has been gone for more than three seconds.)
class PulseCapture : public QObject
{
    Q_OBJECT
public:
    explicit PulseCapture(QObject *parent = nullptr);
    ~PulseCapture() override;

    // The server's name of the source to capture; empty (the default) means
    // the server's default input. When a named source cannot be opened, the
    // capture falls back to the default input.
    void setSource(const QByteArray &name);

    // Starts capturing, or trying to; idempotent.
    void start();
    // Stops and drops what was not read.
    void stop();

    bool isStarted() const { return m_started; }
    // Sound is flowing from the server.
    bool isCapturing() const { return m_capturing; }
    // Why sound is not flowing, after an attempt failed; empty otherwise.
    QString problem() const { return m_problem; }

    // Every sample that arrived since the last call, whole frames.
    QByteArray readAll();

signals:
    // Samples arrived (once until readAll() is called).
    void readyRead();
    // isCapturing() or problem() changed.
    void statusChanged();

private:
    void connectServer();
    void connectStream();
    void teardown();
    void retryLater();
    void setStatus(bool capturing, const QString &problem);
    void contextChanged(int generation, int state, const QString &error);
    void streamChanged(int generation, int state, const QString &error);

    static void contextStateCallback(pa_context *context, void *self);
    static void streamStateCallback(pa_stream *stream, void *self);
    static void streamReadCallback(pa_stream *stream, size_t length, void *self);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    // Events of a context or stream already torn down are ignored.
    int m_generation = 0;

    QByteArray m_source;
    bool m_useDefaultSource = false;
    bool m_started = false;
    bool m_capturing = false;
    QString m_problem;
    QTimer m_retry;
    int m_retryMs = 0;

    std::mutex m_pendingMutex;
    QByteArray m_pending;
    std::atomic<bool> m_notified {false};
};

} // namespace corvane
