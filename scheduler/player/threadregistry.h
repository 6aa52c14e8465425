#pragma once

// A table of objects, each registered under the thread it serves, that code
// running on that thread finds again. GStreamer's hooks tell nothing about
// who made an element but the thread it was made on, and the player makes
// each entry's elements on a thread of its own: this is how an object that
// belongs to that thread meets the elements made there. The table is read
// as elements are made, on any thread.

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {

template<typename T>
class ThreadRegistry
{
public:
    // Registers `object` for `thread`; it replaces one registered before.
    void add(std::thread::id thread, std::shared_ptr<T> object)
    {
        const std::lock_guard lock(m_mutex);
        remove(lock, thread);
        m_entries.emplace_back(thread, std::move(object));
    }

    // Takes `object` out again, unless another has replaced it.
    void remove(std::thread::id thread, const T *object)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto &entry) {
            return entry.first == thread && entry.second.get() == object;
        });
        if (found != m_entries.end())
            m_entries.erase(found);
    }

    // What is registered for `thread`; null when nothing is.
    std::shared_ptr<T> find(std::thread::id thread) const
    {
        const std::lock_guard lock(m_mutex);
        for (const auto &[owner, object] : m_entries) {
            if (owner == thread)
                return object;
        }
        return {};
    }

private:
    void remove(const std::lock_guard<std::mutex> &, std::thread::id thread)
    {
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [thread](const auto &entry) { return entry.first == thread; }),
                        m_entries.end());
    }

    mutable std::mutex m_mutex;
    std::vector<std::pair<std::thread::id, std::shared_ptr<T>>> m_entries;
};

} // namespace corvane
