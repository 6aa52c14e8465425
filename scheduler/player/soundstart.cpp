// The table of moments registered by backends for the sinks made on their
// threads (why Qt leaves no other way: soundstart.h).

#include "soundstart.h"

#include "threadregistry.h"

#include <utility>

namespace corvane {

namespace {

// Never freed: a backend thread left behind at exit may still end its
// registration after static objects are gone.
ThreadRegistry<const SoundStart> &registeredStarts()
{
    static auto *registry = new ThreadRegistry<const SoundStart>;
    return *registry;
}

} // namespace

SinkStartRegistration::SinkStartRegistration(std::thread::id thread, std::shared_ptr<const SoundStart> start)
    : m_thread(thread)
    , m_start(std::move(start))
{
    registeredStarts().add(m_thread, m_start);
}

SinkStartRegistration::~SinkStartRegistration()
{
    registeredStarts().remove(m_thread, m_start.get());
}

std::shared_ptr<const SoundStart> SinkStartRegistration::startOfSinksMadeOn(std::thread::id thread)
{
    return registeredStarts().find(thread);
}

} // namespace corvane
