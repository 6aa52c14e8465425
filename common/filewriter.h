#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>
#include <sys/types.h>

namespace corvane {

// The outcome of a write. A failure names the file that could not be
// written (as the caller named it) and why, in plain words: "no space left
// on device", "permission denied", "not a regular file but a folder".
class WriteResult
{
public:
    WriteResult() = default; // success

    // `error` is the errno behind the failure, 0 when the writer refused
    // on its own (a target that is not a regular file, a text too long).
    static WriteResult failure(const QString &path, const QString &reason, int error = 0);

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }

    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }
    int error() const { return m_error; }
    // False only in the rare case where files already replaced could not
    // be put back after a later one failed; the reason then says so.
    bool nothingChanged() const { return m_nothingChanged; }

    // "PATH: REASON"; empty on success.
    QString message() const;

private:
    friend class FileWriter;
    bool m_ok = true;
    bool m_nothingChanged = true;
    int m_error = 0;
    QString m_path;
    QString m_reason;
};

// The one way this system writes a file. It writes one file or several as
// a whole, so that every target either gets its new content in full or
// stays byte for byte as it was:
//
//  1. each content goes into a new temporary file beside its target (same
//     folder, so the last step is a rename), written unbuffered with every
//     write checked, then synced to the disk and closed, checked too;
//  2. only when every file is written are they renamed over their targets,
//     and the folders synced; should a rename fail, those before it are
//     put back (the old file is kept under the temporary name until the
//     end, by an atomic exchange; a file system that cannot exchange, such
//     as FAT, gets a plain rename, which cannot be undone);
//  3. on any failure every temporary file is removed and the result names
//     the first file that failed and why.
//
// Temporary files are hidden, beside their target: ".NAME.tmp-XXXXXXXX".
// commit() waits for the disk: a 45-file save takes some tens of
// milliseconds (bench_save). The new file is a new inode, so other hard
// links to the old one keep the old content.
//
// A target that exists keeps its permissions (and, written by root, its
// owner); a new file gets `mode`, or 0666 less the umask. An explicit
// `mode` applies to an existing target too (the password file is always
// 0600). A symbolic link to a regular file is written through: the link
// stays and the file it points to gets the new content. A target that is
// not a regular file (a folder, a FIFO, a device, a link to one) is refused
// and left alone, as is a link to nothing.
//
//     FileWriter writer;
//     writer.add(fieldPath, document);
//     writer.add(otherPath, otherDocument);
//     if (const WriteResult result = writer.commit(); !result)
//         report(result.message()); // nothing on disk has changed
//
// Appending to a log is not this writer's job: it replaces whole files.
class FileWriter
{
public:
    FileWriter() = default;
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // Stages `bytes` for `path`. A second add() for the same path replaces
    // the first. Nothing touches the disk before commit().
    void add(const QString &path, const QByteArray &bytes, std::optional<mode_t> mode = std::nullopt);
    qsizetype size() const { return qsizetype(m_files.size()); }

    // Writes every staged file, or none; see above. The writer is empty
    // afterwards, whatever the outcome.
    [[nodiscard]] WriteResult commit();

private:
    struct Staged
    {
        enum class Placed {
            No,
            Exchanged,      // the temporary name now holds the old file
            Created,        // there was no file before
            ReplacedForGood // renamed over the old file, which is gone
        };

        QString path;
        QByteArray bytes;
        std::optional<mode_t> mode;

        QByteArray target; // the file that gets the bytes: `path`, or where its link points
        QByteArray temp;   // the temporary file beside the target, while it exists
        bool existed = false;
        Placed placed = Placed::No;
    };

    WriteResult prepare(Staged &file);
    WriteResult replaceAll();
    void discard();

    std::vector<Staged> m_files;
};

// One file through FileWriter.
WriteResult writeFile(const QString &path, const QByteArray &bytes,
                      std::optional<mode_t> mode = std::nullopt);

} // namespace corvane
