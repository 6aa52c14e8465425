/*
 * Checks the media files named by schedule items and playlist entries, and phrases each problem as
 * the end of a sentence with advice. checkItem resolves an item through problemWith; when the item
 * is a playlist, checkPlaylist looks inside it once per MediaCheck, remembered in m_playlistsSeen.
 * checkPlaylist calls problemWith again for each entry with inPlaylist set, so a nested playlist
 * is reported rather than followed. The advice helpers supply the tails: where a missing file was
 * looked for, how to mount and link a network share, or which folders were searched for a
 * soundfont.
 */
#include "mediacheck.h"

#include "mediafile.h"
#include "mediapath.h"
#include "playlist.h"
#include "scheduletable.h"
#include "translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace corvane::ctl {

namespace {

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

// The data folder is made absolute once, and soundfont presence is tested once here rather than
// for every MIDI item.
MediaCheck::MediaCheck(const QString &dataFolder, const QStringList &soundfontFolders)
    : m_data(QDir(dataFolder).absolutePath())
    , m_soundfontFolders(soundfontFolders)
    , m_hasSoundfont(hasSoundfont(soundfontFolders))
{
}

QStringList MediaCheck::checkItem(const QString &context, const QString &text, int fieldIndex,
                                  QStringList &playlistFindings)
{
    QString playlist;
    const QString what = Tr::tr("the file %1 (field %2)").arg(quoted(text)).arg(fieldIndex);
    const QString problem = problemWith(text, m_data, false, &playlist);
    QStringList findings;
    if (!problem.isEmpty())
        findings << Tr::tr("%1: %2 %3").arg(context, what, problem);
    // m_playlistsSeen holds resolved locations, so two spellings that resolve to the same file
    // count as one playlist.
    if (!playlist.isEmpty() && !m_playlistsSeen.contains(playlist)) {
        m_playlistsSeen.insert(playlist);
        playlistFindings << checkPlaylist(playlist);
    }
    return findings;
}

QString MediaCheck::problemWith(const QString &text, const QString &baseFolder, bool inPlaylist,
                                QString *playlist) const
{
    // resolveMediaPath looks the text up from baseFolder and the data folder; only a local file
    // goes on to the existence and type checks.
    const MediaLocation found = resolveMediaPath(text, baseFolder, m_data);
    switch (found.kind) {
    case MediaLocation::Kind::Url:
        return {};
    case MediaLocation::Kind::NetworkPath:
        return networkAdvice(text.trimmed());
    case MediaLocation::Kind::LocalFile:
        break;
    }
    if (!found.exists) {
        // When the text equals the table's placeholder, the bare "does not exist" is returned,
        // without advice on where it was looked for.
        if (text == ScheduleTable::placeholder())
            return Tr::tr("does not exist");
        return Tr::tr("does not exist") + missingAdvice(text.trimmed(), found.location, found.drive);
    }
    // Found by its type first, as the player would: a FIFO is never opened.
    const MediaFileState file = inspectMediaFile(found.location);
    // Missing is handled here too, with the same advice as a file not found above.
    switch (file.status) {
    case MediaFileState::Playable:
        break;
    case MediaFileState::Missing:
        return Tr::tr("does not exist") + missingAdvice(text.trimmed(), found.location, found.drive);
    case MediaFileState::NotRegularFile:
        return Tr::tr("is %1 (%2), not a sound file").arg(file.reason, found.location);
    case MediaFileState::Undecodable:
        return Tr::tr("cannot be played (%1): %2").arg(found.location, file.reason);
    }
    // Only a playable file reaches the playlist and MIDI tests. *playlist is written only on this
    // branch, and an empty result with a set playlist tells the caller to look inside.
    if (isPlaylistName(found.location)) {
        if (inPlaylist)
            return Tr::tr("is a playlist, which is not played from inside a playlist");
        *playlist = found.location;
        return {};
    }
    // A MIDI file with no soundfont would be silent, so it counts as a problem.
    if (isMidiName(found.location) && !m_hasSoundfont)
        return soundfontAdvice();
    return {};
}

QStringList MediaCheck::checkPlaylist(const QString &path)
{
    const QString name = Tr::tr("playlist %1").arg(path);
    const ReadResult file = readPlaylistBytes(path);
    // An empty reason from the reader is shown as the file being gone.
    if (!file.ok()) {
        const QString reason = file.reason.isEmpty() ? Tr::tr("it is gone") : file.reason;
        return {name + Tr::tr(": cannot be read (%1), so nothing of it plays").arg(reason)};
    }
    const QList<PlaylistLine> lines = playlistLines(file.bytes);
    if (lines.isEmpty())
        return {name + Tr::tr(": has no entries, so nothing plays")};
    // Entries are resolved from the playlist's own folder, not from the data folder.
    const QString folder = QFileInfo(path).absolutePath();
    QStringList findings;
    for (const PlaylistLine &line : lines) {
        const QString what = quoted(line.text);
        // nested is never read: with inPlaylist set, a playlist entry is reported as a problem and
        // not looked into.
        QString nested;
        const QString problem = problemWith(line.text, folder, true, &nested);
        if (!problem.isEmpty())
            findings << Tr::tr("%1 line %2: %3 %4").arg(name).arg(line.number).arg(what, problem);
    }
    return findings;
}

// With a drive letter, the advice names that letter's folder in the data folder: drive D with data
// folder /srv/data gives /srv/data/D. A relative path gets the location it was looked for as; an
// absolute one (backslashes read as slashes) gets no advice.
QString MediaCheck::missingAdvice(const QString &text, const QString &location, QChar drive) const
{
    if (!drive.isNull()) {
        const QString driveFolder = QDir(m_data).filePath(QString(drive));
        return Tr::tr(": it is looked for as %1 (letter case ignored); copy it there from the old PC, "
                      "or copy the old PC's %2: drive folders into %3 (or link %3 to where they are)")
            .arg(location, QString(drive), driveFolder);
    }
    if (!QDir::isAbsolutePath(QString(text).replace(u'\\', u'/')))
        return Tr::tr(" (looked for as %1, letter case ignored)").arg(location);
    return {};
}

QString MediaCheck::networkAdvice(const QString &text) const
{
    const QString share = networkShare(text);
    const QString shareName = share.section(u'/', -1);
    // The rest of the path below the share, as it will read on the drive.
    QString path = text;
    path.replace(u'/', u'\\');
    // The first two parts are server and share: \\srv\music\a\b.mp3 splits into srv, music, a and
    // b.mp3, so rest is a\b.mp3.
    const QString rest = path.split(u'\\', Qt::SkipEmptyParts).mid(2).join(u'\\');
    // A drive letter not yet used by a drive folder of the data folder.
    QChar letter = u'N';
    // Letters N to Z are tried in order, and the first with no entry in the data folder is
    // suggested; when all are taken, N stays.
    for (char16_t c = u'N'; c <= u'Z'; ++c) {
        if (!QFileInfo::exists(QDir(m_data).filePath(QString(QChar(c))))) {
            letter = QChar(c);
            break;
        }
    }
    // The mount point is named after the last part of the share, or "share" when that part is
    // empty.
    const QString mountPoint = QStringLiteral("/mnt/") + (shareName.isEmpty() ? QStringLiteral("share") : shareName);
    return Tr::tr("is on the network share %1, which corvane does not open: mount the share "
                  "(e.g. mount -t cifs %1 %2), link it as a drive folder (ln -s %2 %3) "
                  "and write the path as %4:\\%5")
        .arg(share, mountPoint, QDir(m_data).filePath(QString(letter)), QString(letter), rest);
}

QString MediaCheck::soundfontAdvice() const
{
    return Tr::tr("is MIDI, which sounds only with a soundfont, and none is installed (looked in %1): "
                  "install the package timgm6mb-soundfont")
        .arg(m_soundfontFolders.join(QStringLiteral(", ")));
}

} // namespace corvane::ctl
