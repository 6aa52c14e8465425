#include "audiorecorder.h"

#include "audiolevel.h"
#include "diskqueue.h"
#include "pulsecapture.h"
#include "takefile.h"
#include "wavformat.h"

#include <QFileInfo>
#include <QSignalBlocker>

namespace corvane {

namespace {

// While recording without a take (its folder could not be written at
// "Open" or "Record"), the take is tried again this often, so a folder that
// appears, or a disk that is remounted, is recorded into from then on.
constexpr int TakeRetryMs = 5000;

// Silence for a gap goes to the disk thread in pieces of this many frames,
// so a long outage never asks for one huge block of memory.
constexpr qint64 SilencePieceFrames = 10 * 44100;

} // namespace

AudioRecorder::AudioRecorder(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentDateTime(); })
    , m_capture(new PulseCapture(this))
    , m_mailbox(std::make_shared<Mailbox>(this))
{
    connect(m_capture, &PulseCapture::readyRead, this, &AudioRecorder::readAvailable);
    connect(m_capture, &PulseCapture::statusChanged, this, &AudioRecorder::inputStatusChanged);
    m_monotonic.start();
    m_takeRetry.setInterval(TakeRetryMs);
    connect(&m_takeRetry, &QTimer::timeout, this, [this] {
        if (m_state != State::Recording || m_take || createTake())
            m_takeRetry.stop();
    });
}

AudioRecorder::~AudioRecorder()
{
    // Whoever listened may be half gone by now.
    const QSignalBlocker blocker(this);
    close();
    m_mailbox->detach();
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
    // A take always starts empty at "Open" and "Record" always goes on at
    // its end, so overwrite (1) and insert (0) give the same file.
    m_recordMode = mode;
}

void AudioRecorder::setInputDevice(const QByteArray &sourceName)
{
    m_capture->setSource(sourceName);
}

void AudioRecorder::setNow(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

bool AudioRecorder::isCapturing() const
{
    return m_capture->isCapturing();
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

void AudioRecorder::open()
{
    if (m_deviceType.compare(QLatin1String("WaveAudio"), Qt::CaseInsensitive) != 0)
        return;
    // Choosing the next programme while one records never drops the
    // recording: it is saved under its own name first. A take that was
    // stopped and not saved is dropped, as with a close.
    if (m_state == State::Recording && m_recordedBytes > 0) {
        stop();
        save();
    }
    if (m_state != State::NotOpen)
        close();

    m_target = m_fileName;
    m_recordedBytes = 0;
    m_saveAskedBytes = -1;
    m_saveFailed = false;
    createTake();
    // The input runs for as long as the device is open; "Record" and "stop"
    // only decide which of its blocks go into the take. So no stream set-up
    // delays a start, and the level meter shows the input while armed.
    m_capture->start();
    setState(State::Stopped);
    inputStatusChanged();
}

bool AudioRecorder::createTake()
{
    DiskResult result;
    auto take = TakeFile::create(m_target, m_now(), &result);
    if (!take) {
        RecorderEvent::Kind kind = RecorderEvent::Kind::FolderNotWritable;
        if (result.diskFull())
            kind = RecorderEvent::Kind::DiskFull;
        else if (result.folderMissing())
            kind = RecorderEvent::Kind::FolderMissing;
        if (!m_takeProblem) {
            m_takeProblem = true;
            report(kind, 0, result.text());
        }
        return false;
    }
    m_takeProblem = false;
    m_take = std::move(take);
    ++m_takeSerial;
    m_takePath = m_take->path();
    report(RecorderEvent::Kind::TakeOpened, 0, m_takePath);
    return true;
}

void AudioRecorder::record()
{
    if (m_state != State::Stopped)
        return;
    if (!m_take)
        createTake();
    // What has already arrived was sounding before "Record".
    readAvailable();
    if (m_take && m_recordedBytes == 0) {
        // The take's name carries the moment it started recording.
        const QDateTime now = m_now();
        const int serial = m_takeSerial;
        auto mailbox = m_mailbox;
        post([this, now, serial, mailbox](TakeFile &take) {
            take.restamp(now);
            mailbox->post([this, serial, path = take.path()] {
                if (serial == m_takeSerial)
                    m_takePath = path;
            });
        });
    }
    setState(State::Recording);
    if (m_inputLost || !m_capture->isCapturing()) {
        m_gapSinceMs = m_monotonic.elapsed();
        m_gapFrames = 0;
    }
    report(RecorderEvent::Kind::RecordingStarted);
    if (!m_take)
        m_takeRetry.start();
}

void AudioRecorder::readAvailable()
{
    const QByteArray block = m_capture->readAll();
    if (block.isEmpty())
        return;
    m_level = peakLevelInt16(block);
    if (m_state == State::Recording && m_take)
        appendToTake([block] { return block; });
    emit progressed();
}

void AudioRecorder::appendToTake(std::function<QByteArray()> makeBlock, qint64 bytes)
{
    if (bytes < 0)
        bytes = makeBlock().size();
    m_recordedBytes += bytes - bytes % BytesPerFrame;
    const int serial = m_takeSerial;
    auto mailbox = m_mailbox;
    post([this, makeBlock = std::move(makeBlock), serial, mailbox](TakeFile &take) {
        const TakeFile::AppendResult r = take.append(makeBlock());
        if (!r.replaced.isEmpty()) {
            mailbox->post([this, serial, replaced = r.replaced, path = take.path(), kept = take.dataBytes()] {
                if (serial != m_takeSerial)
                    return;
                m_takePath = path;
                report(RecorderEvent::Kind::FileReplaced, kept / BytesPerFrame, replaced, path);
            });
        }
        if (r.changed) {
            mailbox->post([this, serial, result = r.result, kept = take.dataBytes()] {
                if (serial != m_takeSerial)
                    return;
                if (result.ok())
                    report(RecorderEvent::Kind::WriteResumed, kept / BytesPerFrame);
                else if (result.diskFull())
                    report(RecorderEvent::Kind::DiskFull, kept / BytesPerFrame, result.text());
                else
                    report(RecorderEvent::Kind::WriteFailed, kept / BytesPerFrame, result.text());
            });
        }
    });
}

void AudioRecorder::fillGap()
{
    if (m_gapSinceMs < 0 || m_state != State::Recording)
        return;
    const qint64 nowMs = m_monotonic.elapsed();
    const qint64 frames = (nowMs - m_gapSinceMs) * WavFormat::SampleRate / 1000;
    m_gapSinceMs = nowMs;
    if (frames <= 0)
        return;
    m_gapFrames += frames;
    if (!m_take)
        return;
    // The silence is made on the disk thread, a piece at a time, so a long
    // outage never holds a huge block in memory.
    for (qint64 left = frames; left > 0; left -= SilencePieceFrames) {
        const qint64 bytes = qMin(left, SilencePieceFrames) * BytesPerFrame;
        appendToTake([bytes] { return QByteArray(bytes, '\0'); }, bytes);
    }
}

void AudioRecorder::stop()
{
    if (m_state != State::Recording)
        return;
    readAvailable();
    fillGap();
    m_gapSinceMs = -1;
    m_takeRetry.stop();
    // The file on disk is whole up to here even if nothing else follows.
    if (m_take) {
        post([](TakeFile &take) {
            take.refreshHeader();
            take.sync();
        });
    }
    setState(State::Stopped);
    report(RecorderEvent::Kind::RecordingStopped, framesRecorded());
}

void AudioRecorder::save()
{
    if (m_state == State::NotOpen)
        return;
    if (m_state == State::Recording) {
        readAvailable();
        fillGap();
    }
    // An empty take never replaces a file: last week's recording stays.
    if (!m_take || m_recordedBytes == 0) {
        report(RecorderEvent::Kind::NothingToSave);
        return;
    }
    // Nothing new since a save that worked: the file is as it should be.
    if (m_recordedBytes == m_saveAskedBytes && !m_saveFailed)
        return;
    m_saveAskedBytes = m_recordedBytes;
    const int serial = m_takeSerial;
    const QString target = QFileInfo(m_target).absoluteFilePath();
    auto mailbox = m_mailbox;
    post([this, serial, target, mailbox](TakeFile &take) {
        const DiskResult result = take.save();
        mailbox->post([this, serial, target, result, bytes = take.dataBytes(), path = take.path(),
                       beside = take.keptBeside(), replaced = take.takeReplaced()] {
            if (serial == m_takeSerial) {
                m_saveFailed = !result.ok();
                m_takePath = path;
            }
            const qint64 frames = bytes / BytesPerFrame;
            if (!replaced.isEmpty())
                report(RecorderEvent::Kind::FileReplaced, frames, replaced, path);
            if (!result.ok())
                report(RecorderEvent::Kind::SaveFailed, frames, result.text(), target);
            else if (!beside.isEmpty())
                report(RecorderEvent::Kind::SavedBeside, frames, beside, path);
            else
                report(RecorderEvent::Kind::Saved, frames, QString(), path);
        });
    });
}

void AudioRecorder::close()
{
    if (m_state == State::NotOpen)
        return;
    stop();
    m_capture->stop();
    m_takeRetry.stop();
    if (m_take) {
        auto mailbox = m_mailbox;
        post([this, mailbox](TakeFile &take) {
            take.close();
            const QString replaced = take.takeReplaced();
            if (!replaced.isEmpty()) {
                mailbox->post([this, replaced, path = take.path(), kept = take.dataBytes()] {
                    report(RecorderEvent::Kind::FileReplaced, kept / BytesPerFrame, replaced, path);
                });
            }
        });
    }
    m_take.reset();
    ++m_takeSerial;
    m_takePath.clear();
    m_takeProblem = false;
    m_recordedBytes = 0;
    m_level = 0.0f;
    m_inputLost = false;
    m_gapSinceMs = -1;
    setState(State::NotOpen);
}

void AudioRecorder::inputStatusChanged()
{
    if (m_state == State::NotOpen)
        return;
    const QString problem = m_capture->problem();
    if (!m_capture->isCapturing() && !problem.isEmpty() && !m_inputLost) {
        // What came in before the loss goes first; the gap starts here.
        readAvailable();
        m_inputLost = true;
        m_level = 0.0f;
        if (m_state == State::Recording) {
            m_gapSinceMs = m_monotonic.elapsed();
            m_gapFrames = 0;
        }
        report(RecorderEvent::Kind::InputLost, framesRecorded(), problem);
        emit progressed();
    } else if (m_capture->isCapturing() && m_inputLost) {
        m_inputLost = false;
        fillGap();
        m_gapSinceMs = -1;
        report(RecorderEvent::Kind::InputBack, m_gapFrames);
        m_gapFrames = 0;
        emit progressed();
    }
}

void AudioRecorder::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void AudioRecorder::report(RecorderEvent::Kind kind, qint64 frames, const QString &detail, const QString &file)
{
    emit recorderEvent(RecorderEvent {kind, file.isEmpty() ? m_target : file, frames, detail});
}

void AudioRecorder::post(std::function<void(TakeFile &)> job)
{
    diskqueue::post([take = m_take, job = std::move(job)] { job(*take); });
}

} // namespace corvane
