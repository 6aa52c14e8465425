// The idle sink that keeps the PulseAudio sinks' shared main loop alive for
// the rest of the process (why: sinkmainloop.h).

#include "sinkmainloop.h"

#include <mutex>

#include <gst/gst.h>

namespace corvane {

namespace {

// The element name of the idle sink.
constexpr char MainLoopHolderName[] = "corvane-main-loop-holder";

// The idle sink, once it is open.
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

bool isAudioSinkMainLoopHolder(GstElement *element)
{
    return g_strcmp0(GST_ELEMENT_NAME(element), MainLoopHolderName) == 0;
}

} // namespace corvane
