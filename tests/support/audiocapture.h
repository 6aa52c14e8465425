#pragma once

#include "toneanalysis.h"

#include <QAudioFormat>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>

#include <limits>
#include <memory>
#include <vector>

class QAudioSource;
class QIODevice;

namespace corvane::testsupport {

// Records the loopback input (what plays into the test sink) into memory as
// mono floats, the average of the channels. 48 kHz stereo Int16 when the
// device takes it, else 44.1 kHz.
//
// Each captured frame is tied to the monotonic clock (nowNs()): the capture
// keeps the earliest plausible arrival time of its data, so a test can mark
// the instant it issued a command and find that instant in the capture.
class AudioCapture : public QObject
{
    Q_OBJECT
public:
    explicit AudioCapture(QObject *parent = nullptr);
    ~AudioCapture() override;

    // How much the sound server hands over at a time, in milliseconds
    // (default 20); takes effect at the next start(). The server's test sink
    // renders in blocks no longer than this, so it also bounds how late a new
    // sound can begin in the capture: a benchmark that times onsets to the
    // millisecond asks for a short one.
    void setPeriodMs(int ms) { m_periodMs = ms; }
    int periodMs() const { return m_periodMs; }

    // Starts recording; false with the reason in *error when it cannot.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const;

    int sampleRate() const { return m_format.sampleRate(); }
    QAudioFormat format() const { return m_format; }

    qsizetype frames() const { return qsizetype(m_mono.size()); }
    const std::vector<float> &mono() const { return m_mono; }
    // The frames [from, to) clipped to what was captured.
    Samples span(qsizetype from, qsizetype to = std::numeric_limits<qsizetype>::max()) const;

    qsizetype msToFrames(double ms) const;
    double framesToMs(qsizetype frames) const;

    // The monotonic clock the capture is tied to, in nanoseconds.
    static qint64 nowNs();
    // Estimated capture frame of a monotonic instant, and back.
    qsizetype frameAt(qint64 monotonicNs) const;
    qint64 timeOfFrame(qsizetype frame) const;
    qsizetype frameNow() const { return frameAt(nowNs()); }
    // How much later than the promptest block the latest of the blocks
    // holding frames `from` to `to` came in, in milliseconds. The test sink
    // renders on a timer: when the sound server wakes late it renders the
    // time it missed at once, and a stream that began meanwhile lands at
    // the start of that late block, up to this much earlier in the capture
    // than it really began; everything the stream plays after is shifted
    // with it. A check that a sound did not begin early allows for the
    // blocks from the command to the sound.
    double renderLatenessMs(qsizetype from, qsizetype to) const;

    // Runs the event loop until at least `frames` are captured. False on timeout.
    bool waitForFrames(qsizetype frames, int timeoutMs = 10000);
    // Runs the event loop until the capture covers `ms` after now.
    bool waitForMs(int ms);
    // Runs the event loop until the tone stands at minDb or more somewhere from
    // `from` on; returns the first frame of the window that holds it, or -1
    // after timeoutMs.
    qsizetype waitForTone(double frequency, double minDb, qsizetype from, int timeoutMs);
    // Runs the event loop until, from `from` on, `quietMs` have passed with no
    // sample reaching thresholdDb; returns the first frame of that quiet
    // stretch, or -1 after timeoutMs.
    qsizetype waitForQuiet(qsizetype from, int quietMs, double thresholdDb, int timeoutMs);

private:
    void readAvailable();

    std::unique_ptr<QAudioSource> m_source;
    // The source owns it, and may drop it when the sound server goes away.
    QPointer<QIODevice> m_io;
    QAudioFormat m_format;
    std::vector<float> m_mono;
    qint64 m_originNs = std::numeric_limits<qint64>::max();
    // Each block read: its first frame and when it came in.
    struct Block {
        qsizetype firstFrame;
        qint64 arrivalNs;
    };
    std::vector<Block> m_blocks;
    int m_periodMs = 20;
};

} // namespace corvane::testsupport
