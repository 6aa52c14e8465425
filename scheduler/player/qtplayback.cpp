#include "qtplayback.h"

#include "entrysource.h"
#include "gstreamersetup.h"
#include "mediaplayer.h"
#include "sinkmainloop.h"
#include "soundstart.h"
#include "streamsheldback.h"
#include "wavrepair.h"

#include <QAudio>
#include <QAudioOutput>
#include <QDeadlineTimer>
#include <QMediaPlayer>
#include <QThread>

#include <atomic>
#include <optional>
#include <thread>

namespace corvane {

namespace {

std::atomic<int> g_liveWorkers{0};

} // namespace

float playbackVolume()
{
    return QAudio::convertVolume(-6.0f, QAudio::DecibelVolumeScale, QAudio::LinearVolumeScale);
}

// The objects of one backend, on the backend's own thread. Every call comes
// in queued from the QtPlaybackBackend in front of it, and every result goes
// back as a queued signal.
class PlaybackWorker final : public QObject
{
    Q_OBJECT
public:
    PlaybackWorker(const QAudioDevice &device, const QString &cacheFolder)
        : m_device(device)
        , m_cacheFolder(cacheFolder)
    {
        ++g_liveWorkers;
    }
    ~PlaybackWorker() override
    {
        release();
        --g_liveWorkers;
    }

    void load(const QString &entry, bool paused, SoundStart::TimePoint soundAt);
    void start(SoundStart::TimePoint soundAt);
    void retire();

signals:
    // A command has been carried out (for the watchdog).
    void acknowledged();
    void ready();
    void sounding();
    void ended();
    void missing();
    void failed(const QString &reason);
    void stale();
    void durationKnown(qint64 durationMs);

private:
    void setUpPlayer(const QUrl &url);
    void onStatus(QMediaPlayer::MediaStatus status);
    void onError(QMediaPlayer::Error error, const QString &text);
    void onPosition(qint64 position);
    void markSounding();
    void fail(const QString &reason);
    void release();

    QAudioDevice m_device;
    QString m_cacheFolder;
    EntrySource m_source;
    // When the first sample is to sound; the sink reads it as it starts.
    std::shared_ptr<SoundStart> m_soundStart = std::make_shared<SoundStart>();
    // Hands m_soundStart to the sink Qt makes for the output, on this
    // backend's thread, from the player's set-up until it is freed.
    std::optional<SinkStartRegistration> m_sinkStart;
    WavRepair *m_repair = nullptr;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    bool m_asked = false; // asked to play
    bool m_ready = false;
    bool m_sounding = false;
    bool m_failed = false;
};

void PlaybackWorker::load(const QString &entry, bool paused, SoundStart::TimePoint soundAt)
{
    m_asked = !paused;
    if (m_asked)
        m_soundStart->set(soundAt);
    m_source = lookUpEntry(entry);
    if (!m_source.problem.isEmpty()) {
        emit acknowledged();
        if (m_source.missing) {
            m_failed = true;
            emit missing();
        } else {
            fail(m_source.problem);
        }
        return;
    }
    if (m_source.file.isEmpty()) {
        setUpPlayer(m_source.url);
    } else {
        // A WAV file that GStreamer would cut short or play silent plays
        // from a decoded copy; the first play of such a file waits here, on
        // the entry's own thread, for the copy to be made.
        m_repair = new WavRepair(m_cacheFolder, this);
        m_repair->whenPlayable(m_source.file, [this](const QString &file) {
            if (!m_failed)
                setUpPlayer(QUrl::fromLocalFile(file));
        });
    }
    emit acknowledged();
}

void PlaybackWorker::setUpPlayer(const QUrl &url)
{
    // The output's sink is made and set up right here, while another
    // entry's sink may be closing on its own thread.
    holdAudioSinkMainLoop();
    // Qt makes the output's sink inside QAudioOutput's constructor, on this
    // thread: it starts at this entry's moment.
    m_sinkStart.emplace(std::this_thread::get_id(), m_soundStart);
    m_output = new QAudioOutput(m_device, this);
    m_output->setVolume(playbackVolume());
    m_output->setMuted(false);
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(m_output);
    m_player->setPlaybackRate(1.0);
    m_player->setLoops(1);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &PlaybackWorker::onStatus);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &PlaybackWorker::onError);
    connect(m_player, &QMediaPlayer::positionChanged, this, &PlaybackWorker::onPosition);
    connect(m_player, &QMediaPlayer::durationChanged, this, &PlaybackWorker::durationKnown);
    {
        // setSource's seek and the stream's output must not meet (see
        // StreamsHeldBack).
        const StreamsHeldBack heldBack;
        m_player->setSource(url);
    }
    // Started meanwhile when a copy had to be made first.
    if (m_asked)
        m_player->play();
    else
        m_player->pause();
}

void PlaybackWorker::start(SoundStart::TimePoint soundAt)
{
    if (m_failed) {
        emit acknowledged();
        return;
    }
    // The file may have been replaced or rewritten since it was loaded:
    // then what sits ready is not what the file holds now.
    if (!m_source.isUnchanged()) {
        emit acknowledged();
        emit stale();
        return;
    }
    m_asked = true;
    m_soundStart->set(soundAt);
    // Without a player yet (a copy being made), it plays once it has one.
    if (m_player != nullptr)
        m_player->play();
    emit acknowledged();
}

void PlaybackWorker::retire()
{
    // A file that ended has been heard to its end: its sink reported the
    // end only after the silence behind it (see setAudioSinkBuffer).
    release();
    thread()->quit();
}

void PlaybackWorker::release()
{
    // Cancels a copy being made, and waits for it to stop.
    delete m_repair;
    m_repair = nullptr;
    // The player goes first: it holds the output.
    delete m_player;
    m_player = nullptr;
    delete m_output;
    m_output = nullptr;
    m_sinkStart.reset();
}

void PlaybackWorker::onStatus(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (!m_asked && !m_ready) {
            m_ready = true;
            emit ready();
        }
        break;
    case QMediaPlayer::EndOfMedia:
        // A file that ended has been played, even when it was too short for
        // the position to be seen moving.
        markSounding();
        emit ended();
        break;
    case QMediaPlayer::InvalidMedia:
        fail(QStringLiteral("invalid media"));
        break;
    default:
        break;
    }
}

void PlaybackWorker::onError(QMediaPlayer::Error error, const QString &text)
{
    if (error == QMediaPlayer::NoError)
        return;
    fail(text.isEmpty() ? QStringLiteral("error %1").arg(int(error)) : text);
}

void PlaybackWorker::onPosition(qint64 position)
{
    // The position counts what the sink has handed on to the sound server.
    if (m_asked && position > 0)
        markSounding();
}

void PlaybackWorker::markSounding()
{
    if (m_sounding || m_failed)
        return;
    m_sounding = true;
    emit sounding();
}

void PlaybackWorker::fail(const QString &reason)
{
    // The backend reports one failure as an error and as invalid media.
    if (m_failed)
        return;
    m_failed = true;
    emit failed(reason);
}

QtPlaybackBackend::QtPlaybackBackend(const QAudioDevice &device, const QString &cacheFolder)
    : m_thread(new QThread)
    , m_worker(new PlaybackWorker(device, cacheFolder))
{
    m_thread->setObjectName(QStringLiteral("corvane-playback"));
    m_worker->moveToThread(m_thread);
    // Both end by themselves once the worker has freed its objects.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);

    connect(m_worker, &PlaybackWorker::acknowledged, this, &QtPlaybackBackend::acknowledged);
    connect(m_worker, &PlaybackWorker::ready, this, &PlaybackBackend::ready);
    connect(m_worker, &PlaybackWorker::sounding, this, &PlaybackBackend::sounding);
    connect(m_worker, &PlaybackWorker::ended, this, &PlaybackBackend::ended);
    connect(m_worker, &PlaybackWorker::missing, this, &PlaybackBackend::missing);
    connect(m_worker, &PlaybackWorker::failed, this, &PlaybackBackend::failed);
    connect(m_worker, &PlaybackWorker::stale, this, &PlaybackBackend::stale);
    connect(m_worker, &PlaybackWorker::durationKnown, this, &PlaybackBackend::durationKnown);

    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(WatchdogTime);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        qCWarning(lcPlayer) << "the media backend stopped responding; its thread is given up";
        emit failed(QStringLiteral("the media backend stopped responding"));
    });
    m_thread->start();
}

QtPlaybackBackend::~QtPlaybackBackend()
{
    retire();
}

void QtPlaybackBackend::load(const QString &entry, Mode mode, TimePoint soundAt)
{
    const bool paused = mode == Mode::Paused;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, entry, paused, soundAt] { worker->load(entry, paused, soundAt); },
        Qt::QueuedConnection);
    sent();
}

void QtPlaybackBackend::start(TimePoint soundAt)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, soundAt] { worker->start(soundAt); },
                              Qt::QueuedConnection);
    sent();
}

void QtPlaybackBackend::retire()
{
    if (m_retired)
        return;
    m_retired = true;
    m_watchdog.stop();
    disconnect(m_worker, nullptr, this, nullptr);
    QMetaObject::invokeMethod(m_worker, &PlaybackWorker::retire, Qt::QueuedConnection);
}

int QtPlaybackBackend::liveWorkers()
{
    return g_liveWorkers.load();
}

void QtPlaybackBackend::sent()
{
    if (m_outstanding++ == 0)
        m_watchdog.start();
}

void QtPlaybackBackend::acknowledged()
{
    if (m_outstanding > 0 && --m_outstanding == 0)
        m_watchdog.stop();
}

QtPlaybackPlatform::QtPlaybackPlatform(QObject *parent)
    : PlaybackPlatform(parent)
{
    // Before any sink exists. The buffer is what rides out a busy moment:
    // the sink starts its sound by the moment it is given and a stop
    // flushes what is queued, so its length costs neither. With 50 ms (the
    // server granted 35) a stall of the streaming thread of a few tens of
    // milliseconds, as this kind of machine has, emptied the stream.
    setAudioSinkBuffer(std::chrono::milliseconds(200), std::chrono::milliseconds(10));
    readOutputs();
    connect(&m_devices, &QMediaDevices::audioOutputsChanged, this, [this] {
        readOutputs();
        emit outputsChanged();
    });
}

void QtPlaybackPlatform::readOutputs()
{
    m_defaultOutput = QMediaDevices::defaultAudioOutput();
    m_hasOutput = !QMediaDevices::audioOutputs().isEmpty();
}

QtPlaybackPlatform::~QtPlaybackPlatform()
{
    // Retired backends end on their own; at shutdown they get a little time
    // to do so. A thread stuck in the backend is left to the process's end.
    const QDeadlineTimer deadline(ShutdownWait);
    for (const QPointer<QThread> &thread : std::as_const(m_threads)) {
        if (thread && !thread->wait(deadline))
            qCWarning(lcPlayer) << "a playback thread did not end";
    }
}

std::unique_ptr<PlaybackBackend> QtPlaybackPlatform::createBackend()
{
    m_threads.removeAll(nullptr);
    auto backend = std::make_unique<QtPlaybackBackend>(m_defaultOutput,
                                                       WavRepair::defaultCacheFolder());
    m_threads << backend->playbackThread();
    return backend;
}

QByteArray QtPlaybackPlatform::outputId() const
{
    return m_defaultOutput.id();
}

bool QtPlaybackPlatform::hasOutput() const
{
    return m_hasOutput;
}

} // namespace corvane

#include "qtplayback.moc"
