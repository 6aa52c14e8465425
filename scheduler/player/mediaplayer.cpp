#include "mediaplayer.h"

#include "mediabackend.h"
#include "mediapath.h"
#include "playlist.h"
#include "wavrepair.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>

namespace corvane {

// Off by default: a failed open leaves silence and says nothing unless a
// developer asks, e.g. QT_LOGGING_RULES="corvane.player*=true".
Q_LOGGING_CATEGORY(lcPlayer, "corvane.player", QtCriticalMsg)

namespace {

// A playlist naming playlists is not followed: its entries are files.
bool isPlayableEntry(const QString &entry, QString *reason)
{
    if (isRemoteEntry(entry))
        return true;
    if (isNetworkPath(entry)) {
        *reason = QStringLiteral("a network path: mount the share and link it as a drive folder "
                                 "(corvanectl check says how)");
        return false;
    }
    const QFileInfo info(entry);
    if (!info.exists()) {
        *reason = QStringLiteral("no such file");
        return false;
    }
    if (!info.isFile()) {
        *reason = QStringLiteral("not a file");
        return false;
    }
    if (isPlaylistName(entry)) {
        *reason = QStringLiteral("a playlist inside a playlist is not played");
        return false;
    }
    return true;
}

// How long a URL may stay silent before the entry is given up.
constexpr std::chrono::milliseconds kRemoteSoundTimeout{5000};

QUrl urlOf(const QString &entry)
{
    return isRemoteEntry(entry) ? QUrl(entry) : QUrl::fromLocalFile(entry);
}

} // namespace

MediaPlayer::MediaPlayer(QObject *parent)
    : QObject(parent)
{
    // Before the backend makes its sink: 50 ms of buffer keeps the start of a
    // call within about 70 ms of open, yet rides out a busy moment.
    setAudioSinkBuffer(std::chrono::milliseconds(50), std::chrono::milliseconds(10));
    m_output = new QAudioOutput(this);
    m_output->setVolume(outputVolume());
    m_output->setMuted(false);
    m_wavRepair = new WavRepair(WavRepair::defaultCacheFolder(), this);
    makeBackend();

    auto *devices = new QMediaDevices(this);
    connect(devices, &QMediaDevices::audioOutputsChanged, this, &MediaPlayer::followDefaultOutput);
}

void MediaPlayer::makeBackend()
{
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(m_output);
    m_player->setPlaybackRate(1.0);
    m_player->setLoops(1);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) { onMediaStatusChanged(int(status)); });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &text) { onError(int(error), text); });
    m_inError = false;
}

void MediaPlayer::replaceBackend()
{
    QMediaPlayer *old = m_player;
    disconnect(old, nullptr, this, nullptr);
    old->setAudioOutput(nullptr);
    old->deleteLater();
    makeBackend();
}

MediaPlayer::~MediaPlayer()
{
    ++m_generation;
    m_pending.clear();
    haltBackend();
}

float MediaPlayer::outputVolume()
{
    return QAudio::convertVolume(-6.0f, QAudio::DecibelVolumeScale, QAudio::LinearVolumeScale);
}

void MediaPlayer::stop()
{
    ++m_generation;
    m_pending.clear();
    if (!m_current.isEmpty())
        qCInfo(lcPlayer) << "stop" << m_current;
    m_current.clear();
    haltBackend();
}

void MediaPlayer::open(const QString &name)
{
    ++m_generation;
    m_pending.clear();
    m_current.clear();

    // The current directory is the data folder: a bare name, a relative path
    // with backslashes and a drive path "D:\..." are found there, ignoring
    // letter case, as corvanectl check finds them; a URL stays a URL.
    const QString path = resolveMediaPath(name, QDir::currentPath()).location;
    if (path.isEmpty()) {
        haltBackend();
        qCWarning(lcPlayer) << "open: empty file name";
        emit entryFailed(name, QStringLiteral("empty file name"));
        emit finished();
        return;
    }
    if (QMediaDevices::audioOutputs().isEmpty())
        qCWarning(lcPlayer) << "no audio output: the sound server is missing, playing silently";

    if (isPlaylistName(path) && QFileInfo(path).isFile()) {
        bool ok = false;
        m_pending = readPlaylist(path, &ok);
        qCInfo(lcPlayer) << "playlist" << path << "entries" << m_pending;
        if (!ok || m_pending.isEmpty()) {
            haltBackend();
            qCWarning(lcPlayer) << "playlist" << path << (ok ? "has no entries" : "cannot be read");
            emit entryFailed(path, ok ? QStringLiteral("empty playlist") : QStringLiteral("unreadable playlist"));
            emit finished();
            return;
        }
    } else {
        m_pending = {path};
    }
    playNext();
}

void MediaPlayer::playNext()
{
    while (!m_pending.isEmpty()) {
        const QString entry = m_pending.takeFirst();
        QString reason;
        if (isPlayableEntry(entry, &reason)) {
            startEntry(entry);
            return;
        }
        qCWarning(lcPlayer) << "skipped" << entry << ':' << reason;
        emit entryFailed(entry, reason);
    }
    m_current.clear();
    haltBackend();
    emit finished();
}

void MediaPlayer::startEntry(const QString &entry)
{
    ++m_generation;
    m_current = entry;
    m_failed = false;
    if (m_output->device().isNull())
        followDefaultOutput();
    // Every entry gets a fresh backend object. A reused one can stay silent
    // while it reports Playing (a replay after the end, a new file after a
    // stop on a busy machine), keeps failing after an error ("Internal data
    // stream error") and can block a second in stop() then. The old one
    // cannot send anything stale either: it is disconnected at once.
    haltBackend();
    replaceBackend();
    // A WAV file that GStreamer would cut short or play silent plays from a
    // decoded copy, made off this thread the first time.
    const auto play = [this, generation = m_generation](const QString &file) {
        if (generation != m_generation)
            return;
        m_player->setSource(urlOf(file));
        m_player->play();
    };
    if (isRemoteEntry(entry)) {
        play(entry);
        // A server that never answers would hold up the rest of a playlist:
        // an entry that gives no sound within five seconds is skipped. The
        // stalled backend is not touched again, only replaced.
        QTimer::singleShot(kRemoteSoundTimeout, Qt::PreciseTimer, this, [this, generation = m_generation] {
            if (generation != m_generation || m_player->position() > 0)
                return;
            m_inError = true;
            fail(QStringLiteral("no sound within %1 s").arg(kRemoteSoundTimeout.count() / 1000));
        });
    } else {
        m_wavRepair->whenPlayable(entry, play);
    }
    qCInfo(lcPlayer) << "playing" << entry;
    emit entryStarted(entry);
}

void MediaPlayer::haltBackend()
{
    // A backend that failed is not touched again; the next start replaces it.
    if (m_inError)
        return;
    if (m_player->playbackState() != QMediaPlayer::StoppedState)
        m_player->stop();
    if (!m_player->source().isEmpty())
        m_player->setSource(QUrl());
}

void MediaPlayer::followDefaultOutput()
{
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    if (!m_output->device().isNull() && outputs.contains(m_output->device()))
        return;
    const QAudioDevice preferred = QMediaDevices::defaultAudioOutput();
    if (preferred != m_output->device()) {
        qCInfo(lcPlayer) << "audio output" << preferred.description();
        m_output->setDevice(preferred);
    }
}

void MediaPlayer::fail(const QString &reason)
{
    // The backend reports one failure as an error and as invalid media.
    if (m_failed)
        return;
    m_failed = true;
    const QString entry = m_current;
    qCWarning(lcPlayer) << "cannot play" << entry << ':' << reason;
    emit entryFailed(entry, reason);
    playNextLater();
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

void MediaPlayer::onMediaStatusChanged(int status)
{
    qCDebug(lcPlayer) << "status" << QMediaPlayer::MediaStatus(status) << m_current;
    if (m_current.isEmpty())
        return;
    switch (QMediaPlayer::MediaStatus(status)) {
    case QMediaPlayer::EndOfMedia:
        qCInfo(lcPlayer) << "ended" << m_current;
        playNextLater();
        break;
    case QMediaPlayer::InvalidMedia:
        m_inError = true;
        fail(QStringLiteral("invalid media"));
        break;
    default:
        break;
    }
}

void MediaPlayer::onError(int error, const QString &text)
{
    qCDebug(lcPlayer) << "error" << QMediaPlayer::Error(error) << text << m_current;
    if (m_current.isEmpty() || error == QMediaPlayer::NoError)
        return;
    m_inError = true;
    fail(text.isEmpty() ? QStringLiteral("error %1").arg(error) : text);
}

} // namespace corvane
