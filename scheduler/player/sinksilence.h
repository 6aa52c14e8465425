#pragma once

// Silence an audio sink is handed around each stream it plays, by a probe
// on its input: ahead of the first sample, up to the moment the entry is to
// sound, so a call starts on its moment however long starting took; and
// behind each stream's end, so the last samples are heard before Qt pauses
// the pipeline. The same probe keeps tag events from the sink, whose tag
// messages Qt 6.4 leaks.

#include "soundstart.h"

#include <chrono>
#include <memory>

typedef struct _GstElement GstElement;

namespace corvane {

// Puts the probe on `sink`'s input. With a `start`, the first buffer of
// the stream (and the first after each flush) goes out behind StartLeadIn
// of silence and then as much as reaches the moment; without one it plays
// at once. Behind the end of each stream go `endSilence` of silence: the
// sink's buffer and a period, so that what gets cut is silence.
void addSilenceAroundStream(GstElement *sink, std::shared_ptr<const SoundStart> start,
                            std::chrono::microseconds endSilence);

} // namespace corvane
