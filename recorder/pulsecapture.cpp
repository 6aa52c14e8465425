/*
 * Keeps a record stream open on the sound server and hands its samples to this object's thread.
 * connectServer creates a context on the library's threaded main loop; the context's state
 * callback posts to contextChanged, which on READY calls connectStream, and the stream's state
 * callback posts to streamChanged, which marks capturing. Any failure tears both down, sets the
 * problem text and arms the retry timer, whose timeout calls connectServer again. The read
 * callback appends blocks to m_pending under m_pendingMutex and posts one readyRead until readAll
 * clears m_notified. m_generation is bumped on each new context and each teardown, so queued
 * events from objects already gone are dropped.
 */
#include "pulsecapture.h"

#include "wavformat.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

namespace corvane {

namespace {

// The server hands the input over in blocks of 20 ms, so a take's start and
// end are placed to within a block.
constexpr uint32_t FragmentBytes = WavFormat::BytesPerSecond / 50;
// Retry waits double from this value up to LongestRetryMs: 250, 500, 1000, 2000, then 2000 each
// time after.
constexpr int FirstRetryMs = 250;
constexpr int LongestRetryMs = 2000;

// Holds the main loop's lock for a scope; this object's thread takes it before touching the
// context or stream, so the library thread's callbacks cannot run meanwhile. Copying is deleted so
// a lock is released only once.
class LoopLock
{
public:
    explicit LoopLock(pa_threaded_mainloop *loop)
        : m_loop(loop)
    {
        pa_threaded_mainloop_lock(m_loop);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pa_threaded_mainloop *m_loop;
};

QString serverError(pa_context *context)
{
    return QString::fromUtf8(pa_strerror(pa_context_errno(context)));
}

} // namespace

PulseCapture::PulseCapture(QObject *parent)
    : QObject(parent)
{
    // When the loop cannot be created or started, m_loop stays null and connectServer reports a
    // status instead of connecting.
    m_loop = pa_threaded_mainloop_new();
    if (m_loop && pa_threaded_mainloop_start(m_loop) != 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &PulseCapture::connectServer);
}

PulseCapture::~PulseCapture()
{
    // Stops first, while the loop still runs, so teardown can take its lock and disconnect.
    stop();
    if (m_loop) {
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }
}

void PulseCapture::setSource(const QByteArray &name)
{
    m_source = name;
    m_useDefaultSource = false;
}

void PulseCapture::start()
{
    if (m_started)
        return;
    m_started = true;
    // A fresh start begins the backoff again at FirstRetryMs.
    m_retryMs = 0;
    connectServer();
}

void PulseCapture::stop()
{
    m_started = false;
    m_retry.stop();
    teardown();
    {
        const std::lock_guard lock(m_pendingMutex);
        m_pending.clear();
    }
    m_notified = false;
    setStatus(false, QString());
}

QByteArray PulseCapture::readAll()
{
    // The flag is cleared before the swap: a block arriving in between lands in this result and
    // also posts another readyRead, whose readAll may then return empty.
    m_notified = false;
    QByteArray out;
    const std::lock_guard lock(m_pendingMutex);
    out.swap(m_pending);
    return out;
}

void PulseCapture::connectServer()
{
    // No-op when stopped or while a context already exists, so a late timer or repeated start
    // makes no second context.
    if (!m_started || m_context)
        return;
    if (!m_loop) {
        setStatus(false, QStringLiteral("声音服务器的客户端库无法启动"));
        return;
    }
    QString error;
    {
        const LoopLock lock(m_loop);
        // Events already queued from an earlier context now carry an old generation and are
        // ignored.
        ++m_generation;
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Corvane recorder");
        if (!m_context)
            return;
        pa_context_set_state_callback(m_context, &PulseCapture::contextStateCallback, this);
        // Connecting is asynchronous; the outcome arrives through contextStateCallback.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            error = serverError(m_context);
    }
    // Handled after the block's lock is released; teardown takes the loop lock on its own.
    if (!error.isEmpty()) {
        teardown();
        setStatus(false, QStringLiteral("无法连接声音服务器：%1").arg(error));
        retryLater();
    }
}

void PulseCapture::connectStream()
{
    QString error;
    {
        const LoopLock lock(m_loop);
        // The context may have been torn down between its READY callback and this queued call.
        if (!m_context || m_stream)
            return;
        // The server delivers bytes already in the WAV format, so they can be stored as they come.
        const pa_sample_spec sampleFormat {PA_SAMPLE_S16LE, uint32_t(WavFormat::SampleRate), uint8_t(WavFormat::Channels)};
        m_stream = pa_stream_new(m_context, "Recording", &sampleFormat, nullptr);
        if (!m_stream) {
            error = serverError(m_context);
        } else {
            pa_stream_set_state_callback(m_stream, &PulseCapture::streamStateCallback, this);
            pa_stream_set_read_callback(m_stream, &PulseCapture::streamReadCallback, this);
            pa_buffer_attr attr;
            // Minus one lets the server choose; only fragsize is asked for, which with 176400
            // bytes per second is 3528 bytes per block.
            attr.maxlength = uint32_t(-1);
            attr.tlength = uint32_t(-1);
            attr.prebuf = uint32_t(-1);
            attr.minreq = uint32_t(-1);
            attr.fragsize = FragmentBytes;
            // Null asks for the server's default input, used when no name is set or after a named
            // source failed.
            const char *source = m_useDefaultSource || m_source.isEmpty() ? nullptr : m_source.constData();
            if (pa_stream_connect_record(m_stream, source, &attr, PA_STREAM_ADJUST_LATENCY) < 0)
                error = serverError(m_context);
        }
    }
    if (!error.isEmpty()) {
        teardown();
        setStatus(false, QStringLiteral("录音输入不可用：%1").arg(error));
        retryLater();
    }
}

void PulseCapture::teardown()
{
    // Without a loop no context or stream was ever made.
    if (!m_loop)
        return;
    const LoopLock lock(m_loop);
    ++m_generation;
    if (m_stream) {
        // Callbacks are cleared before disconnecting, so none runs for the dying stream.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
}

void PulseCapture::retryLater()
{
    if (!m_started)
        return;
    // From 0 the first wait is 250 ms; from 1000 it is 2000; from 2000 it stays 2000.
    m_retryMs = m_retryMs == 0 ? FirstRetryMs : qMin(2 * m_retryMs, LongestRetryMs);
    m_retry.start(m_retryMs);
}

void PulseCapture::setStatus(bool capturing, const QString &problem)
{
    // statusChanged is emitted only on a real change.
    if (capturing == m_capturing && problem == m_problem)
        return;
    m_capturing = capturing;
    m_problem = problem;
    emit statusChanged();
}

void PulseCapture::contextChanged(int generation, int state, const QString &error)
{
    // The callbacks pass only READY, FAILED and TERMINATED, so other states never reach here.
    if (generation != m_generation || !m_started)
        return;
    if (state == PA_CONTEXT_READY) {
        connectStream();
    } else if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        teardown();
        setStatus(false, QStringLiteral("无法连接声音服务器：%1").arg(error));
        retryLater();
    }
}

void PulseCapture::streamChanged(int generation, int state, const QString &error)
{
    if (generation != m_generation || !m_started)
        return;
    if (state == PA_STREAM_READY) {
        // After a success the next outage starts its backoff at FirstRetryMs again.
        m_retryMs = 0;
        setStatus(true, QString());
    } else if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        // A named source that cannot be opened is replaced by the default
        // input, as the server does for a stream whose source goes away.
        if (!m_source.isEmpty())
            m_useDefaultSource = true;
        teardown();
        setStatus(false, QStringLiteral("录音输入不可用：%1").arg(error));
        retryLater();
    }
}

// The callbacks below run on the client library's thread, with its lock
// held: the object cannot be torn down meanwhile, and m_generation is read
// under the same lock that every change of it takes.

void PulseCapture::contextStateCallback(pa_context *context, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    const int state = pa_context_get_state(context);
    if (state != PA_CONTEXT_READY && state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED)
        return;
    // Read under the loop lock and carried into the queued call, which compares it with the
    // generation then current.
    const int generation = capture->m_generation;
    // The error text is taken now, while the context still exists.
    const QString error = state == PA_CONTEXT_READY ? QString() : serverError(context);
    // Queued to the object's thread, because the handlers start timers, tear down and emit signals
    // there.
    QMetaObject::invokeMethod(
        capture, [capture, generation, state, error] { capture->contextChanged(generation, state, error); },
        Qt::QueuedConnection);
}

void PulseCapture::streamStateCallback(pa_stream *stream, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    const int state = pa_stream_get_state(stream);
    if (state != PA_STREAM_READY && state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
        return;
    const int generation = capture->m_generation;
    const QString error = state == PA_STREAM_READY ? QString() : serverError(pa_stream_get_context(stream));
    QMetaObject::invokeMethod(
        capture, [capture, generation, state, error] { capture->streamChanged(generation, state, error); },
        Qt::QueuedConnection);
}

void PulseCapture::streamReadCallback(pa_stream *stream, size_t, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    bool arrived = false;
    const void *data = nullptr;
    size_t bytes = 0;
    // Drains every block the server has ready; each peek with bytes must be followed by a drop.
    while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        {
            const std::lock_guard lock(capture->m_pendingMutex);
            // A hole in the stream is silence of that length.
            if (data)
                capture->m_pending.append(static_cast<const char *>(data), qsizetype(bytes));
            else
                capture->m_pending.append(qsizetype(bytes), '\0');
        }
        pa_stream_drop(stream);
        arrived = true;
    }
    // exchange posts at most one readyRead between two readAll calls.
    if (arrived && !capture->m_notified.exchange(true))
        QMetaObject::invokeMethod(capture, [capture] { emit capture->readyRead(); }, Qt::QueuedConnection);
}

} // namespace corvane
