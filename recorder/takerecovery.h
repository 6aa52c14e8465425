#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace corvane {

// One take left behind in a recording folder and what became of it.
struct RecoveredTake
{
    QString take;         // the hidden take's path
    QString file;         // the visible wave file it became; empty if none
    qint64 dataBytes = 0; // the samples it holds
    int error = 0;        // errno when it could not be completed
};

// Completes every take that a crash, a kill or a power cut left in `folder`
// and that no recorder is still writing (the writer holds a lock on it):
// the header gets the sizes of the samples the file holds, the file is
// synced and renamed to a visible wave file named after the programme's
// file and the start time (recoveredFileName), never over an existing file.
// A take without samples is removed. Files that are not takes, and takes
// whose header is not the recorder's own, are left alone.
//
// Blocking: run it on the disk thread (recoverTakesLater) where a window or
// a clock is waiting.
QList<RecoveredTake> recoverTakes(const QString &folder);

// Runs recoverTakes on the disk thread and hands the takes that became
// wave files, and those that could not be completed (error set: a
// read-only folder, no permission, a full disk), to `done` on `context`'s
// thread, once the recovery has run (an empty list when there was nothing
// to do; not at all when `context` is gone by then). Files that are no
// recorder's take are not handed over.
void recoverTakesLater(const QString &folder, QObject *context,
                       std::function<void(const QList<RecoveredTake> &)> done);

} // namespace corvane
