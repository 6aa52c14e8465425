#pragma once

#include "posixfile.h"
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

    // A file of the target's name that was modified less than this long
    // before a save is another recording of the same day and is kept; an
    // older one (last week's) is replaced.
    static constexpr qint64 SameDaySeconds = 24 * 3600;

    // After a save that found the target holding a recording made within
    // the day: that target, which was kept (the take went to a numbered
    // name, see numberedFileName); empty otherwise.
    QString keptBeside() const { return m_keptBeside; }

    struct AppendResult
    {
        DiskResult result;
        // Writing just began to fail, or works again after failing.
        bool changed = false;
        // The saved file was replaced or removed on disk by something else;
        // the recording went on, whole, under path(). The name replaced.
        QString replaced;
    };
    // Appends samples (whole frames). What does not fit is dropped, whole
    // frames of it, and the file stays a valid wave file of what it holds.
    // Once saved, the file is checked every second (with the header) to
    // still be the one on disk under its name (see save()).
    AppendResult append(QByteArrayView pcm);

    // Brings the header's sizes up to date with the samples written.
    DiskResult refreshHeader();
    DiskResult sync();
    // Renames the take to carry a new start time; only while it holds no
    // samples and is not saved. A failure keeps the old name.
    void restamp(const QDateTime &stamp);
    // Completes the header, syncs, and renames the take to its target;
    // syncs the folder. A file of the target's name is replaced in that one
    // rename only when it is older than SameDaySeconds (last week's
    // recording); a recent one, such as another recorder's take of the same
    // programme, is kept and the take gets the first free numbered name
    // (keptBeside()). From then on the take is the wave file itself:
    // samples appended later go into it, and a later save brings its header
    // up to date again. When the saved file is no longer the one on disk
    // under its name (replaced or removed meanwhile), what the take holds is
    // copied to the next free numbered name and goes on there (takeReplaced()
    // names the lost one), so nothing is written into a file that no
    // longer exists. On failure the take keeps its name and everything it
    // holds.
    DiskResult save();
    // The saved file's name that the last save (or close) found replaced or
    // removed on disk (see save()); empty when none. Cleared by reading it.
    QString takeReplaced();
    // Ends the take: samples not saved are dropped (a take never saved is
    // removed; a saved one is cut back to what was saved), unless the last
    // save failed, in which case everything is kept for recovery.
    // A saved file found replaced or removed on disk is first copied to a
    // name of its own, as at a save (takeReplaced()).
    void close();

private:
    TakeFile(FileDescriptor fd, const QString &path, const QString &target, TakeName name);
    DiskResult writeHeader(qint64 dataBytes);
    // Renames the file to `name`, or the next free serial; 0 or the errno.
    int giveTakeName(TakeName name);
    DiskResult placeAtTarget();
    DiskResult keepOnDisk(QString *replaced);

    FileDescriptor m_fd;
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
    QString m_keptBeside;
    QString m_replaced;
};

// Renames `from` to `to` unless `to` exists; false (errno EEXIST) if it does.
bool renameNoReplace(const QString &from, const QString &to);

} // namespace corvane
