#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tallyvane {

// The names of this process's threads as the kernel shows them, the way a per-thread reading of
// /proc sees them.
inline std::vector<std::string> threadNamesOfThisProcess()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

} // namespace tallyvane
