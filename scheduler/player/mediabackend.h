#pragma once

#include <chrono>

namespace corvane {

// Pins Qt Multimedia to its GStreamer backend: newer Qt defaults to FFmpeg,
// whose Qt 6.4 backend reports Playing for files it cannot play. A value
// already in QT_MEDIA_BACKEND is left alone. Call it before the application
// object exists; the backend is chosen once, on first use.
void pinMediaBackend();

// Gives every GStreamer audio sink created from now on in this process a
// ring buffer of `bufferTime` in periods of `periodTime`.
//
// Qt's player pipeline counts as live (its input selectors sync to the
// clock), so an audio sink delays the first sample by its whole buffer plus
// 20 ms; with GStreamer's default of 200 ms a call would start about a fifth
// of a second late. Safe to call more than once; the last values win.
//
// The same hook raises the gain of GStreamer's MIDI synthesiser (fluiddec),
// so a MIDI call sounds about as loud as an MP3 call.
void setAudioSinkBuffer(std::chrono::microseconds bufferTime, std::chrono::microseconds periodTime);

// How many audio sinks have been given that buffer so far in this process.
int audioSinksTuned();

} // namespace corvane
