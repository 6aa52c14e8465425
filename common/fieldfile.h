#pragma once

#include <QByteArray>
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

    // The four-line document for `text`, byte for byte, CR LF endings.
    static QByteArray toRtf(const QString &text);

    // The plain text of a document: RTF when it starts with "{\rtf", else
    // plain text (UTF-8 when it has a BOM or is valid UTF-8, else GBK, one
    // trailing line end removed). nullopt when it cannot be read.
    static std::optional<QString> parse(const QByteArray &bytes);

    static std::optional<QString> read(QIODevice &device);
    static std::optional<QString> load(const QString &path);

    // Writes atomically: the old file stays whole until the new one is.
    static bool save(const QString &path, const QString &text);
};

} // namespace corvane
