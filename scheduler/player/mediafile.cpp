/*
 * Decides, without ever blocking, whether a file found for play can be played. inspectMediaFile
 * stats the path before opening anything, so a FIFO or device is turned away unopened. It then
 * opens a regular file non-blocking, checks the opened descriptor again with fstat, and reads at
 * most MediaHeaderSize bytes. looksLikeSound judges those bytes: known sound signatures first,
 * then a text test, then the file's suffix. The MIDI-name test and the soundfont search under
 * XDG_DATA_DIRS sit alongside for the MIDI path.
 */
#include "mediafile.h"

#include "fileerror.h"
#include "posixfile.h"
#include "playlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

// The reason defaults to empty, which is what a Playable result carries.
MediaFileState state(MediaFileState::Status status, const QString &reason = {})
{
    return {status, reason};
}

// An MPEG audio frame header (MP3, MP2) or an ADTS AAC header at `at`.
bool isAudioFrameAt(QByteArrayView b, qsizetype at)
{
    // Four bytes must remain from `at`, so the last three offsets of a head never count as a
    // frame.
    if (at + 3 >= b.size())
        return false;
    const auto b0 = quint8(b[at]);
    const auto b1 = quint8(b[at + 1]);
    const auto b2 = quint8(b[at + 2]);
    // The sync word is eleven set bits: all of the first byte and the top three of the second.
    if (b0 != 0xFF || (b1 & 0xE0) != 0xE0)
        return false;
    // The mask keeps the top four bits and the layer bits. 0xF1 and 0xF9 both give 0xF0, so they
    // count as ADTS; an MP3's 0xFB gives 0xF2 and goes on to the MPEG checks.
    if ((b1 & 0xF6) == 0xF0) // ADTS: MPEG-4/2 AAC, layer bits 00
        return true;
    const int version = (b1 >> 3) & 3;  // 1 is reserved
    const int layer = (b1 >> 1) & 3;    // 0 is reserved
    const int bitrate = (b2 >> 4) & 15; // 15 is invalid
    const int rate = (b2 >> 2) & 3;     // 3 is reserved
    // For FF FB 90: version 3, layer 1, bitrate index 9 and rate 0 are all allowed, so it is a
    // frame.
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

bool startsWithSoundSignature(QByteArrayView b)
{
    // The length is checked before slicing, so a short head never reads past its end.
    auto at = [&](qsizetype offset, const char *magic) {
        const QByteArrayView m(magic);
        return b.size() >= offset + m.size() && b.sliced(offset, m.size()) == m;
    };
    if (at(0, "ID3") || at(0, "MThd") || at(0, "OggS") || at(0, "fLaC") || at(0, ".snd") || at(0, "#!AMR"))
        return true;
    if ((at(0, "RIFF") || at(0, "RF64") || at(0, "BW64")) && (at(8, "WAVE") || at(8, "RMID")))
        return true;
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))
        return true;
    if (at(4, "ftyp")) // MP4, M4A
        return true;
    if (at(0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11")) // ASF: WMA
        return true;
    // An MP3 without a tag starts with a frame, possibly after some padding.
    for (qsizetype i = 0; i + 3 < b.size(); ++i) {
        if (isAudioFrameAt(b, i))
            return true;
    }
    return false;
}

bool hasSoundName(const QString &name)
{
    static const char *const suffixes[] = {"mp3", "mp2", "wav", "mid", "midi", "rmi", "kar", "wma", "ogg",
                                           "oga", "flac", "m4a", "aac", "aif", "aiff", "au"};
    const QString suffix = QFileInfo(name).suffix().toLower();
    for (const char *s : suffixes) {
        if (suffix == QLatin1String(s))
            return true;
    }
    return false;
}

// Printable text (ASCII, or UTF-8 and GBK bytes), tabs and line ends only.
bool looksLikeText(QByteArrayView b)
{
    for (const char ch : b) {
        const auto c = quint8(ch);
        // Bytes 0x80 and up pass, which lets UTF-8 and GBK through; any other control byte or DEL
        // means not text.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

bool isMidiName(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("mid") || suffix == QLatin1String("midi") || suffix == QLatin1String("rmi")
           || suffix == QLatin1String("kar");
}

QStringList soundfontFolders()
{
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList folders;
    for (const QString &dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        // cleanPath also folds the doubled slash when a folder ends in '/': "/usr/share/" gives
        // "/usr/share/sounds/sf2".
        folders << QDir::cleanPath(dir + QStringLiteral("/sounds/sf2"));
        folders << QDir::cleanPath(dir + QStringLiteral("/soundfonts"));
    }
    return folders;
}

bool hasSoundfont(const QStringList &folders)
{
    const QStringList patterns{QStringLiteral("*.sf2"), QStringLiteral("*.sf3"), QStringLiteral("*.dls")};
    // A folder that does not exist lists nothing and is skipped; the search stops at the first
    // folder that holds a soundfont.
    for (const QString &folder : folders) {
        QDir dir(folder);
        dir.setNameFilters(patterns);
        dir.setFilter(QDir::Files | QDir::Readable);
        dir.setSorting(QDir::Unsorted);
        // Name filters ignore letter case by default: "TimGM6mb.SF2" counts.
        if (!dir.entryList().isEmpty())
            return true;
    }
    return false;
}

bool looksLikeSound(QByteArrayView head, const QString &name, QString *reason)
{
    QString why;
    // A head with no signature that is not text, under a name without a sound suffix, leaves `why`
    // empty and is accepted. Text saved as "a.mp3" is refused as text; binary bytes in "b.dat"
    // pass.
    if (head.isEmpty())
        why = QStringLiteral("it is empty");
    else if (startsWithSoundSignature(head))
        why.clear();
    else if (looksLikeText(head))
        why = QStringLiteral("it starts like text, not like a sound");
    else if (hasSoundName(name))
        why = QStringLiteral("it starts like no sound that is played (%1 or another)").arg(QFileInfo(name).suffix().toUpper());
    if (reason)
        *reason = why;
    return why.isEmpty();
}

MediaFileState inspectMediaFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // An empty encoded name is Missing without calling stat.
    if (name.isEmpty())
        return state(MediaFileState::Missing, errorText(ENOENT));
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        struct stat link {};
        // stat follows links, so ENOENT while lstat succeeds means the link itself exists and
        // points at nothing.
        if (error == ENOENT && ::lstat(name.constData(), &link) == 0)
            return state(MediaFileState::NotRegularFile, QStringLiteral("a symbolic link to a file that does not exist"));
        if (error == ENOENT || error == ENOTDIR)
            return state(MediaFileState::Missing, errorText(error));
        // Any other stat error, such as EACCES, marks the file Undecodable rather than Missing.
        return state(MediaFileState::Undecodable, errorText(error));
    }
    if (!S_ISREG(st.st_mode))
        return state(MediaFileState::NotRegularFile, fileTypeText(st.st_mode));
    // A playlist's content is never read here.
    if (isPlaylistName(path))
        return state(MediaFileState::Playable);

    // O_NONBLOCK keeps open from waiting for a writer if a FIFO was put at the path after stat;
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const FileDescriptor file = openFile(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int fd = file.get();
    if (!file) {
        const int error = errno;
        if (error == ENOENT)
            return state(MediaFileState::Missing, errorText(error));
        return state(MediaFileState::Undecodable, errorText(error));
    }
    // What counts is what was opened: it may have been swapped since.
    QByteArray head(MediaHeaderSize, Qt::Uninitialized);
    qsizetype got = 0;
    QString readError;
    if (::fstat(fd, &st) != 0) {
        readError = errorText(errno);
    } else if (!S_ISREG(st.st_mode)) {
        return state(MediaFileState::NotRegularFile, fileTypeText(st.st_mode));
    } else {
        // Short reads are looped until the head is full or the file ends, and EINTR is retried.
        while (got < head.size()) {
            const ssize_t n = ::read(fd, head.data() + got, size_t(head.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                readError = errorText(errno);
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
    }
    if (!readError.isEmpty())
        return state(MediaFileState::Undecodable, readError);
    // A file shorter than the head keeps only what was read; zero bytes gives "it is empty".
    head.truncate(got);
    QString why;
    if (!looksLikeSound(head, path, &why))
        return state(MediaFileState::Undecodable, why);
    return state(MediaFileState::Playable);
}

} // namespace corvane
