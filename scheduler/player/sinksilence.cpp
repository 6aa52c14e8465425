// The probe on an audio sink's input that puts silence ahead of a stream's
// first sample, up to its moment, and behind its end (why: sinksilence.h).

#include "sinksilence.h"

#include <gst/gst.h>

#include <utility>

namespace corvane {

namespace {

// The raw sample formats an audio sink may be handed: bytes per sample and
// the byte that fills silence.
struct SampleFormat
{
    const char *name;
    int bytes;
    guint8 silence;
};
constexpr SampleFormat SinkFormats[] = {
    {"S16LE", 2, 0},    {"S16BE", 2, 0},    {"F32LE", 4, 0}, {"F32BE", 4, 0},
    {"S32LE", 4, 0},    {"S32BE", 4, 0},    {"S24LE", 3, 0}, {"S24BE", 3, 0},
    {"S24_32LE", 4, 0}, {"S24_32BE", 4, 0}, {"U8", 1, 0x80},
};

// Hands the sink `frames` frames of silence after what it has been given,
// and returns what the sink made of them. The buffer carries no time: a
// sink that does not sync plays it right after the last samples. Nothing
// happens for a format not in the table.
GstFlowReturn pushSilence(GstPad *pad, gint64 frames)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr)
        return GST_FLOW_OK;
    const GstStructure *structure = gst_caps_get_structure(caps, 0);
    const gchar *format = gst_structure_get_string(structure, "format");
    int channels = 0;
    gst_structure_get_int(structure, "channels", &channels);
    const SampleFormat *known = nullptr;
    for (const SampleFormat &f : SinkFormats) {
        if (format != nullptr && g_strcmp0(format, f.name) == 0)
            known = &f;
    }
    gst_caps_unref(caps);
    if (known == nullptr || channels <= 0 || frames <= 0)
        return GST_FLOW_OK;
    const gsize size = gsize(frames) * gsize(channels) * gsize(known->bytes);
    GstBuffer *silence = gst_buffer_new_allocate(nullptr, size, nullptr);
    gst_buffer_memset(silence, 0, known->silence, size);
    return gst_pad_chain(pad, silence);
}

// The sample rate the sink has been set to; 0 before it knows.
gint64 sinkRate(GstPad *pad)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr)
        return 0;
    int rate = 0;
    gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
    gst_caps_unref(caps);
    return rate;
}

GstFlowReturn pushSilenceFor(GstPad *pad, std::chrono::microseconds duration)
{
    return pushSilence(pad, sinkRate(pad) * duration.count() / 1000000);
}

// What the probe on one audio sink's input knows. Only the sink's
// streaming thread touches it, which also carries its events.
struct SinkInput
{
    // When the first sample is to sound; null when the sink has no moment.
    std::shared_ptr<const SoundStart> start;
    // The silence put behind the end of each stream.
    std::chrono::microseconds endSilence;
    // The first buffer of the stream, or of what followed a flush, has
    // gone through.
    bool started = false;
    // Silence of our own is being handed to the sink.
    bool ownSilence = false;
};

void deleteSinkInput(gpointer data)
{
    delete static_cast<SinkInput *>(data);
}

// The first buffer of a stream arriving at an audio sink with a moment to
// start at.
void waitForStart(GstPad *pad, SinkInput &input)
{
    input.started = true;
    input.ownSilence = true;
    // The lead-in goes first and waits in the sink in place of the first
    // sample while the pipeline is only paused (prepared ahead). Once it is
    // through, the pipeline plays, the stream runs and the sink writes as it
    // is given samples: the silence up to the moment is measured from then,
    // the lead-in counted in.
    if (pushSilenceFor(pad, StartLeadIn) == GST_FLOW_OK) {
        const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(
            input.start->get() - std::chrono::steady_clock::now() - StartLeadIn);
        if (wait > std::chrono::microseconds::zero() && wait <= LongestStartWait)
            pushSilenceFor(pad, wait);
    }
    input.ownSilence = false;
}

// Buffers and events arriving at an audio sink.
GstPadProbeReturn onSinkInput(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    SinkInput &input = *static_cast<SinkInput *>(data);
    if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
        if (input.ownSilence || input.started)
            return GST_PAD_PROBE_OK;
        if (input.start)
            waitForStart(pad, input);
        return GST_PAD_PROBE_OK;
    }
    const GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event == nullptr)
        return GST_PAD_PROBE_OK;
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_TAG:
        // The sink would post it as a tag message, and Qt 6.4's player takes
        // a reference to each message's tag list that it never gives back:
        // two lists (about 2 kB) were lost on every play. Nothing here reads
        // tags.
        return GST_PAD_PROBE_DROP;
    case GST_EVENT_FLUSH_STOP:
        // A flush (a seek, which Qt may make as it starts to play) drops
        // what was waiting: the first buffer after it waits for the moment
        // in its place, and once the moment has passed it plays after its
        // lead-in.
        input.started = false;
        return GST_PAD_PROBE_OK;
    case GST_EVENT_EOS:
        // Without clock sync the sink ends the stream as soon as its last
        // samples are written, up to a buffer before they sound, and Qt then
        // pauses the pipeline, which cuts off what is still queued (a 40 ms
        // click was heard for 15 ms, or not at all). A buffer's worth of
        // silence behind them is what gets cut instead; writing it waits, as
        // any write does, until there is room, that is until the last
        // samples are on their way out.
        input.ownSilence = true;
        pushSilenceFor(pad, input.endSilence);
        input.ownSilence = false;
        return GST_PAD_PROBE_OK;
    default:
        return GST_PAD_PROBE_OK;
    }
}

} // namespace

void addSilenceAroundStream(GstElement *sink, std::shared_ptr<const SoundStart> start,
                            std::chrono::microseconds endSilence)
{
    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    if (pad == nullptr)
        return;
    auto *input = new SinkInput{std::move(start), endSilence};
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_BUFFER),
                      onSinkInput, input, deleteSinkInput);
    gst_object_unref(pad);
}

} // namespace corvane
