#pragma once

#include <QMetaType>
#include <QString>

namespace corvane {

// Something the recorder did or met, as the recorder bar shows it and a log
// would note it. The component reports what happened to the sound and the
// take; the controller adds what the operator's choices mean.
struct RecorderEvent
{
    enum class Kind {
        Armed,             // a programme was chosen; file: its wave file
        NoFolder,          // the path field is empty: nothing is written anywhere
        TakeOpened,        // the take is on disk beside file; detail: the take's path
        FolderMissing,     // file's folder does not exist; nothing can be recorded
        FolderNotWritable, // file's folder may not be written in; detail: why
        RecordingStarted,  // file
        RecordingStopped,  // file; frames: what the take holds
        Discarded,         // "不存储" stopped a recording under way without saving it; file
        InputLost,         // no sound server or no input; a recording has a gap from here
        InputBack,         // the input is back; a recording goes on; frames: the length
                           // of the gap, filled with silence
        DiskFull,          // the disk is full: frames is what the take keeps
        WriteFailed,       // writing the take failed; detail: why
        WriteResumed,      // writing works again after DiskFull or WriteFailed
        Saved,             // file is complete on disk; frames: its length
        SaveFailed,        // file could not be written; the take is kept; detail: why
        NothingToSave,     // nothing was recorded: file was left as it was
        Recovered,         // a take a crash left behind became file; frames: its length
        SavedBeside,       // file is complete on disk under a second name, because the
                           // programme's file holds a recording made within the day,
                           // which is kept; detail: that file; frames: the length
        FileReplaced,      // the saved file was replaced or removed on disk by something
                           // else: the whole recording goes on in file; detail: the
                           // name that was replaced
        StartSkipped,      // the clock jumped over the start time: nothing was started;
                           // detail: "from → to" as clock texts
        RecoveryFailed,    // a take left behind could not be completed; file: the take;
                           // detail: why. Tried again when the window opens
    };

    Kind kind = Kind::Armed;
    QString file;
    qint64 frames = 0;
    QString detail;
};

} // namespace corvane

Q_DECLARE_METATYPE(corvane::RecorderEvent)
