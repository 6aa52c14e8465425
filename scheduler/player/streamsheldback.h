#pragma once

// Keeps Qt 6.4's setSource from deadlocking against the pipeline's
// streaming thread: while setSource runs, the decoder holds the streams it
// announces back, so the flushing seek setSource sends meets no output.

#include <memory>

typedef struct _GstElement GstElement;

namespace corvane {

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
// A StreamsHeldBack registers itself for the thread that makes it (Qt
// makes its decoder inside setSource, on the calling thread): while it
// lives, every decoder bin made on that thread holds the streams it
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

// When `element` is a decoder bin made on a thread with a StreamsHeldBack,
// makes it hold its streams back and returns true.
bool holdBackStreamsOf(GstElement *element);

} // namespace corvane
