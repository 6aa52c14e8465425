/*
 * Wires the real recorder to a recorder window and opens that window once per program at a time.
 * Its state, elapsed frames and input level go to the recorder bar, and its reports go to the
 * window's controller. The recovery of crashed takes reads the recording folder from path.dat
 * before starting its background work.
 */
#include "recorderwindows.h"

#include "audiorecorder.h"
#include "clock.h"
#include "fieldfile.h"
#include "mmcontrolbar.h"
#include "record.h"
#include "recorderdutylog.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace corvane {

void connectRecorderBar(AudioRecorder &recorder, MMControlBar &bar)
{
    const auto showState = [&bar](AudioRecorder::State state) {
        switch (state) {
        case AudioRecorder::State::NotOpen:
            bar.setDeviceState(MMControlBar::DeviceState::NotOpen);
            break;
        case AudioRecorder::State::Stopped:
            bar.setDeviceState(MMControlBar::DeviceState::Stopped);
            break;
        case AudioRecorder::State::Recording:
            bar.setDeviceState(MMControlBar::DeviceState::Recording);
            break;
        }
        // Every state change drops the level to zero, so a stopped bar never keeps the last level;
        // progressed sets it again while recording.
        bar.setLevel(0.0f);
    };
    // stateChanged reports only later changes, so the present state is shown at once.
    showState(recorder.state());
    QObject::connect(&recorder, &AudioRecorder::stateChanged, &bar, showState);
    QObject::connect(&recorder, &AudioRecorder::progressed, &bar, [&bar, &recorder] {
        bar.setElapsedFrames(recorder.framesRecorded());
        bar.setLevel(recorder.level());
    });
}

void connectRecorder(AudioRecorder &recorder, record &window)
{
    connectRecorderBar(recorder, *window.recorderBar);
    QObject::connect(&recorder, &AudioRecorder::recorderEvent, &window.controller(),
                     &RecorderController::componentEvent);
}

void recoverRecordingsAtStart(const QString &startDir, std::function<void(const QList<RecoveredTake> &)> done)
{
    const auto folder = FieldFile::load(QDir(startDir).filePath(QStringLiteral("path.dat")));
    // With no path.dat or an empty path nothing is started and `done` is never called.
    if (!folder || folder->isEmpty())
        return;
    recoverTakesLater(*folder, QCoreApplication::instance(), [done](const QList<RecoveredTake> &takes) {
        if (done)
            done(takes);
    });
}

record *showRecorderWindow(const QString &startDir, QWidget *parent, DutyLog *log)
{
    static SystemClock clock;
    // QPointer turns null once the window deletes itself on close, so the next call builds a fresh
    // one.
    static QPointer<record> open;
    if (!open) {
        // The recorder becomes a child of the window below, so it lives
        // exactly as long as the window and is destroyed after it.
        auto *recorder = new AudioRecorder;
        open = new record(*recorder, clock, startDir, parent);
        // The window needs the recorder at construction, so the recorder can only be given its
        // parent afterwards.
        recorder->setParent(open);
        open->setAttribute(Qt::WA_DeleteOnClose);
        connectRecorder(*recorder, *open);
        // Only a newly made window is tied to the log; a log passed while the window is already
        // open is ignored.
        if (log)
            logRecorderEvents(open->controller(), *log, clock);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

} // namespace corvane
