#pragma once

#include "player.h"
#include "standby.h"

#include <QLoggingCategory>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace corvane {

class PlaybackBackend;
class PlaybackPlatform;
class ResolutionMailbox;

// Failures and what plays; off unless enabled, e.g. with
// QT_LOGGING_RULES="corvane.player*=true".
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)

// The player the programs use: Qt Multimedia (GStreamer backend) into the
// default audio output, 6 dB below full volume, never muted, normal rate.
//
// openAt() stops whatever was loaded at once and plays the file, its first
// sample at the moment given, or StartDelay after the call when none is
// (open()). The current directory is the data
// folder: a bare name is taken from there, and so is a drive path
// ("D:\a.mp3" from its folder "D"), letter case ignored where the exact
// name is missing (resolveMediaPath); a URL plays as a URL. MP3, WAV
// and MIDI play through the backend, a WAV file GStreamer would cut short or
// play silent from a decoded copy (WavRepair); an M3U playlist is read here
// and its entries play one after another, a missing or unplayable entry
// being skipped, and so is a URL that gives no sound within five seconds.
// stop() ends the whole playlist.
//
// Every entry is played by a fresh backend object with an output of its
// own, on a thread of its own (see QtPlaybackBackend); the calls here only
// hand work on and return at once, and results come back as signals. No
// call touches a file or the media framework on the caller's thread: each
// name is resolved (and its playlist read) on a thread of its own, and each
// entry's file is looked at (and repaired) on the entry's own thread. A
// thread that hangs in the file system holds up neither a later call nor
// the player's end: the destructor waits for such threads a bounded time
// and leaves them behind. Playlists are read as field files are: a FIFO, a
// device or a socket named as a playlist or a media file, or a playlist of
// more than 1 MiB, fails at once with its reason ("not a regular file but
// a FIFO (named pipe)").
//
// prepare() loads the named file paused into one standby backend, so that an
// open of the same file only has to start it. The standby is used only when
// it is ready, names the same file, still plays into the current default
// output, and the file has not changed since it was loaded (checked at the
// start); anything else plays the file the ordinary way, so a prepared
// standby can make an open faster but never changes what it plays. A
// playlist prepares its first entry. A standby not opened within
// standbyLifetime() of the last hint naming it is dropped.
//
// Nothing here shows a message or throws: a missing or unplayable file, the
// placeholder "未设定" or a missing sound server leave silence, and the next
// open works. Failures are logged to the category "corvane.player", which is
// off unless enabled, e.g. with QT_LOGGING_RULES="corvane.player*=true".
class MediaPlayer final : public QObject, public Player
{
    Q_OBJECT
public:
    // On Qt Multimedia (QtPlaybackPlatform).
    explicit MediaPlayer(QObject *parent = nullptr);
    // On the given platform; tests hand in fakes.
    explicit MediaPlayer(std::unique_ptr<PlaybackPlatform> platform, QObject *parent = nullptr);
    ~MediaPlayer() override;

    void stop() override;
    void openAt(const QString &name, TimePoint soundAt) override;
    void prepare(const QString &name) override;

    // How long after open() is called its first sample sounds, unless the
    // work of starting takes longer. Starting a prepared entry takes 1 to
    // 5 ms of work on a good moment and 10 to 30 on a bad one (an idle
    // machine waking up), a cold one 20 to 45; the entry's sink plays
    // silence ahead of the first sample for the rest of the delay
    // (SinkStartRegistration, with its 30 ms lead-in), so a call
    // sounds the same time after its open whatever the moment. The duty
    // engine sends a call's commands this long before its second and names
    // the second as the moment.
    static constexpr std::chrono::milliseconds StartDelay{80};

    // A moment given to openAt is aimed this much later: the sink starts a
    // stream within about a millisecond of its moment, either side, and a
    // scheduled call must never sound before its second.
    static constexpr std::chrono::milliseconds MomentMargin{1};

    // While an entry sounds, its progress is reported this often
    // (Player::setProgressListener), and once with no entry when it ends.
    static constexpr std::chrono::milliseconds ProgressInterval{1000};

    // Between none and a second; the sink takes a moment further out for a
    // mistake and plays as soon as it can.
    std::chrono::milliseconds startDelay() const override;
    void setStartDelay(std::chrono::milliseconds delay);

    // The linear volume of the output: -6 dB, that is 0.501.
    static float outputVolume();

    // What plays now (absolute path or URL); empty when nothing does.
    QString currentEntry() const { return m_currentEntry; }
    // Playlist entries still to come after the current one.
    QStringList pendingEntries() const { return m_pending; }
    // The entry a standby holds ready to start; empty while none is ready.
    QString preparedEntry() const;

    std::chrono::milliseconds standbyLifetime() const;
    void setStandbyLifetime(std::chrono::milliseconds lifetime);

signals:
    // Each entry started ends in at most one of entrySounding, entryMissing
    // and entryFailed (none when a stop or open replaces it first), and a
    // name that never became an entry (an empty name, a playlist that is
    // missing, unreadable or empty) in entryMissing or entryFailed. Entries
    // are resolved: absolute paths, URLs as written.

    // An entry has been handed to a backend and asked to play.
    void entryStarted(const QString &entry);
    // The first samples of the entry have reached the audio output. Comes at
    // most once per entry started, never for one that failed first.
    void entrySounding(const QString &entry);
    // The file is not there, after path resolution: nothing was played.
    void entryMissing(const QString &entry);
    // The entry is there but could not be played, or a failure stopped it:
    // not a file, no decodable sound, a network path, a URL without sound
    // within five seconds, the media backend failing.
    void entryFailed(const QString &entry, const QString &reason);
    // The last entry of an open has ended, failed or is missing; not
    // emitted by stop().
    void finished();

private:
    friend class ResolutionMailbox;

    enum class Purpose {
        Open,
        Prepare,
    };

    quint64 supersede();
    void later(const std::function<void()> &step);
    void endWhatPlays();
    void resolve(const QString &name, Purpose purpose);
    void resolved(quint64 token, Purpose purpose, const QString &name, const QStringList &entries,
                  const QString &problem, bool missing);
    void playNext();
    void playNextLater();
    void startEntry(const QString &entry);
    void startCold(const QString &entry);
    void playColdAgainLater(const QString &reason);
    void watchCurrent();
    void retireCurrent();
    void tellProgress();
    void prepareEntry(const QString &entry);

    std::unique_ptr<PlaybackPlatform> m_platform;

    // What plays now.
    std::unique_ptr<PlaybackBackend> m_current;
    QString m_currentEntry;
    bool m_currentWasPrepared = false;
    // When the current entry's first sample is to sound.
    std::chrono::steady_clock::time_point m_currentSoundAt;
    // When the first entry of the last open is to sound, until it starts.
    std::chrono::steady_clock::time_point m_soundAt;
    std::chrono::milliseconds m_startDelay = StartDelay;
    bool m_currentSounding = false;
    // Since when the current entry sounds, and its length once known (zero
    // before): its progress, told while it sounds.
    std::chrono::steady_clock::time_point m_soundingSince;
    std::chrono::milliseconds m_currentDuration{0};
    QTimer m_progressTimer;
    QStringList m_pending;
    // Counts every stop, open, entry and deferred step, so a deferred step
    // or a playlist read for one that was replaced in the meantime does
    // nothing. Only supersede() counts it on.
    quint64 m_generation = 0;

    Standby m_standby;
    quint64 m_prepareToken = 0;

    // Names are resolved and playlists read on threads of their own, one a
    // name: a file on a slow disk or a share must hold up neither the caller
    // nor a later call. The threads hand their results in here.
    std::shared_ptr<ResolutionMailbox> m_mailbox;
    QList<QPointer<QThread>> m_resolvers;
};

} // namespace corvane
