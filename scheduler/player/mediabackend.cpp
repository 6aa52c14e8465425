#include "mediabackend.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <mutex>

#include <gst/gst.h>

namespace corvane {

void pinMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("gstreamer"));
    keepPulseDeviceProviderOff();
}

void keepPulseDeviceProviderOff()
{
    static const bool done = [] {
        gst_init(nullptr, nullptr);
        // A device monitor starts every provider of rank above none.
        if (GstPluginFeature *provider =
                gst_registry_lookup_feature(gst_registry_get(), "pulsedeviceprovider")) {
            gst_plugin_feature_set_rank(provider, GST_RANK_NONE);
            gst_object_unref(provider);
        }
        return true;
    }();
    Q_UNUSED(done);
}

bool pulseDeviceProviderRunning()
{
    gst_init(nullptr, nullptr);
    GstDeviceProviderFactory *factory = gst_device_provider_factory_find("pulsedeviceprovider");
    if (factory == nullptr)
        return false;
    // The factory makes one provider and hands out that one while it lives.
    GstDeviceProvider *provider = gst_device_provider_factory_get(factory);
    gst_object_unref(factory);
    if (provider == nullptr)
        return false;
    const bool started = gst_device_provider_is_started(provider);
    gst_object_unref(provider);
    return started;
}

namespace {

std::atomic<gint64> g_bufferUs{200000};
std::atomic<gint64> g_periodUs{10000};
std::atomic<int> g_tuned{0};

// fluidsynth's default gain of 0.2 leaves General MIDI music about 24 dB
// below a full-scale recording. At 2.0 a trumpet note at full velocity
// peaks about 4 dB below one, so MIDI calls sound about as loud as the MP3
// calls, and a six-note string chord at full velocity still stays just
// below full scale after the player's -6 dB (at 2.5 it clips).
constexpr gdouble kMidiSynthGain = 2.0;

// The element name of the idle sink of holdAudioSinkMainLoop().
constexpr char MainLoopHolderName[] = "corvane-main-loop-holder";

// A GStreamer tracer is the one public hook that sees every element as it
// is made, including the sink Qt builds inside its own pipeline.
struct SinkTuner
{
    GstTracer parent;
};

struct SinkTunerClass
{
    GstTracerClass parent;
};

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

// Hands the sink `durationUs` of silence after what it has been given. The
// buffer carries no time: a sink that does not sync plays it right after
// the last samples. Nothing happens for a format not in the table.
void appendSilence(GstPad *pad, gint64 durationUs)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr)
        return;
    const GstStructure *structure = gst_caps_get_structure(caps, 0);
    const gchar *format = gst_structure_get_string(structure, "format");
    int rate = 0;
    int channels = 0;
    gst_structure_get_int(structure, "rate", &rate);
    gst_structure_get_int(structure, "channels", &channels);
    const SampleFormat *known = nullptr;
    for (const SampleFormat &f : SinkFormats) {
        if (format != nullptr && g_strcmp0(format, f.name) == 0)
            known = &f;
    }
    gst_caps_unref(caps);
    if (known == nullptr || rate <= 0 || channels <= 0)
        return;
    const gsize frames = gsize(gint64(rate) * durationUs / 1000000);
    const gsize size = frames * gsize(channels) * gsize(known->bytes);
    GstBuffer *silence = gst_buffer_new_allocate(nullptr, size, nullptr);
    gst_buffer_memset(silence, 0, known->silence, size);
    gst_pad_chain(pad, silence);
}

// Events arriving at an audio sink.
GstPadProbeReturn onSinkEvent(GstPad *pad, GstPadProbeInfo *info, gpointer)
{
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
    case GST_EVENT_EOS:
        // Without clock sync the sink ends the stream as soon as its last
        // samples are written, up to a buffer before they sound, and Qt then
        // pauses the pipeline, which cuts off what is still queued (a 40 ms
        // click was heard for 15 ms, or not at all). A buffer's worth of
        // silence behind them is what gets cut instead; writing it waits, as
        // any write does, until there is room, that is until the last
        // samples are on their way out.
        appendSilence(pad, g_bufferUs.load() + g_periodUs.load());
        return GST_PAD_PROBE_OK;
    default:
        return GST_PAD_PROBE_OK;
    }
}

void onElementNew(GObject *, GstClockTime, GstElement *element)
{
    if (g_strcmp0(G_OBJECT_TYPE_NAME(element), "GstFluidDec") == 0) {
        g_object_set(element, "synth-gain", kMidiSynthGain, nullptr);
        return;
    }
    const GType audioBaseSink = g_type_from_name("GstAudioBaseSink");
    if (audioBaseSink == 0 || !g_type_is_a(G_OBJECT_TYPE(element), audioBaseSink))
        return;
    // The idle sink that holds the main loop plays nothing.
    if (g_strcmp0(GST_ELEMENT_NAME(element), MainLoopHolderName) == 0)
        return;
    const gint64 buffer = g_bufferUs.load();
    const gint64 period = g_periodUs.load();
    // Qt's pipeline counts as live, so a syncing sink holds the first sample
    // back by its whole buffer plus a processing deadline (about 70 ms), and
    // a sink that was prepared paused ahead of time plays late by exactly
    // the time it sat ready. Without sync the sink writes each sample to the
    // sound server as soon as it has it; the server paces playback, and
    // timing is set by when play starts, which is what a call needs.
    g_object_set(element, "buffer-time", buffer, "latency-time", period, "sync", FALSE, nullptr);
    if (GstPad *pad = gst_element_get_static_pad(element, "sink")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onSinkEvent, nullptr, nullptr);
        gst_object_unref(pad);
    }
    ++g_tuned;
}

void sinkTunerInit(GTypeInstance *instance, gpointer)
{
    gst_tracing_register_hook(reinterpret_cast<GstTracer *>(instance), "element-new",
                              G_CALLBACK(onElementNew));
}

GType sinkTunerType()
{
    static const GType type = g_type_register_static_simple(
        GST_TYPE_TRACER, "CorvaneAudioSinkTuner", sizeof(SinkTunerClass), nullptr,
        sizeof(SinkTuner), sinkTunerInit, GTypeFlags(0));
    return type;
}

// The idle sink of holdAudioSinkMainLoop(), once it is open.
std::mutex g_holderMutex;
GstElement *g_holder = nullptr;

} // namespace

bool holdAudioSinkMainLoop()
{
    std::unique_lock lock(g_holderMutex, std::try_to_lock);
    // Another thread is opening it now: that one's sink is about to hold
    // the loop anyway.
    if (!lock.owns_lock())
        return false;
    if (g_holder != nullptr)
        return true;
    gst_init(nullptr, nullptr);
    GstElement *sink = gst_element_factory_make("pulsesink", MainLoopHolderName);
    if (sink == nullptr)
        return false;
    g_object_set(sink, "client-name", "corvane-idle", nullptr);
    // Opening connects to the server; without one it fails at once and the
    // loop is given back.
    if (gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_SUCCESS) {
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
        return false;
    }
    // Open for the rest of the process; a server that goes away later only
    // leaves its connection dead, and the loop stays.
    g_holder = sink;
    return true;
}

int audioSinksTuned()
{
    return g_tuned.load();
}

void setAudioSinkBuffer(std::chrono::microseconds bufferTime, std::chrono::microseconds periodTime)
{
    g_bufferUs = gint64(bufferTime.count());
    g_periodUs = gint64(periodTime.count());
    // Qt initialises GStreamer on first use too; a second gst_init is a no-op.
    static const bool installed = [] {
        gst_init(nullptr, nullptr);
        keepPulseDeviceProviderOff();
        // Lives as long as the process: the hook list keeps a reference.
        GObject *tuner = static_cast<GObject *>(g_object_new(sinkTunerType(), nullptr));
        gst_object_unref(tuner);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace corvane
