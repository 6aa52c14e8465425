#pragma once

#include "player.h"

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>
#include <QUrl>

class QAudioOutput;
class QMediaPlayer;

namespace corvane {

class WavRepair;

// Failures and what plays; off unless enabled, e.g. with
// QT_LOGGING_RULES="corvane.player*=true".
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)

// The player the programs use: Qt Multimedia (GStreamer backend) into the
// default audio output, 6 dB below full volume, never muted, normal rate.
//
// open() plays a file at once, replacing whatever was loaded. The current
// directory is the data folder: a bare name is taken from there, and so is a
// drive path ("D:\a.mp3" from its folder "D"), letter case ignored where the
// exact name is missing (resolveMediaPath); a URL plays as a URL. MP3, WAV
// and MIDI play through the backend; an M3U playlist is read here and its
// entries play one after another, a missing or unplayable entry being
// skipped, and so is a URL that gives no sound within five seconds. stop()
// ends the whole playlist.
//
// Nothing here blocks the caller for long, shows a message or throws: a
// missing or unplayable file, the placeholder "未设定" or a missing sound
// server leave silence, and the next open works. Failures are logged to the
// category "corvane.player", which is off unless enabled, e.g. with
// QT_LOGGING_RULES="corvane.player*=true".
class MediaPlayer final : public QObject, public Player
{
    Q_OBJECT
public:
    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

    void stop() override;
    void open(const QString &name) override;

    // The linear volume of the output: -6 dB, that is 0.501.
    static float outputVolume();

    // What plays now (absolute path or URL); empty when nothing does.
    QString currentEntry() const { return m_current; }
    // Playlist entries still to come after the current one.
    QStringList pendingEntries() const { return m_pending; }

    // The backend objects, for checks of their settings.
    const QMediaPlayer *backend() const { return m_player; }
    const QAudioOutput *output() const { return m_output; }

signals:
    // An entry has been handed to the backend and asked to play.
    void entryStarted(const QString &entry);
    // An entry was skipped or stopped by a failure.
    void entryFailed(const QString &entry, const QString &reason);
    // The last entry of an open has ended or failed; not emitted by stop().
    void finished();

private:
    void playNext();
    void playNextLater();
    void startEntry(const QString &entry);
    void fail(const QString &reason);
    void haltBackend();
    void makeBackend();
    void replaceBackend();
    void followDefaultOutput();
    void onMediaStatusChanged(int status);
    void onError(int error, const QString &text);

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    WavRepair *m_wavRepair = nullptr;
    QString m_current;
    QStringList m_pending;
    // Counts every start and stop, so a deferred step of an entry that was
    // replaced in the meantime does nothing.
    quint64 m_generation = 0;
    // The backend reported an error; it is replaced, never reused.
    bool m_inError = false;
    // The current entry's failure has been reported and its successor queued.
    bool m_failed = false;
};

} // namespace corvane
