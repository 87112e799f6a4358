#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "MeterCore/Generation.h"
#include "Tallyvane/Model/GenerationTable.h"
#include "Tallyvane/Model/LoopTask.h"

namespace tallyvane {

// The loops of a family by key (one refresh loop per model kind): at most one handle per key.
// Starting a key's loop cancels the one it replaces; cancel() also removes the entry. Dropping the
// table cancels every loop. Main thread only.
//
// Registering a loop:
//     tasks.start(kind, [&](std::stop_token stop) { return runLoop(LoopGuard(...stop...), ...); });
// Restarting one so that a result the old loop still has in flight is dropped:
//     tasks.replace(kind, epochs, [&](std::stop_token stop, Generation generation) { ... });
class TaskTable {
public:
    TaskTable() = default;
    ~TaskTable() { cancelAll(); }
    TaskTable(const TaskTable&) = delete;
    TaskTable& operator=(const TaskTable&) = delete;

    // Cancels the key's loop, if any, and starts body(stop) in its place (see LoopTask::start).
    template <class Body> void start(const std::string& key, Body&& body)
    {
        cancel(key);
        LoopTask task;
        task.start(std::forward<Body>(body));
        // Looked up again: the body ran before its first wait and may have changed the table.
        m_tasks[key] = std::move(task);
    }

    // Cancels the key's loop, advances the key's generation in `generations` and starts
    // body(stop, generation) with the new value. Returns that value.
    template <class Body> Generation replace(const std::string& key, GenerationTable& generations, Body&& body)
    {
        cancel(key);
        const Generation generation = generations.advance(key);
        start(key, [&](std::stop_token stop) { return std::forward<Body>(body)(std::move(stop), generation); });
        return generation;
    }

    // Cancels the key's loop and removes its entry; nothing when there is none.
    void cancel(std::string_view key);
    void cancelAll();

    // A handle is held for the key (running, or ended and not yet removed).
    bool contains(std::string_view key) const { return m_tasks.find(key) != m_tasks.end(); }
    bool running(std::string_view key) const;

private:
    std::map<std::string, LoopTask, std::less<>> m_tasks;
};

} // namespace tallyvane
