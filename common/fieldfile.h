#pragma once

#include "filewriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <optional>

namespace corvane {

// One text field stored as a small RTF document, the form the schedule
// fields, the password file and path.dat share on disk. Text bytes are in
// code page 936 (GBK).
class FieldFile
{
public:
    // A larger file is not a field file: its load fails.
    static constexpr qint64 MaxSize = 1024 * 1024;

    // The four-line document for `text`, byte for byte, CR LF endings. A
    // character GBK cannot hold is written as \uN? so it reads back as it was.
    static QByteArray toRtf(const QString &text);

    // True when the bytes start like an RTF document ("{\rtf").
    static bool isRtf(QByteArrayView bytes);

    // The plain text of a document: RTF when it starts with "{\rtf", also
    // behind a UTF-8 or UTF-16 byte order mark (an editor's "save as
    // Unicode"), else plain text (UTF-8 when it has a BOM or is valid UTF-8,
    // UTF-16 with a BOM, else GBK; one trailing line end removed). nullopt when it cannot
    // be read: an RTF document cut short (it ends before its closing brace),
    // a bad \' escape, an overlong control word, or more than MaxSize bytes.
    // Needs no application object.
    static std::optional<QString> parse(const QByteArray &bytes);

    static std::optional<QString> read(QIODevice &device);
    // The text of the file, or nullopt when it is missing or cannot be read
    // (see examine()).
    static std::optional<QString> load(const QString &path);

    // A load that says what went wrong.
    struct LoadResult
    {
        enum Status {
            Loaded,
            Missing,
            Unreadable,
        };
        Status status = Missing;
        QString text;   // Loaded
        QString reason; // Unreadable: why, in plain words
    };
    // Loads without ever blocking: only a regular file (or a link to one)
    // is read; a FIFO, a device or a folder in its place is Unreadable.
    static LoadResult examine(const QString &path);

    // Writes the document for `text` through FileWriter: the old file stays
    // byte for byte as it was unless the new one is complete on disk. A
    // text whose document would be larger than MaxSize is not written.
    // `mode` as for FileWriter::add.
    static WriteResult save(const QString &path, const QString &text,
                            std::optional<mode_t> mode = std::nullopt);
    // Adds the document for `text` to a write of several files. Fails,
    // adding nothing, when the document would be larger than MaxSize.
    static WriteResult stage(FileWriter &writer, const QString &path, const QString &text,
                             std::optional<mode_t> mode = std::nullopt);
};

} // namespace corvane
