#pragma once

#include "recordercommands.h"

#include <QAudioDevice>
#include <QObject>
#include <QString>

#include <memory>

class QAudioSource;
class QIODevice;
class QTemporaryFile;

namespace corvane {

// The wave-audio recorder on Qt Multimedia: captures the default input as
// 16-bit PCM, 44100 Hz, stereo.
//
// "Open" opens the input and starts an empty take for FileName; the device
// cannot be opened without an input. While recording, the samples go
// straight into a hidden temporary file beside the target (or in the system's
// temporary folder when the target's folder does not exist), never into
// memory, so an hour of recording keeps the process small. "stop" ends the
// capture and "Record" continues the same take. "save" writes everything the
// take holds to FileName as a complete wave file under a temporary name and
// renames it over the target only when it is whole: an interrupted or failed
// save leaves the previous file as it was, and a save into a folder that does
// not exist writes nothing. "close" stops, releases the input and removes the
// temporary file. A command that does not apply in the current state does
// nothing; none of them reports an error or waits for the sound server.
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

    // The input to capture; a null device (the default) means the system's
    // default input at the time of "Record".
    void setInputDevice(const QAudioDevice &device);

    State state() const { return m_state; }
    // Frames the current take holds (0 when no device is open).
    qint64 framesRecorded() const;
    // Peak of the most recent block of input, 0.0 to 1.0, while the device
    // is open (also before "Record", so the operator sees sound come in).
    float level() const { return m_level; }
    // Where the take is being written; empty when no device is open.
    QString takeFilePath() const;
    int recordMode() const { return m_recordMode; }

signals:
    void stateChanged(corvane::AudioRecorder::State state);
    // New input arrived: framesRecorded() and level() changed.
    void progressed();

private:
    void open();
    void record();
    void stop();
    void save();
    void close();
    void readAvailable();
    void setState(State state);

    bool m_notify = false;
    bool m_wait = true;
    bool m_shareable = false;
    QString m_deviceType;
    QString m_fileName;
    int m_recordMode = 0;

    State m_state = State::NotOpen;
    QString m_takeTarget;
    std::unique_ptr<QTemporaryFile> m_take;
    qint64 m_takeBytes = 0;
    QAudioDevice m_inputDevice;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    float m_level = 0.0f;
};

} // namespace corvane
