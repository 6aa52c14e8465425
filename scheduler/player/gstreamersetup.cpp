// The process's one-time GStreamer set-up for the player, and the hook that
// sees every element as it is made (what each does and why: gstreamersetup.h).

#include "gstreamersetup.h"

#include "sinkmainloop.h"
#include "sinksilence.h"
#include "soundstart.h"
#include "streamsheldback.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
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

// An audio sink the player plays through, as it is made.
void tuneAudioSink(GstElement *sink)
{
    const gint64 buffer = g_bufferUs.load();
    const gint64 period = g_periodUs.load();
    // Qt's pipeline counts as live, so a syncing sink holds the first sample
    // back by its whole buffer plus a processing deadline (about 70 ms), and
    // a sink that was prepared paused ahead of time plays late by exactly
    // the time it sat ready. Without sync the sink writes each sample to the
    // sound server as soon as it has it; the server paces playback, and
    // timing is set by when play starts, which is what a call needs.
    g_object_set(sink, "buffer-time", buffer, "latency-time", period, "sync", FALSE, nullptr);
    // Qt makes the sink on the thread of the backend that plays the entry:
    // that backend's moment, if it registered one, is the sink's.
    addSilenceAroundStream(sink, SinkStartRegistration::startOfSinksMadeOn(std::this_thread::get_id()),
                           std::chrono::microseconds(buffer + period));
    ++g_tuned;
}

void onElementNew(GObject *, GstClockTime, GstElement *element)
{
    if (holdBackStreamsOf(element))
        return;
    if (g_strcmp0(G_OBJECT_TYPE_NAME(element), "GstFluidDec") == 0) {
        g_object_set(element, "synth-gain", kMidiSynthGain, nullptr);
        return;
    }
    const GType audioBaseSink = g_type_from_name("GstAudioBaseSink");
    if (audioBaseSink == 0 || !g_type_is_a(G_OBJECT_TYPE(element), audioBaseSink))
        return;
    // The idle sink that holds the main loop plays nothing.
    if (isAudioSinkMainLoopHolder(element))
        return;
    tuneAudioSink(element);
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

} // namespace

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
