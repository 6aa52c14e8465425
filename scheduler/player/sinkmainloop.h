#pragma once

// One idle PulseAudio sink of the process's own, open for the rest of the
// process, so that the main loop all pulsesinks share is never freed under
// a sink being set up on another thread.

typedef struct _GstElement GstElement;

namespace corvane {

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

// Whether `element` is that idle sink: it plays nothing, so the player's
// sink set-up leaves it as it is.
bool isAudioSinkMainLoopHolder(GstElement *element);

} // namespace corvane
