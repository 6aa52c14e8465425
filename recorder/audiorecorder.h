#pragma once

#include "recordercommands.h"
#include "recorderevent.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

namespace corvane {

class Mailbox;
class PulseCapture;
class TakeFile;

// The wave-audio recorder: captures the sound server's input as 16-bit PCM,
// 44100 Hz, stereo, into a take on disk (TakeFile).
//
// "Open" starts an empty take in a hidden file beside FileName and starts
// the input; "Record" puts what comes in from then on into the take, "stop"
// stops that, and "Record" again continues the same take. The take is a
// playable wave file from its first second, written by the disk thread, so
// neither the window nor a clock ever waits for the disk. "save" completes
// the take's header, syncs it and renames it to FileName, replacing the old
// file: it takes the same short time for an hour as for a second, and needs
// no room for a copy; a take with nothing recorded replaces nothing. After a
// save the take is the wave file itself, and recording on appends to it.
// "close" releases the input and drops what was recorded since the last
// save, unless that save failed: then the take is kept for recovery.
// "Open" during a recording first saves the running take under its own name.
//
// The sound server may go away, restart or lose its input at any time: the
// input is opened again as soon as the server is back, and a recording goes
// on. The time without input is recorded as silence of its length (timed on
// the monotonic clock), so the recording keeps the programme's timeline. What the recorder meets is reported as RecorderEvents
// (recorderEvent()), never as a message box and never by a command failing:
// every command is accepted in every state, and one that does not apply
// does nothing.
class AudioRecorder : public QObject, public RecorderCommands
{
    Q_OBJECT
public:
    enum class State {
        NotOpen,
        Stopped,
        Recording,
    };
    Q_ENUM(State)

    explicit AudioRecorder(QObject *parent = nullptr);
    ~AudioRecorder() override;

    void setNotify(bool notify) override;
    void setWait(bool wait) override;
    void setShareable(bool shareable) override;
    void setDeviceType(const QString &deviceType) override;
    void setFileName(const QString &fileName) override;
    void setRecordMode(int mode) override;
    void command(const QString &text) override;

    // The sound server's name of the input to capture; empty (the default)
    // means the server's default input.
    void setInputDevice(const QByteArray &sourceName);

    State state() const { return m_state; }
    // Frames the current take has recorded (0 when no device is open).
    qint64 framesRecorded() const { return m_recordedBytes / BytesPerFrame; }
    // Peak of the most recent block of input, 0.0 to 1.0, while the device
    // is open (also before "Record", so the operator sees sound come in).
    float level() const { return m_level; }
    // Sound is coming in from the server.
    bool isCapturing() const;
    // Where the take is on disk: the hidden take, or the wave file once
    // saved; empty without a take.
    QString takeFilePath() const { return m_takePath; }
    int recordMode() const { return m_recordMode; }

    // Where the time of day comes from, for the take's name (the system
    // clock by default).
    void setNow(std::function<QDateTime()> now);

signals:
    void stateChanged(corvane::AudioRecorder::State state);
    // New input arrived: framesRecorded() and level() changed.
    void progressed();
    void recorderEvent(const corvane::RecorderEvent &event);

private:
    static constexpr int BytesPerFrame = 4;

    void open();
    void record();
    void stop();
    void save();
    void close();
    void readAvailable();
    // Puts `makeBlock()` (run on the disk thread; `bytes` long, or learnt
    // by running it here when -1) at the end of the take.
    void appendToTake(std::function<QByteArray()> makeBlock, qint64 bytes = -1);
    // While recording without input: silence for the time since the gap
    // began or was last filled.
    void fillGap();
    bool createTake();
    void inputStatusChanged();
    void setState(State state);
    void report(RecorderEvent::Kind kind, qint64 frames = 0, const QString &detail = QString(),
                const QString &file = QString());
    void post(std::function<void(TakeFile &)> job);

    bool m_notify = false;
    bool m_wait = true;
    bool m_shareable = false;
    QString m_deviceType;
    QString m_fileName;
    int m_recordMode = 0;
    std::function<QDateTime()> m_now;

    State m_state = State::NotOpen;
    PulseCapture *m_capture = nullptr;
    bool m_inputLost = false;
    float m_level = 0.0f;

    // The take: written on the disk thread only; this thread keeps a count.
    std::shared_ptr<TakeFile> m_take;
    std::shared_ptr<Mailbox> m_mailbox;
    QString m_target;
    QString m_takePath;
    int m_takeSerial = 0;     // tells a result of an older take from one of this take
    bool m_takeProblem = false; // the take could not be created; reported once
    qint64 m_recordedBytes = 0;
    qint64 m_saveAskedBytes = -1; // bytes at the last "save" that went to disk
    bool m_saveFailed = false;
    QTimer m_takeRetry; // a missing take is tried again while recording
    // While recording without input: since when (ms on m_monotonic), and
    // the silence put in for this gap so far.
    QElapsedTimer m_monotonic;
    qint64 m_gapSinceMs = -1;
    qint64 m_gapFrames = 0;
};

} // namespace corvane
