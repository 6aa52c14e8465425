#pragma once

#include <atomic>
#include <chrono>
#include <memory>

namespace corvane {

// Pins Qt Multimedia to its GStreamer backend: newer Qt defaults to FFmpeg,
// whose Qt 6.4 backend reports Playing for files it cannot play. A value
// already in QT_MEDIA_BACKEND is left alone. Call it before the application
// object exists; the backend is chosen once, on first use. It also keeps
// GStreamer's PulseAudio device provider off (keepPulseDeviceProviderOff).
void pinMediaBackend();

// Keeps GStreamer's PulseAudio device provider from being started in this
// process. Qt's GStreamer backend starts a device monitor over every
// provider when it is first used (it looks for cameras), and Qt lists audio
// devices and makes the player's sinks without it. That provider asks the
// sound server for its details on every event of every sink, source and
// stream, and never frees the request: eight requests of about 90 bytes
// were lost on every play. Call it before Qt Multimedia is first used
// (pinMediaBackend and setAudioSinkBuffer do); it changes nothing for a
// monitor already running. Safe to call more than once.
void keepPulseDeviceProviderOff();

// Whether GStreamer's PulseAudio device provider is running in this process.
bool pulseDeviceProviderRunning();

// Gives every GStreamer audio sink created from now on in this process a
// ring buffer of `bufferTime` in periods of `periodTime`, without clock
// sync, and behind the end of each stream a buffer's worth of silence.
//
// Qt's player pipeline counts as live (its input selectors sync to the
// clock): a syncing sink would hold the first sample back by its whole
// buffer plus 20 ms, and a player prepared paused ahead of time would play
// late by the time it sat ready. Without sync the sound server paces the
// samples and a call starts when play starts; the buffer is what rides out
// a busy moment. Without sync the sink also reports the end of a stream
// when its last samples are written, a buffer before they sound, and Qt
// then pauses the pipeline: the silence behind them is what gets cut off.
// Tag events stop at the sink (Qt 6.4 leaks the tag lists it is sent).
// Safe to call more than once; the last values win.
//
// The same hook raises the gain of GStreamer's MIDI synthesiser (fluiddec),
// so a MIDI call sounds about as loud as an MP3 call.
void setAudioSinkBuffer(std::chrono::microseconds bufferTime, std::chrono::microseconds periodTime);

// The moment the first sample of an entry is to sound. The thread that plays
// the entry sets it; the streaming thread of the entry's audio sink reads it
// when the sink starts playing. Until it is set it lies in the past.
class SoundStart
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    void set(TimePoint at) noexcept { m_ticks.store(at.time_since_epoch().count()); }
    TimePoint get() const noexcept { return TimePoint(TimePoint::duration(m_ticks.load())); }

private:
    std::atomic<TimePoint::rep> m_ticks{0};
};

// The longest silence a sink plays ahead of its first sample to wait for
// its SoundStart: a moment further out is taken for a mistake.
inline constexpr std::chrono::milliseconds LongestStartWait{1000};

// The silence every stream of a sink with a SoundStart begins with. The sink
// starts the sound server's stream as it starts to play, before its first
// write has arrived, and the stream asks for no data to be buffered before
// it runs: a server that renders a block in between and cannot take it
// back (PulseAudio's null sink with rewinds off, in the tests) skips that
// much of the stream's start. Measured there, one render block of 5 to
// 20 ms; this is what is skipped instead of the file's first sound.
inline constexpr std::chrono::milliseconds StartLeadIn{30};

// Every audio sink in a pipeline made on the calling thread from now on
// starts at the moment `start` names. Starting to play takes a few
// milliseconds on a good moment and several tens on a bad one; the sink
// takes them out of the sound: once it plays, it writes silence up to that moment ahead of the
// first sample (the lead-in, StartLeadIn, when the moment is nearer or has
// passed), so the sound server starts the first sample on it, wherever the
// start work ended. An empty pointer ends this for pipelines made later.
// Needs setAudioSinkBuffer's hook.
void startPipelinesMadeOnThisThreadAt(std::shared_ptr<const SoundStart> start);

// Qt 6.4's player connects a decoded stream to its audio output on the
// pipeline's streaming thread, as the decoder announces the stream, while
// setSource, on the calling thread, sends a flushing seek through the
// pipeline's outputs just after it sets the pipeline going. When the output
// is added between the two, each thread waits for a lock the other holds
// (the seek for the parser's stream lock, the streaming thread for the
// output's state lock): setSource never returns, the entry's thread is
// lost and its call stays silent. A thread descheduled at that moment on a
// busy machine meets it (once in about 230 opens).
//
// While a StreamsHeldBack lives on a thread, every decoder bin made on that
// thread (Qt makes its decoder inside setSource) holds the streams it
// announces back on their streaming thread until the StreamsHeldBack ends,
// or at most a second. Made around setSource, the seek finds no output to
// meet, and the stream is connected right after. Needs setAudioSinkBuffer's
// hook.
class StreamsHeldBack
{
public:
    StreamsHeldBack();
    ~StreamsHeldBack();
    StreamsHeldBack(const StreamsHeldBack &) = delete;
    StreamsHeldBack &operator=(const StreamsHeldBack &) = delete;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// How many audio sinks have been given that buffer so far in this process.
int audioSinksTuned();

// Keeps the PulseAudio sinks' shared main loop alive for the rest of the
// process, by holding one idle sink of its own open. Returns whether it is
// held; without a sound server it cannot be, and the next call tries again.
//
// GStreamer's pulsesink runs every sink of a process on one main loop,
// which it frees when the last sink closes; a sink being set up on another
// thread at that moment (its volume or device being set) locks the freed
// loop and aborts the process. Players on threads of their own meet that
// whenever one entry's sink closes as the next one's is made. The idle
// sink has a client name, and so a server connection, of its own: the
// players' sinks share theirs, which comes and goes with them, so a
// restarted server is met with a fresh connection. Call it before making a
// sink, from any thread; it never waits for another thread's attempt.
bool holdAudioSinkMainLoop();

} // namespace corvane
