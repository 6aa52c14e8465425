#pragma once

// What the whole process sets up in GStreamer, once, for Qt Multimedia's
// player: the GStreamer backend pinned, GStreamer's PulseAudio device
// provider kept off (it leaks on every play), and a hook that sees every
// element as it is made, which gives each audio sink the player's buffer
// and its silence around each stream, holds decoded streams back around
// setSource, and raises the MIDI synthesiser's gain.

#include <chrono>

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
// sync, and behind the end of each stream a buffer's worth of silence; a
// sink made on a thread with a SinkStartRegistration also starts at its
// moment (see addSilenceAroundStream).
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
// so a MIDI call sounds about as loud as an MP3 call, and makes decoder
// bins hold their streams back while a StreamsHeldBack lives.
void setAudioSinkBuffer(std::chrono::microseconds bufferTime, std::chrono::microseconds periodTime);

// How many audio sinks have been given that buffer so far in this process.
int audioSinksTuned();

} // namespace corvane
