// Decoded streams held back while setSource runs, so Qt 6.4's seek and the
// stream's output never meet (why: streamsheldback.h).

#include "streamsheldback.h"

#include "threadregistry.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <gst/gst.h>

namespace corvane {

struct StreamsHeldBack::State
{
    std::mutex mutex;
    std::condition_variable released;
    bool held = true;
    std::thread::id owner = std::this_thread::get_id();
};

namespace {

// The longest a decoded stream is held back: setSource takes milliseconds.
constexpr std::chrono::seconds LongestHoldBack{1};

// The StreamsHeldBack alive on each thread. Never freed: a backend thread
// left behind at exit may still end one after static objects are gone.
ThreadRegistry<StreamsHeldBack::State> &heldBackByThread()
{
    static auto *registry = new ThreadRegistry<StreamsHeldBack::State>;
    return *registry;
}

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

} // namespace

StreamsHeldBack::StreamsHeldBack()
    : m_state(std::make_shared<State>())
{
    heldBackByThread().add(m_state->owner, m_state);
}

StreamsHeldBack::~StreamsHeldBack()
{
    heldBackByThread().remove(m_state->owner, m_state.get());
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->held = false;
    }
    m_state->released.notify_all();
}

bool holdBackStreamsOf(GstElement *element)
{
    const gchar *type = G_OBJECT_TYPE_NAME(element);
    if (g_strcmp0(type, "GstURIDecodeBin") != 0 && g_strcmp0(type, "GstDecodeBin") != 0)
        return false;
    std::shared_ptr<StreamsHeldBack::State> state = heldBackByThread().find(std::this_thread::get_id());
    if (!state)
        return false;
    g_signal_connect_data(element, "pad-added", G_CALLBACK(holdStreamBack),
                          new std::shared_ptr<StreamsHeldBack::State>(std::move(state)), deleteHeldBack,
                          GConnectFlags(0));
    return true;
}

} // namespace corvane
