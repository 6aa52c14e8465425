#pragma once

#include "takename.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <memory>

namespace corvane {

// The outcome of one disk operation: 0 or the errno that made it fail.
struct DiskResult
{
    int error = 0;

    bool ok() const { return error == 0; }
    // No space left (or over quota): what was written so far is kept.
    bool diskFull() const;
    // The folder is missing, is not a folder, or may not be written in.
    bool folderMissing() const;
    bool folderNotWritable() const;
    QString text() const;
};

// One take: a wave file that grows on disk as it records, in a hidden file
// beside the wave file it is for (TakeName). The header's sizes follow the
// samples every second and the file is synced every few seconds, so at any
// moment, also after a crash or a power cut, the file is a playable wave
// file of what was recorded up to a few seconds before. The file is locked
// (flock) while open, so recovery never touches a take that is still being
// written, in this process or another.
//
// create() runs on the caller's thread (it is quick and its failure is
// shown at once); every other call belongs on the disk thread.
class TakeFile
{
public:
    static constexpr qint64 HeaderRefreshBytes = 1 * 44100 * 4; // every second
    static constexpr qint64 SyncBytes = 5 * 44100 * 4;          // every five seconds

    // Starts an empty take for `target` (a wave file's full path), stamped
    // `stamp`. Fails for a target in the file system's root folder, which a
    // recording never goes to.
    static std::shared_ptr<TakeFile> create(const QString &target, const QDateTime &stamp, DiskResult *result);
    ~TakeFile();
    TakeFile(const TakeFile &) = delete;
    TakeFile &operator=(const TakeFile &) = delete;

    // The file's path: the hidden take, or the wave file once saved.
    QString path() const { return m_path; }
    QString target() const { return m_target; }
    qint64 dataBytes() const { return m_dataBytes; }
    bool isSaved() const { return m_saved; }
    bool lastSaveFailed() const { return m_lastSaveFailed; }

    struct AppendResult
    {
        DiskResult result;
        // Writing just began to fail, or works again after failing.
        bool changed = false;
    };
    // Appends samples (whole frames). What does not fit is dropped, whole
    // frames of it, and the file stays a valid wave file of what it holds.
    AppendResult append(QByteArrayView pcm);

    // Brings the header's sizes up to date with the samples written.
    DiskResult refreshHeader();
    DiskResult sync();
    // Renames the take to carry a new start time; only while it holds no
    // samples and is not saved. A failure keeps the old name.
    void restamp(const QDateTime &stamp);
    // Completes the header, syncs, and renames the take to its target,
    // replacing a file of that name; syncs the folder. From then on the
    // take is the wave file itself: samples appended later go into it, and a
    // later save brings its header up to date again. On failure the take
    // keeps its name and everything it holds.
    DiskResult save();
    // Ends the take: samples not saved are dropped (a take never saved is
    // removed; a saved one is cut back to what was saved), unless the last
    // save failed, in which case everything is kept for recovery.
    void close();

private:
    TakeFile(int fd, const QString &path, const QString &target, TakeName name);
    DiskResult writeHeader(qint64 dataBytes);

    int m_fd = -1;
    QString m_path;
    QString m_target;
    TakeName m_name;
    qint64 m_dataBytes = 0;
    qint64 m_savedBytes = 0;
    qint64 m_refreshedAt = 0;
    qint64 m_syncedAt = 0;
    bool m_failing = false;
    bool m_saved = false;
    bool m_lastSaveFailed = false;
};

// Syncs the folder `dir`, so a rename in it is on disk.
void syncFolder(const QString &dir);
// Renames `from` to `to` unless `to` exists; false (errno EEXIST) if it does.
bool renameNoReplace(const QString &from, const QString &to);

} // namespace corvane
