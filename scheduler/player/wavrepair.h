#pragma once

#include "wavheader.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace corvane {

// Reads the header of the RIFF WAVE file at `path` (readWavHeader in
// common: a few small reads, from chunk header to chunk header, up to the
// data chunk). nullopt for anything that is not a RIFF WAVE file with a
// format and a data chunk, RF64 included (other files are not this code's
// business: they play as they are).
std::optional<WavHeader> readWavHeader(const QString &path);

// True when GStreamer 1.22 would not play such a file whole, so the player
// hands it a decoded copy:
// - a data chunk of odd size: wavparse plays silence (8-bit mono
//   recordings, 24-bit mono with an odd sample count, u-law of odd length);
// - IMA and MS ADPCM: playback stops at about half the length;
// - mono WAVE_FORMAT_EXTENSIBLE (24-bit mono from sox, for one): its channel
//   counts as front centre, which is spread over two speakers 6 dB down;
// - any other coding but PCM, IEEE float, A-law, u-law and MPEG, which
//   GStreamer has no decoder for in a WAV file and libsndfile reads (GSM
//   6.10, G.721, ...).
bool wavNeedsDecoding(const WavHeader &header);

// Decodes the sound file `source` with libsndfile into a 16-bit PCM WAV at
// `target` (same rate and channels, samples clipped, not wrapped). Stops
// early, returning false, once *cancel becomes true. The target is written
// under a temporary name in its folder, synced, and renamed into place, so
// a half-written file never stands under its name.
bool decodeToPcm16Wav(const QString &source, const QString &target, QString *error = nullptr,
                      const std::atomic<bool> *cancel = nullptr);

// Hands the player a file GStreamer plays whole. A WAV file that needs it
// (wavNeedsDecoding) is decoded once, on a worker thread, into a cache of
// 16-bit PCM copies keyed by the file's path, size and time of change; a
// later play of the same unchanged file finds its copy at once. The cache
// keeps the most recently played copies up to a size limit.
//
// Deciding reads only the file's header, and a cache hit is a few file
// system calls, so the caller's thread (the clock's) never waits for a
// decode.
class WavRepair : public QObject
{
    Q_OBJECT
public:
    explicit WavRepair(const QString &cacheFolder = defaultCacheFolder(), QObject *parent = nullptr);
    // Cancels a decode under way and waits for it to stop.
    ~WavRepair() override;

    // "corvane/wav" in the user's cache folder ($XDG_CACHE_HOME, ~/.cache).
    static QString defaultCacheFolder();

    QString cacheFolder() const { return m_cacheFolder; }
    void setCacheLimit(qint64 bytes) { m_cacheLimit = bytes; }

    // Calls `ready` with the file to hand GStreamer for the local file
    // `path`: at once with `path` itself when it plays whole as it is (or is
    // no WAV, or is missing), at once with the cached copy when there is
    // one; otherwise from this object's event loop once the copy is made, or
    // with `path` when it cannot be decoded. Never called after this object
    // is destroyed.
    void whenPlayable(const QString &path, std::function<void(const QString &file)> ready);

    // Where the copy of `path`, as the file is now, is kept; empty when the
    // file is missing.
    QString cachedCopyPath(const QString &path) const;

    // Copies made so far by this object.
    int decodesDone() const { return m_decodesDone; }

signals:
    // A copy was made (or could not be: `copy` is then empty).
    void decoded(const QString &path, const QString &copy, const QString &error);

private:
    void finishDecode(const QString &path, const QString &copy, bool ok, const QString &error);

    QString m_cacheFolder;
    qint64 m_cacheLimit = qint64(1) << 30;
    std::unique_ptr<QThreadPool> m_pool;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    // Copies being made, with everyone waiting for each.
    QHash<QString, QList<std::function<void(const QString &)>>> m_waiting;
    int m_decodesDone = 0;
};

// Removes the least recently used copies (by time of change, which a cache
// hit renews) from `folder` until the copies take at most `limit` bytes, and
// temporary files that a crash left behind. Keeps `keep`.
void pruneWavCache(const QString &folder, qint64 limit, const QString &keep = {});

} // namespace corvane
