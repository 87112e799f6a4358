#include "Tallyvane/Model/TaskTable.h"

namespace tallyvane {

void TaskTable::cancel(std::string_view key)
{
    const auto found = m_tasks.find(key);
    if (found == m_tasks.end())
        return;
    // Taken out before it is cancelled, so the table is whole whatever the cancellation does.
    LoopTask task = std::move(found->second);
    m_tasks.erase(found);
    task.cancel();
}

void TaskTable::cancelAll()
{
    auto tasks = std::move(m_tasks);
    m_tasks.clear();
    for (auto& [key, task] : tasks)
        task.cancel();
}

bool TaskTable::running(std::string_view key) const
{
    const auto found = m_tasks.find(key);
    return found != m_tasks.end() && found->second.running();
}

} // namespace tallyvane
