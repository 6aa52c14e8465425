#include "mediaplayer.h"

#include "soundstart.h"
#include "mediapath.h"
#include "playbackbackend.h"
#include "playlist.h"
#include "qtplayback.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMutex>

#include <algorithm>
#include <utility>

namespace corvane {

// Off by default: a failed open leaves silence and says nothing unless a
// developer asks, e.g. QT_LOGGING_RULES="corvane.player*=true".
Q_LOGGING_CATEGORY(lcPlayer, "corvane.player", QtCriticalMsg)

namespace {

// What a name stands for: one file or URL, or a playlist's entries. With
// none, `problem` says why and `missing` tells that the name's file is not
// there.
struct Resolution
{
    QString name;
    QStringList entries;
    QString problem;
    bool missing = false;
};

// Resolves `name`, with `dataFolder` the folder relative names and drive
// paths count from, and reads it when it is a playlist. Runs on a thread of
// its own; a playlist is read as field files are (readPlaylistBytes), so a
// FIFO or a device named like one fails here at once.
Resolution resolveName(const QString &name, const QString &dataFolder)
{
    Resolution result;
    const MediaLocation location = resolveMediaPath(name, dataFolder);
    result.name = location.location;
    if (location.isLocal() && isPlaylistName(location.location)) {
        const PlaylistContents playlist = readPlaylist(location.location, dataFolder);
        switch (playlist.status) {
        case ReadResult::Missing:
            result.problem = QStringLiteral("no such file");
            result.missing = true;
            break;
        case ReadResult::Failed:
            result.problem = playlist.reason;
            break;
        case ReadResult::Read:
            result.entries = playlist.entries;
            if (result.entries.isEmpty())
                result.problem = QStringLiteral("empty playlist");
            break;
        }
    } else {
        // A single file, URL or network path: whether it plays is found
        // out on the entry's own thread.
        result.entries = {location.location};
    }
    return result;
}

} // namespace

// Where the threads that resolve names hand their results in. A thread
// that is slow (a folder on a share that stopped answering) may outlive the
// player: once the player has closed the mailbox, what comes in is dropped.
class ResolutionMailbox
{
public:
    explicit ResolutionMailbox(MediaPlayer *player)
        : m_player(player)
    {
    }

    // Any thread: hands the result to the player, on the player's thread.
    void post(quint64 token, int purpose, const Resolution &resolution)
    {
        const QMutexLocker lock(&m_mutex);
        if (m_player == nullptr)
            return;
        QMetaObject::invokeMethod(
            m_player,
            [player = m_player, token, purpose, resolution] {
                player->resolved(token, MediaPlayer::Purpose(purpose), resolution.name, resolution.entries,
                                 resolution.problem, resolution.missing);
            },
            Qt::QueuedConnection);
    }

    // The player's thread, as the player closes.
    void close()
    {
        const QMutexLocker lock(&m_mutex);
        m_player = nullptr;
    }

private:
    QMutex m_mutex;
    MediaPlayer *m_player;
};

namespace {

constexpr std::chrono::milliseconds DefaultStandbyLifetime{3000};

// How long a URL may stay silent before the entry is given up.
constexpr std::chrono::milliseconds RemoteSoundTimeout{5000};

// How long the player, as it closes, waits for threads still resolving a
// name. Resolving takes milliseconds; a thread that takes longer is stuck
// on the file system and is left behind.
constexpr std::chrono::milliseconds ResolverShutdownWait{1000};

} // namespace

MediaPlayer::MediaPlayer(QObject *parent)
    : MediaPlayer(std::make_unique<QtPlaybackPlatform>(), parent)
{
}

MediaPlayer::MediaPlayer(std::unique_ptr<PlaybackPlatform> platform, QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_mailbox(std::make_shared<ResolutionMailbox>(this))
{
    connect(m_platform.get(), &PlaybackPlatform::outputsChanged, this, &MediaPlayer::outputsChanged);

    m_standbyExpiry.setSingleShot(true);
    m_standbyExpiry.setInterval(DefaultStandbyLifetime);
    connect(&m_standbyExpiry, &QTimer::timeout, this, [this] { dropStandby("it was not opened in time"); });
    // While an entry sounds, how far it has got is told once a second.
    m_progressTimer.setInterval(ProgressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, &MediaPlayer::tellProgress);
}

MediaPlayer::~MediaPlayer()
{
    ++m_generation;
    m_pending.clear();
    dropStandby("the player closes");
    retireCurrent();
    m_mailbox->close();
    // A resolving thread holds no part of the player; one stuck on the file
    // system is left to end by itself, or with the process.
    const QDeadlineTimer deadline(ResolverShutdownWait);
    for (const QPointer<QThread> &thread : std::as_const(m_resolvers)) {
        if (thread && !thread->wait(deadline))
            qCWarning(lcPlayer) << "a thread resolving a name did not end; it is left behind";
    }
}

float MediaPlayer::outputVolume()
{
    return playbackVolume();
}

QString MediaPlayer::preparedEntry() const
{
    return m_standby && m_standbyReady ? m_standbyEntry : QString();
}

std::chrono::milliseconds MediaPlayer::startDelay() const
{
    return m_startDelay;
}

void MediaPlayer::setStartDelay(std::chrono::milliseconds delay)
{
    m_startDelay = std::clamp(delay, std::chrono::milliseconds::zero(),
                              std::chrono::milliseconds(LongestStartWait));
}

std::chrono::milliseconds MediaPlayer::standbyLifetime() const
{
    return m_standbyExpiry.intervalAsDuration();
}

void MediaPlayer::setStandbyLifetime(std::chrono::milliseconds lifetime)
{
    m_standbyExpiry.setInterval(lifetime);
}

void MediaPlayer::stop()
{
    ++m_generation;
    m_pending.clear();
    m_soundAt = {};
    if (!m_currentEntry.isEmpty())
        qCInfo(lcPlayer) << "stop" << m_currentEntry;
    m_currentEntry.clear();
    // A standby stays: it is for a call still to come.
    retireCurrent();
}

void MediaPlayer::openAt(const QString &name, TimePoint soundAt)
{
    // Read first: without a moment of the caller's, it counts from the call.
    m_soundAt = soundAt != TimePoint() ? soundAt + MomentMargin : std::chrono::steady_clock::now() + m_startDelay;
    ++m_generation;
    m_pending.clear();
    m_currentEntry.clear();
    retireCurrent();

    if (name.trimmed().isEmpty()) {
        qCWarning(lcPlayer) << "open: empty file name";
        emit entryFailed(name, QStringLiteral("empty file name"));
        emit finished();
        return;
    }
    if (!m_platform->hasOutput())
        qCWarning(lcPlayer) << "no audio output: the sound server is missing, playing silently";
    resolve(name, Purpose::Open);
}

void MediaPlayer::prepare(const QString &name)
{
    if (name.trimmed().isEmpty())
        return;
    resolve(name, Purpose::Prepare);
}

void MediaPlayer::resolve(const QString &name, Purpose purpose)
{
    const quint64 token = purpose == Purpose::Open ? m_generation : ++m_prepareToken;
    // Each name is resolved on a thread of its own, so that one that hangs
    // in the file system (a share that stopped answering) holds up neither
    // a later call nor the player's end. The current directory is the data
    // folder; a relative name and a drive path count from it as it is now.
    QThread *thread = QThread::create(
        [mailbox = m_mailbox, token, purpose, name, folder = QDir::currentPath()] {
            mailbox->post(token, int(purpose), resolveName(name, folder));
        });
    m_resolvers.removeAll(nullptr);
    m_resolvers << thread;
    thread->setObjectName(QStringLiteral("corvane-names"));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void MediaPlayer::resolved(quint64 token, Purpose purpose, const QString &name, const QStringList &entries,
                           const QString &problem, bool missing)
{
    if (purpose == Purpose::Prepare) {
        // A stream from the network is not held ready: what it sends changes
        // while it waits. Nor is a name that stands for nothing.
        if (token == m_prepareToken && problem.isEmpty() && !isRemoteEntry(entries.first())
            && !isNetworkPath(entries.first()))
            prepareEntry(entries.first());
        return;
    }
    // A later stop or open has replaced this one.
    if (token != m_generation)
        return;
    if (!problem.isEmpty()) {
        qCWarning(lcPlayer) << "cannot play" << name << ':' << problem;
        if (missing)
            emit entryMissing(name);
        else
            emit entryFailed(name, problem);
        emit finished();
        return;
    }
    if (entries.size() > 1 || entries.first() != name)
        qCInfo(lcPlayer) << "playlist" << name << "entries" << entries;
    m_pending = entries;
    playNext();
}

void MediaPlayer::playNext()
{
    if (m_pending.isEmpty()) {
        m_currentEntry.clear();
        retireCurrent();
        emit finished();
        return;
    }
    startEntry(m_pending.takeFirst());
}

void MediaPlayer::playNextLater()
{
    // Go on outside the backend's signal, and only if no stop or open came in
    // the meantime.
    const quint64 generation = ++m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            playNext();
    });
}

void MediaPlayer::startEntry(const QString &entry)
{
    ++m_generation;
    retireCurrent();
    m_currentEntry = entry;
    m_currentSounding = false;
    // The first entry of an open sounds at the open's moment, the entries
    // after it as soon as they can.
    m_currentSoundAt = std::exchange(m_soundAt, {});
    if (standbyServes(entry)) {
        m_current = std::move(m_standby);
        m_standbyExpiry.stop();
        m_standbyEntry.clear();
        m_standbyReady = false;
        m_currentWasPrepared = true;
        // The standby's own connections go with it; the current's are made
        // anew.
        m_current->disconnect(this);
        watchCurrent();
        m_current->start(m_currentSoundAt);
        qCInfo(lcPlayer) << "playing (prepared)" << entry;
    } else {
        if (m_standby && m_standbyEntry == entry)
            dropStandby(m_standbyReady ? "it was prepared for another output" : "it was not ready yet");
        startCold(entry);
    }
    emit entryStarted(entry);
}

void MediaPlayer::startCold(const QString &entry)
{
    m_current = m_platform->createBackend();
    m_currentWasPrepared = false;
    watchCurrent();
    m_current->load(entry, PlaybackBackend::Mode::PlayAtOnce, m_currentSoundAt);
    qCInfo(lcPlayer) << "playing" << entry;
    if (isRemoteEntry(entry)) {
        // A server that never answers would hold up the rest of a playlist:
        // an entry that gives no sound within five seconds is skipped. The
        // stalled backend is only retired, on its own thread.
        QTimer::singleShot(RemoteSoundTimeout, Qt::PreciseTimer, this, [this, generation = m_generation] {
            if (generation != m_generation || m_currentSounding)
                return;
            const QString reason =
                QStringLiteral("no sound within %1 s").arg(RemoteSoundTimeout.count() / 1000);
            qCWarning(lcPlayer) << "cannot play" << m_currentEntry << ':' << reason;
            emit entryFailed(m_currentEntry, reason);
            retireCurrent();
            playNextLater();
        });
    }
}

void MediaPlayer::watchCurrent()
{
    PlaybackBackend *backend = m_current.get();
    connect(backend, &PlaybackBackend::sounding, this, [this] {
        if (m_currentSounding)
            return;
        m_currentSounding = true;
        m_soundingSince = std::chrono::steady_clock::now();
        emit entrySounding(m_currentEntry);
        tellProgress();
        m_progressTimer.start();
    });
    connect(backend, &PlaybackBackend::durationKnown, this, [this](qint64 durationMs) {
        m_currentDuration = std::chrono::milliseconds(std::max<qint64>(0, durationMs));
    });
    connect(backend, &PlaybackBackend::ended, this, [this] {
        qCInfo(lcPlayer) << "ended" << m_currentEntry;
        playNextLater();
    });
    connect(backend, &PlaybackBackend::failed, this, [this](const QString &reason) {
        // A prepared backend that fails before it sounds (its sound server
        // went away, say) is not the entry's failure: play it the ordinary way.
        if (m_currentWasPrepared && !m_currentSounding) {
            playColdAgainLater(reason);
            return;
        }
        qCWarning(lcPlayer) << "cannot play" << m_currentEntry << ':' << reason;
        emit entryFailed(m_currentEntry, reason);
        playNextLater();
    });
    connect(backend, &PlaybackBackend::missing, this, [this] {
        qCWarning(lcPlayer) << "cannot play" << m_currentEntry << ": no such file";
        emit entryMissing(m_currentEntry);
        playNextLater();
    });
    connect(backend, &PlaybackBackend::stale, this, [this] {
        playColdAgainLater(QStringLiteral("the file changed since it was prepared"));
    });
}

void MediaPlayer::playColdAgainLater(const QString &reason)
{
    qCInfo(lcPlayer) << "prepared" << m_currentEntry << "not used:" << reason;
    const quint64 generation = ++m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation)
            return;
        retireCurrent();
        startCold(m_currentEntry);
    });
}

void MediaPlayer::tellProgress()
{
    using namespace std::chrono;
    const auto position = duration_cast<milliseconds>(steady_clock::now() - m_soundingSince);
    reportProgress({m_currentEntry, std::max(position, milliseconds::zero()), m_currentDuration});
}

void MediaPlayer::retireCurrent()
{
    m_currentDuration = {};
    if (m_progressTimer.isActive()) {
        m_progressTimer.stop();
        reportProgress({});
    }
    if (!m_current)
        return;
    PlaybackBackend *backend = m_current.release();
    backend->disconnect(this);
    backend->retire();
    // This may run inside one of the backend's own signals.
    backend->deleteLater();
}

void MediaPlayer::prepareEntry(const QString &entry)
{
    const QByteArray output = m_platform->outputId();
    if (m_standby && m_standbyEntry == entry && m_standbyOutput == output
        && m_standbyOutputsEpoch == m_outputsEpoch) {
        m_standbyExpiry.start();
        return;
    }
    dropStandby("another file is coming");
    m_standby = m_platform->createBackend();
    m_standbyEntry = entry;
    m_standbyOutput = output;
    m_standbyOutputsEpoch = m_outputsEpoch;
    m_standbyReady = false;
    PlaybackBackend *backend = m_standby.get();
    connect(backend, &PlaybackBackend::ready, this, [this] {
        m_standbyReady = true;
        qCInfo(lcPlayer) << "prepared" << m_standbyEntry;
    });
    // A standby that fails, or plays or ends by itself, is of no use.
    connect(backend, &PlaybackBackend::failed, this, [this](const QString &reason) {
        qCInfo(lcPlayer) << "cannot prepare" << m_standbyEntry << ':' << reason;
        dropStandby("it failed");
    });
    connect(backend, &PlaybackBackend::missing, this, [this] { dropStandby("its file is missing"); });
    connect(backend, &PlaybackBackend::ended, this, [this] { dropStandby("it ended"); });
    connect(backend, &PlaybackBackend::stale, this, [this] { dropStandby("its file changed"); });
    m_standby->load(entry, PlaybackBackend::Mode::Paused, {});
    m_standbyExpiry.start();
}

bool MediaPlayer::standbyServes(const QString &entry) const
{
    return m_standby && m_standbyReady && m_standbyEntry == entry
        && m_standbyOutput == m_platform->outputId() && m_standbyOutputsEpoch == m_outputsEpoch;
}

void MediaPlayer::dropStandby(const char *why)
{
    m_standbyExpiry.stop();
    if (!m_standby)
        return;
    qCInfo(lcPlayer) << "standby" << m_standbyEntry << "dropped:" << why;
    PlaybackBackend *backend = m_standby.release();
    backend->disconnect(this);
    backend->retire();
    backend->deleteLater();
    m_standbyEntry.clear();
    m_standbyReady = false;
}

void MediaPlayer::outputsChanged()
{
    ++m_outputsEpoch;
    dropStandby("the audio outputs changed");
}

} // namespace corvane

#include "mediaplayer.moc"
