#pragma once

#include <QChar>
#include <QString>

namespace corvane {

// What the text of a path field or of a playlist entry names, found the way
// the old Windows program found it, on this file system:
// - a relative path counts from a base folder (the data folder for a field,
//   the playlist's own folder for an entry); backslashes separate folders;
// - a drive path "X:\a\b" (any letter case of the drive) is looked for as
//   "X/a/b" below the data folder, the drive letter in upper case as a folder
//   name: a unit copies its old D: drive's folders into "D/" there, or makes
//   "D" a link to where they are;
// - when the exact name is missing, each component is matched ignoring
//   letter case, as Windows did ("march.MID" finds "march.mid");
// - a network path "\\server\share\..." is recognised but never opened;
// - a URL ("http://...", any scheme of two letters or more) is handed on as
//   written; a "file:" URL becomes its local path.
//
// The player and `corvanectl check` both go through this, so they never
// disagree about which file a text names.
struct MediaLocation
{
    enum class Kind
    {
        LocalFile,
        Url,
        NetworkPath,
    };

    Kind kind = Kind::LocalFile;
    // LocalFile: the absolute, clean path of what was found; when nothing is
    // there, the path the text points to as written (where a file would have
    // to be put). Url and NetworkPath: the text as written, trimmed.
    QString location;
    // LocalFile: something (file or folder) is there.
    bool exists = false;
    // LocalFile from a drive path: the drive letter in upper case; else null.
    QChar drive;
    // LocalFile: the path differs from the text only in letter case.
    bool caseDiffers = false;

    bool isLocal() const { return kind == Kind::LocalFile; }
};

// Resolves `text` (surrounding blanks and line breaks ignored). Relative
// paths count from `baseFolder`, drive paths from `dataFolder`; both are
// absolute folders.
MediaLocation resolveMediaPath(const QString &text, const QString &baseFolder, const QString &dataFolder);

// The same for a field, whose relative paths count from the data folder.
inline MediaLocation resolveMediaPath(const QString &text, const QString &dataFolder)
{
    return resolveMediaPath(text, dataFolder, dataFolder);
}

// True for a URL to hand on as written: a scheme of two letters or more
// followed by "://" ("C:\..." is a drive).
bool isMediaUrl(const QString &text);

// True for a network path, "\\server\share\...".
bool isNetworkPath(const QString &text);

// For a network path: "//server/share", the share to mount. Empty for any
// other text.
QString networkShare(const QString &text);

} // namespace corvane
