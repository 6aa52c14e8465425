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
    connect(m_platform.get(), &PlaybackPlatform::outputsChanged, &m_standby, &Standby::outputsChanged);

    // While an entry sounds, how far it has got is told once a second.
    m_progressTimer.setInterval(ProgressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, &MediaPlayer::tellProgress);
}

MediaPlayer::~MediaPlayer()
{
    m_standby.drop("the player closes");
    endWhatPlays();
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
    return m_standby.isReady() ? m_standby.entry() : QString();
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
    return m_standby.lifetime();
}

void MediaPlayer::setStandbyLifetime(std::chrono::milliseconds lifetime)
{
    m_standby.setLifetime(lifetime);
}

// The one place the generation moves on: every deferred step, playlist
// read and timeout made for an earlier one does nothing from now on.
quint64 MediaPlayer::supersede()
{
    return ++m_generation;
}

// Runs `step` outside the signal being handled, unless a stop, an open, an
// entry or another deferred step has come first.
void MediaPlayer::later(const std::function<void()> &step)
{
    const quint64 generation = supersede();
    QTimer::singleShot(0, this, [this, generation, step] {
        if (generation == m_generation)
            step();
    });
}

// Ends what plays and what was still to come of the last open.
void MediaPlayer::endWhatPlays()
{
    supersede();
    m_pending.clear();
    m_currentEntry.clear();
    retireCurrent();
}

void MediaPlayer::stop()
{
    m_soundAt = {};
    if (!m_currentEntry.isEmpty())
        qCInfo(lcPlayer) << "stop" << m_currentEntry;
    // A standby stays: it is for a call still to come.
    endWhatPlays();
}

void MediaPlayer::openAt(const QString &name, TimePoint soundAt)
{
    // Read first: without a moment of the caller's, it counts from the call.
    m_soundAt = soundAt != TimePoint() ? soundAt + MomentMargin : std::chrono::steady_clock::now() + m_startDelay;
    endWhatPlays();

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
    later([this] { playNext(); });
}

void MediaPlayer::startEntry(const QString &entry)
{
    supersede();
    retireCurrent();
    m_currentEntry = entry;
    m_currentSounding = false;
    // The first entry of an open sounds at the open's moment, the entries
    // after it as soon as they can.
    m_currentSoundAt = std::exchange(m_soundAt, {});
    if (m_standby.serves(entry, m_platform->outputId())) {
        // The standby's own connections stay behind; the current's are made
        // anew.
        m_current = m_standby.take();
        m_currentWasPrepared = true;
        watchCurrent();
        m_current->start(m_currentSoundAt);
        qCInfo(lcPlayer) << "playing (prepared)" << entry;
    } else {
        if (!m_standby.isEmpty() && m_standby.entry() == entry)
            m_standby.drop(m_standby.isReady() ? "it was prepared for another output" : "it was not ready yet");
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
    later([this] {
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
    if (m_standby.holds(entry, output)) {
        m_standby.keep();
        return;
    }
    m_standby.drop("another file is coming");
    m_standby.load(m_platform->createBackend(), entry, output);
}

} // namespace corvane

#include "mediaplayer.moc"
