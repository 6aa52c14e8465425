#pragma once

// The moment an entry's first sample is to sound, carried from the backend
// that plays the entry to the audio sink Qt makes for it.
//
// Qt 6.4's player gives no handle on its GStreamer pipeline or sink: not
// through QMediaPlayer, not through QAudioOutput, and it names every
// player's elements alike ("playerPipeline", "audiosink"). What ties a sink
// to its backend is where Qt makes it: inside QAudioOutput's constructor,
// on the thread that constructs it, which is the backend's own thread (one
// backend, one entry, one thread). So the backend registers its moment for
// its thread (SinkStartRegistration), and as a sink is made there it is
// handed that moment (see addSilenceAroundStream).

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace corvane {

// When the first sample of an entry is to sound. The backend's thread sets
// it as the entry is asked to play; the sink's streaming thread reads it as
// the sink starts playing. Until it is set it lies in the past.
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

// While it lives, every audio sink made on `thread` starts at `start`:
// once it plays, it writes silence up to that moment ahead of the first
// sample (the lead-in, StartLeadIn, when the moment is nearer or has
// passed), so the sound server starts the first sample on it, however long
// the work of starting took. Needs setAudioSinkBuffer's hook.
class SinkStartRegistration
{
public:
    SinkStartRegistration(std::thread::id thread, std::shared_ptr<const SoundStart> start);
    ~SinkStartRegistration();
    SinkStartRegistration(const SinkStartRegistration &) = delete;
    SinkStartRegistration &operator=(const SinkStartRegistration &) = delete;

    // The moment registered for sinks made on `thread`; null when none is.
    static std::shared_ptr<const SoundStart> startOfSinksMadeOn(std::thread::id thread);

private:
    std::thread::id m_thread;
    std::shared_ptr<const SoundStart> m_start;
};

} // namespace corvane
