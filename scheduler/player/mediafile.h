#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace corvane {

// What a file found for play (resolveMediaPath's location) is, told
// without ever blocking: the type decides before anything is opened (a
// FIFO opened for reading would wait for a writer), and a regular file is
// opened non-blocking and only its first bytes are read.
struct MediaFileState
{
    enum Status {
        Playable,
        Missing,
        NotRegularFile, // a folder, a FIFO, a device, a socket, a link to nothing
        Undecodable,    // empty, or its first bytes are no sound the player decodes
    };
    Status status = Missing;
    // Why it does not play, in plain words: "a FIFO (named pipe)" for one
    // that is not a regular file (fileTypeText), "it is empty", "it starts
    // like text, not like a sound".
    QString reason;

    bool playable() const { return status == Playable; }
};

// Inspects the file at `path`. A playlist (.m3u, .m3u8) is only checked to
// be a regular file: its entries are what is played.
MediaFileState inspectMediaFile(const QString &path);

// How many first bytes inspectMediaFile reads.
constexpr qsizetype MediaHeaderSize = 4096;

// Whether a file named `name` whose first bytes are `head` (up to
// MediaHeaderSize) can be a sound the player decodes: it starts as MP3
// (an ID3 tag or an MPEG audio frame), WAV, MIDI, Ogg, FLAC, AIFF, AU,
// MP4/M4A, AAC or WMA do; a file with a sound's name (.mp3, .wav, .mid ...)
// that starts as none of them, and any file that starts like text, cannot.
// A file of another kind is given the benefit of the doubt. Empty `reason`
// when it can; otherwise why not.
bool looksLikeSound(QByteArrayView head, const QString &name, QString *reason = nullptr);

// True for the names of MIDI files: .mid, .midi, .rmi, .kar, any case.
bool isMidiName(const QString &name);

// Where GStreamer's MIDI decoder (fluidsynth) looks for a soundfont:
// "sounds/sf2" and "soundfonts" below every folder of $XDG_DATA_DIRS
// (/usr/local/share and /usr/share when it is not set). Without one, MIDI
// plays silence.
QStringList soundfontFolders();

// True when one of `folders` holds a soundfont (.sf2, .sf3 or .dls).
bool hasSoundfont(const QStringList &folders);

} // namespace corvane
