#pragma once

#include "dutyentry.h"
#include "recorderevent.h"
#include "takerecovery.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

class Clock;
class DutyLog;
class RecorderController;

// The programme a recording's file belongs to: the longest of `programmes`
// that the file's name starts with, followed by the weekday digit
// ("新闻联播3.wav", "新闻联播3 (未完成 2026-12-13 0412).wav"); empty when
// none does.
QString programmeOfFile(const QString &file, const QStringList &programmes);

// The duty log's line for what the recorder did or met at `when`: arming,
// the start, a start time the clock jumped over (`skipped`), the end
// without saving, a save with its length and the program that saved
// (`program`: "corvane", "quenlix"), a save under a second name beside a
// recording of the same day, and every failure (folder, input, disk, save,
// recovery) with its reason; the input or the disk working again is logged
// as recording going on, the input with the length of the silent gap.
// nullopt for events that say nothing new to the log (the take opened,
// recording stopped: the save or "不存储" that follows tells how it ended).
std::optional<DutyEntry> recorderDutyEntry(const RecorderEvent &event, const QDateTime &when,
                                           const QStringList &programmes, const QString &program = {});

// Every event of `controller` from now on that the log keeps is written to
// `log`, timed by `clock`. `log` and `clock` must outlive the controller.
void logRecorderEvents(RecorderController &controller, DutyLog &log, const Clock &clock);

// The takes that a crash left behind, as recovery at start found them: one
// "saved" line each that was completed, one "failed" line with the reason
// each that could not be.
void logRecoveredTakes(const QList<RecoveredTake> &takes, DutyLog &log, const Clock &clock,
                       const QStringList &programmes);

} // namespace corvane
