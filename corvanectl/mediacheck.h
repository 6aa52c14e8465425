#pragma once

#include "mediafile.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace corvane::ctl {

// Where the MIDI decoder looks for a soundfont, and whether one is there
// (mediafile.h), as corvanectl has always named them.
using corvane::hasSoundfont;
using corvane::soundfontFolders;

// Checks the files that music and news items name, found as the player
// finds them (resolveMediaPath: the data folder, drive folders, letter
// case), and says what to do about each one that will not sound:
// - a missing file, and for a Windows drive path where it was looked for
//   and where to copy it;
// - a folder, FIFO or device in place of the file, and a file that is no
//   sound (empty, text named .mp3), told by inspectMediaFile without
//   blocking;
// - a network path, with how to mount the share and link it as a drive;
// - a MIDI file when no soundfont is installed (it would play silence);
// - inside a playlist, each such entry with the playlist and line, an
//   unreadable (with why: too large, say) or empty playlist, and a
//   playlist inside a playlist.
// A URL cannot be checked from here and passes.
class MediaCheck
{
public:
    MediaCheck(const QString &dataFolder, const QStringList &soundfontFolders);

    // Findings about the item whose path field `fieldIndex` holds `text`,
    // each starting with `context` (field and time). The findings inside a
    // playlist go to `playlistFindings` the first time it is met, not again:
    // they belong to the playlist, whichever day names it.
    QStringList checkItem(const QString &context, const QString &text, int fieldIndex,
                          QStringList &playlistFindings);

private:
    // The problem with what `text` names, seen from `baseFolder`, as the
    // end of a sentence that starts with the file's name ("does not exist
    // ..."); empty when there is none. `inPlaylist`: it is a playlist entry.
    // Sets *playlist to the file when it is a playlist to look inside.
    QString problemWith(const QString &text, const QString &baseFolder, bool inPlaylist, QString *playlist) const;
    QStringList checkPlaylist(const QString &path);
    QString missingAdvice(const QString &text, const QString &location, QChar drive) const;
    QString networkAdvice(const QString &text) const;
    QString soundfontAdvice() const;

    QString m_data;
    QStringList m_soundfontFolders;
    bool m_hasSoundfont = false;
    QSet<QString> m_playlistsSeen;
};

} // namespace corvane::ctl
