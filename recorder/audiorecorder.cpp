#include "audiorecorder.h"

#include "audiolevel.h"
#include "wavformat.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSaveFile>
#include <QTemporaryFile>

namespace corvane {

namespace {

constexpr qint64 CopyChunk = 1 << 20;
// The sound server hands the input over in blocks of this size (20 ms). A
// take can gain or lose up to one block at "Record" and at "stop", so
// small blocks keep its length true to the time it recorded; the server
// holds far more than one block, so a busy event loop still loses nothing.
constexpr int BufferBytes = WavFormat::SampleRate * WavFormat::BytesPerFrame / 50;

QAudioFormat captureFormat()
{
    QAudioFormat format;
    format.setSampleRate(WavFormat::SampleRate);
    format.setChannelCount(WavFormat::Channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

AudioRecorder::AudioRecorder(QObject *parent)
    : QObject(parent)
{
}

AudioRecorder::~AudioRecorder()
{
    close();
}

void AudioRecorder::setNotify(bool notify)
{
    // Every command completes before it returns; there is nothing to notify.
    m_notify = notify;
}

void AudioRecorder::setWait(bool wait)
{
    m_wait = wait;
}

void AudioRecorder::setShareable(bool shareable)
{
    // The sound server shares the input anyway; kept for completeness.
    m_shareable = shareable;
}

void AudioRecorder::setDeviceType(const QString &deviceType)
{
    m_deviceType = deviceType;
}

void AudioRecorder::setFileName(const QString &fileName)
{
    m_fileName = fileName;
}

void AudioRecorder::setRecordMode(int mode)
{
    // A take always starts empty at "Open" and "save" replaces the whole
    // file, so overwrite (1) and insert (0) give the same file.
    m_recordMode = mode;
}

void AudioRecorder::setInputDevice(const QAudioDevice &device)
{
    m_inputDevice = device;
}

void AudioRecorder::command(const QString &text)
{
    const QString c = text.trimmed().toLower();
    if (c == QLatin1String("open"))
        open();
    else if (c == QLatin1String("record"))
        record();
    else if (c == QLatin1String("stop"))
        stop();
    else if (c == QLatin1String("save"))
        save();
    else if (c == QLatin1String("close"))
        close();
}

qint64 AudioRecorder::framesRecorded() const
{
    return m_takeBytes / WavFormat::BytesPerFrame;
}

QString AudioRecorder::takeFilePath() const
{
    return m_take ? m_take->fileName() : QString();
}

void AudioRecorder::open()
{
    if (m_deviceType.compare(QLatin1String("WaveAudio"), Qt::CaseInsensitive) != 0)
        return;
    // Opening again starts a new take; whatever the old one held that was
    // not saved is dropped, as with a close.
    if (m_state != State::NotOpen)
        close();

    const QAudioDevice device = m_inputDevice.isNull() ? QMediaDevices::defaultAudioInput() : m_inputDevice;
    if (device.isNull())
        return;

    // Keep the take beside its target so it lives on the same disk the
    // wave file will; fall back to the temporary folder when the target's
    // folder is missing (the save will then write nothing, but the capture
    // still works if the folder appears before it).
    QString folder = QFileInfo(m_fileName).absolutePath();
    if (m_fileName.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    auto take = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.recording-XXXXXX.pcm"));
    if (!take->open()) {
        take = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/.recording-XXXXXX.pcm"));
        if (!take->open())
            return;
    }

    // The input runs for as long as the device is open; "Record" and "stop"
    // only decide which of its blocks go into the take. Sound still on its
    // way from the server when "stop" comes is lost, and as much sound from
    // just before "Record" comes in first, so a take is as long as the time
    // it was recording, and no stream set-up delays a start.
    m_source = std::make_unique<QAudioSource>(device, captureFormat());
    m_source->setBufferSize(BufferBytes);
    m_input = m_source->start();
    if (!m_input) {
        m_source.reset();
        return;
    }
    connect(m_input, &QIODevice::readyRead, this, &AudioRecorder::readAvailable);

    m_take = std::move(take);
    m_takeBytes = 0;
    m_takeTarget = m_fileName;
    setState(State::Stopped);
}

void AudioRecorder::record()
{
    if (m_state != State::Stopped)
        return;
    // What has already arrived was sounding before "Record".
    readAvailable();
    setState(State::Recording);
}

void AudioRecorder::readAvailable()
{
    if (!m_input || !m_take)
        return;
    const QByteArray block = m_input->readAll();
    if (block.isEmpty())
        return;
    if (m_state == State::Recording) {
        // Count whole frames only, so a short write never shifts the channels.
        const qint64 written = m_take->write(block);
        if (written > 0)
            m_takeBytes += written - written % WavFormat::BytesPerFrame;
    }
    m_level = peakLevelInt16(block);
    emit progressed();
}

void AudioRecorder::stop()
{
    if (m_state != State::Recording)
        return;
    readAvailable();
    setState(State::Stopped);
}

void AudioRecorder::save()
{
    if (m_state == State::NotOpen || m_takeTarget.isEmpty())
        return;
    if (m_state == State::Recording)
        readAvailable();
    if (!m_take->flush())
        return;

    qint64 dataBytes = qMin<qint64>(m_takeBytes, WavFormat::MaxDataBytes);
    dataBytes -= dataBytes % WavFormat::BytesPerFrame;

    QFile in(m_take->fileName());
    if (!in.open(QIODevice::ReadOnly))
        return;
    // QSaveFile writes a temporary file in the target's folder and renames
    // it over the target on commit; it cannot be opened when the folder is
    // missing, and a failed write discards the temporary file.
    QSaveFile out(m_takeTarget);
    if (!out.open(QIODevice::WriteOnly))
        return;
    if (out.write(wavHeader(quint32(dataBytes))) != WavFormat::HeaderSize) {
        out.cancelWriting();
        return;
    }
    qint64 left = dataBytes;
    QByteArray chunk;
    while (left > 0) {
        chunk = in.read(qMin(left, CopyChunk));
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return;
        }
        left -= chunk.size();
    }
    out.commit();
}

void AudioRecorder::close()
{
    if (m_state == State::NotOpen)
        return;
    stop();
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    m_source->stop();
    m_source.reset();
    m_input = nullptr;
    m_level = 0.0f;
    m_take.reset(); // removes the temporary file
    m_takeBytes = 0;
    m_takeTarget.clear();
    setState(State::NotOpen);
}

void AudioRecorder::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace corvane
