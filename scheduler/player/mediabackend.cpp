#include "mediabackend.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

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
    // When the first sample is to sound: that of the pipeline the sink is
    // in, looked up as the first buffer comes; null when it names none.
    std::shared_ptr<const SoundStart> start;
    bool lookedUp = false;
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

thread_local std::shared_ptr<const SoundStart> t_soundStart;

// The streams held back by the StreamsHeldBack alive on this thread, if any.
thread_local std::shared_ptr<StreamsHeldBack::State> t_streamsHeldBack;

// The longest a decoded stream is held back: setSource takes milliseconds.
constexpr std::chrono::seconds LongestHoldBack{1};

// Where a pipeline keeps the moment of the thread that made it. Qt makes
// its pipeline on the thread that plays the entry, but the sink inside it
// may be made later on one of GStreamer's own threads (as a decoder's
// output appears), so the sink finds the moment through its pipeline.
constexpr char SoundStartKey[] = "corvane-sound-start";

void deleteSoundStart(gpointer data)
{
    delete static_cast<std::shared_ptr<const SoundStart> *>(data);
}

std::shared_ptr<const SoundStart> soundStartOfPipeline(GstElement *element)
{
    GstObject *object = GST_OBJECT(gst_object_ref(element));
    while (GstObject *parent = gst_object_get_parent(object)) {
        gst_object_unref(object);
        object = parent;
    }
    std::shared_ptr<const SoundStart> start;
    if (auto *held = static_cast<std::shared_ptr<const SoundStart> *>(
            g_object_get_data(G_OBJECT(object), SoundStartKey)))
        start = *held;
    gst_object_unref(object);
    return start;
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
        if (!input.lookedUp) {
            input.lookedUp = true;
            if (GstElement *sink = gst_pad_get_parent_element(pad)) {
                input.start = soundStartOfPipeline(sink);
                gst_object_unref(sink);
            }
        }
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
        pushSilenceFor(pad, std::chrono::microseconds(g_bufferUs.load() + g_periodUs.load()));
        input.ownSilence = false;
        return GST_PAD_PROBE_OK;
    default:
        return GST_PAD_PROBE_OK;
    }
}

} // namespace

struct StreamsHeldBack::State
{
    std::mutex mutex;
    std::condition_variable released;
    bool held = true;
    std::thread::id owner = std::this_thread::get_id();
};

namespace {

void deleteHeldBack(gpointer data, GClosure *)
{
    delete static_cast<std::shared_ptr<StreamsHeldBack::State> *>(data);
}

// A decoder bin announces a stream ("pad-added"), on its streaming thread;
// this runs before the handler Qt connects later, which adds the output.
void holdStreamBack(GstElement *, GstPad *, gpointer data)
{
    StreamsHeldBack::State &state = **static_cast<std::shared_ptr<StreamsHeldBack::State> *>(data);
    // Announced on the thread that holds it back: nothing to wait for.
    if (std::this_thread::get_id() == state.owner)
        return;
    std::unique_lock lock(state.mutex);
    state.released.wait_for(lock, LongestHoldBack, [&state] { return !state.held; });
}

void onElementNew(GObject *, GstClockTime, GstElement *element)
{
    if (t_streamsHeldBack) {
        const gchar *type = G_OBJECT_TYPE_NAME(element);
        if (g_strcmp0(type, "GstURIDecodeBin") == 0 || g_strcmp0(type, "GstDecodeBin") == 0) {
            g_signal_connect_data(element, "pad-added", G_CALLBACK(holdStreamBack),
                                  new std::shared_ptr<StreamsHeldBack::State>(t_streamsHeldBack), deleteHeldBack,
                                  GConnectFlags(0));
            return;
        }
    }
    if (GST_IS_PIPELINE(element)) {
        if (t_soundStart)
            g_object_set_data_full(G_OBJECT(element), SoundStartKey,
                                   new std::shared_ptr<const SoundStart>(t_soundStart), deleteSoundStart);
        return;
    }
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
        auto *input = new SinkInput;
        gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_BUFFER),
                          onSinkInput, input, deleteSinkInput);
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

StreamsHeldBack::StreamsHeldBack()
    : m_state(std::make_shared<State>())
{
    t_streamsHeldBack = m_state;
}

StreamsHeldBack::~StreamsHeldBack()
{
    t_streamsHeldBack.reset();
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->held = false;
    }
    m_state->released.notify_all();
}

void startPipelinesMadeOnThisThreadAt(std::shared_ptr<const SoundStart> start)
{
    t_soundStart = std::move(start);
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
