/*
 * Turns the recorder's events into duty log entries. recorderDutyEntry maps each event kind to an
 * outcome and an English detail line, and takes the entry's role from the programme whose name
 * begins the file's name. logRecorderEvents writes an entry for each event a controller emits, at
 * the moment it is emitted. logRecoveredTakes does the same for the takes a recovery returns, with
 * no controller involved. TakeOpened and RecordingStopped leave no entry.
 */
#include "recorderdutylog.h"

#include "clock.h"
#include "dutylog.h"
#include "fileerror.h"
#include "recordercontroller.h"
#include "takename.h"
#include "wavformat.h"

#include <QFileInfo>

namespace corvane {

namespace {

using Kind = RecorderEvent::Kind;

// Rounded to the nearest second by elapsedText: 65.6 s at the sample rate gives "length 01:06".
QString length(qint64 frames)
{
    return QStringLiteral("length %1").arg(elapsedText(frames, WavFormat::SampleRate));
}

// An empty reason leaves the text bare; otherwise it becomes "what: reason".
QString withReason(const QString &what, const QString &reason)
{
    return reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
}

} // namespace

// Gives the longest programme that the file name starts with and that is directly followed by a
// digit, or an empty string if none qualifies. For example, with programmes "Morn" and "Morning"
// and file "Morning3.wav", "Morn" is rejected because 'i' follows it, and "Morning" is kept
// because '3' follows it.
QString programmeOfFile(const QString &file, const QStringList &programmes)
{
    QString name = QFileInfo(file).fileName();
    // A take is named after the wave file it is for.
    if (const auto take = TakeName::parse(name))
        name = take->targetFileName;
    QString found;
    for (const QString &programme : programmes) {
        // A programme no longer than the match already found cannot replace it, so the order of
        // the list does not matter.
        if (programme.size() <= found.size() || !name.startsWith(programme))
            continue;
        // The weekday digit must follow at once. A programme that only shares the start of
        // another's name therefore does not claim that other programme's files.
        if (name.size() > programme.size() && name.at(programme.size()).isDigit())
            found = programme;
    }
    return found;
}

// Returns no entry only for TakeOpened and RecordingStopped; every other kind gives an entry whose
// role comes from event.file.
std::optional<DutyEntry> recorderDutyEntry(const RecorderEvent &event, const QDateTime &when,
                                           const QStringList &programmes, const QString &program)
{
    // The saving program's name is appended only to the details of Saved and SavedBeside.
    const QString by = program.isEmpty() ? QString() : QStringLiteral(", saved by %1").arg(program);
    DutyEntry entry;
    entry.when = when;
    entry.role = dutyrole::recorder(programmeOfFile(event.file, programmes));
    entry.file = event.file;
    switch (event.kind) {
    case Kind::Armed:
        entry.outcome = DutyOutcome::Armed;
        break;
    case Kind::NoFolder:
        entry.outcome = DutyOutcome::Failed;
        entry.detail = QStringLiteral("no recording folder is set: nothing is recorded");
        break;
    case Kind::FolderMissing:
        entry.outcome = DutyOutcome::Failed;
        entry.detail = withReason(QStringLiteral("the recording folder does not exist"), event.detail);
        break;
    case Kind::FolderNotWritable:
        entry.outcome = DutyOutcome::Failed;
        entry.detail = withReason(QStringLiteral("the recording folder cannot be written"), event.detail);
        break;
    case Kind::RecordingStarted:
        entry.outcome = DutyOutcome::Started;
        break;
    case Kind::Discarded:
        entry.outcome = DutyOutcome::Discarded;
        entry.detail = QStringLiteral("不存储 stopped the recording without saving it");
        break;
    case Kind::InputLost:
        entry.outcome = DutyOutcome::Failed;
        entry.detail = withReason(QStringLiteral("no recording input, a gap from here"), event.detail);
        break;
    case Kind::InputBack:
        entry.outcome = DutyOutcome::Started;
        entry.detail = QStringLiteral("the input is back after a gap of %1 filled with silence, recording goes on")
                           .arg(elapsedText(event.frames, WavFormat::SampleRate));
        break;
    case Kind::DiskFull:
        entry.outcome = DutyOutcome::Failed;
        entry.detail = QStringLiteral("disk full, %1 kept").arg(length(event.frames));
        break;
    case Kind::WriteFailed:
        entry.outcome = DutyOutcome::Failed;
        entry.detail = withReason(QStringLiteral("writing the take failed, %1 kept").arg(length(event.frames)),
                                  event.detail);
        break;
    case Kind::WriteResumed:
        entry.outcome = DutyOutcome::Started;
        entry.detail = QStringLiteral("writing works again, recording goes on");
        break;
    case Kind::Saved:
        entry.outcome = DutyOutcome::Saved;
        entry.detail = length(event.frames) + by;
        break;
    case Kind::SavedBeside:
        entry.outcome = DutyOutcome::Saved;
        entry.detail = length(event.frames) + by
            + QStringLiteral(", under a second name: %1 holds a recording of the same day, which is kept")
                  .arg(event.detail);
        break;
    case Kind::FileReplaced:
        entry.outcome = DutyOutcome::Failed;
        entry.detail = QStringLiteral("the saved file %1 was replaced or removed by another program: the whole "
                                      "recording, %2, goes on in this file")
                           .arg(event.detail, length(event.frames));
        break;
    case Kind::StartSkipped:
        entry.outcome = DutyOutcome::Skipped;
        entry.detail = QStringLiteral("the clock jumped over the start time (%1): not started late").arg(event.detail);
        break;
    case Kind::RecoveryFailed:
        entry.outcome = DutyOutcome::Failed;
        entry.detail = withReason(QStringLiteral("a take left behind could not be recovered, it is tried again "
                                                 "when a recorder window opens"),
                                  event.detail);
        break;
    case Kind::SaveFailed:
        entry.outcome = DutyOutcome::Failed;
        entry.detail = withReason(QStringLiteral("saving failed, the take is kept"), event.detail);
        break;
    case Kind::NothingToSave:
        entry.outcome = DutyOutcome::Failed;
        entry.detail = QStringLiteral("nothing was recorded, the file was left as it was");
        break;
    case Kind::Recovered:
        entry.outcome = DutyOutcome::Saved;
        entry.detail = QStringLiteral("recovered after the recorder ended abnormally, %1").arg(length(event.frames));
        break;
    case Kind::TakeOpened:
    // These two kinds say nothing the log needs: an opened take is followed by RecordingStarted or
    // a problem, and a stop is followed by its save outcome.
    case Kind::RecordingStopped:
        return std::nullopt;
    }
    return entry;
}

void logRecorderEvents(RecorderController &controller, DutyLog &log, const Clock &clock)
{
    // Copied, so later use reads the variant as it was at connection. The log and clock are
    // captured by reference and must outlive the controller.
    const QStringList programmes = controller.variant().programmes;
    const QString program = controller.variant().program;
    QObject::connect(&controller, &RecorderController::recorderEvent, &controller,
                     [&log, &clock, programmes, program](const RecorderEvent &event) {
                         // The entry's time is the clock's reading when the event arrives, not
                         // when the component met it.
                         if (const auto entry = recorderDutyEntry(event, clock.now(), programmes, program))
                             log.write(*entry);
                     });
}

void logRecoveredTakes(const QList<RecoveredTake> &takes, DutyLog &log, const Clock &clock,
                       const QStringList &programmes)
{
    for (const RecoveredTake &take : takes) {
        // Frames are the data bytes divided by the frame size, truncated.
        RecorderEvent event {RecorderEvent::Kind::Recovered, take.file, take.dataBytes / WavFormat::BytesPerFrame, {}};
        // Follows the same rule as the controller's recovery handling. A take with no wave file
        // and no error is passed over; one with an error is logged as RecoveryFailed, naming the
        // take itself.
        if (take.file.isEmpty()) {
            if (take.error == 0)
                continue;
            event = RecorderEvent {RecorderEvent::Kind::RecoveryFailed, take.take, 0, errorTextAsWritten(take.error)};
        }
        if (const auto entry = recorderDutyEntry(event, clock.now(), programmes))
            log.write(*entry);
    }
}

} // namespace corvane
