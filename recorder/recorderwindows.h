#pragma once

#include "takerecovery.h"

#include <QString>

#include <functional>

class QWidget;

namespace corvane {

class AudioRecorder;
class DutyLog;
class MMControlBar;
class record;

// The menu item "录音" of the main program calls this. It opens the recorder
// window with the real recorder on the default input, path.dat read from
// `startDir`, centred and not modal. While that window is open, a further
// call shows, raises and activates the same window instead of opening a
// second one. Closing the window stops its clock, finishes a recording under
// way (stopped and saved to its file) and deletes the window; the next call
// opens a fresh one in its initial state. A `parent` (the main window) keeps
// the recorder window from outliving it. A `log` given learns what the
// recorder does and meets (logRecorderEvents); it must outlive the window.
record *showRecorderWindow(const QString &startDir, QWidget *parent = nullptr, DutyLog *log = nullptr);

// Wires the real recorder to a window: its state, elapsed time and input
// level to the recorder bar, and its reports to the window's controller.
void connectRecorder(AudioRecorder &recorder, record &window);
// Shows the real recorder's state, elapsed time and input level on the bar.
void connectRecorderBar(AudioRecorder &recorder, MMControlBar &bar);

// Completes, in the background, the takes that a crash left in the
// recording folder that `startDir`'s path.dat names (the main program calls
// it at start; the recorder windows do the same for their folder when they
// open). `done`, if given, learns which takes became which wave files and
// which could not be completed (with the reason).
void recoverRecordingsAtStart(const QString &startDir,
                              std::function<void(const QList<RecoveredTake> &)> done = {});

} // namespace corvane
