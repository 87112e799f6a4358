#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "MeterCore/FileDescriptor.h"

namespace tallyvane::ChildSpawn {

// A pipe whose two ends are close-on-exec and numbered above the standard streams, so that the
// child's dup2s onto 0, 1 and 2 can never overwrite one another (even when this process runs with
// its standard streams closed) and no tool started meanwhile by another thread inherits them. The
// end this process keeps is non-blocking.
struct Pipe {
    FileDescriptor reading;
    FileDescriptor writing;
};
enum class KeptEnd { reading, writing };
Pipe makePipe(KeptEnd kept);

// Starts `executable` (absolute, no shell) with `arguments` in its own process group, its signal
// mask empty and every signal at its default. No `environment` inherits this process's; a given map
// is the whole environment. Standard input is `input`'s reading end, or /dev/null without one;
// standard output and error are the writing ends of `output` and `errors`. Nothing else this
// process opened reaches the child. Throws MeterError::unavailable("Could not start the bundled
// component.") when the tool cannot be started (also for texts holding NUL, or a variable name
// holding "=").
pid_t spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::optional<std::map<std::string, std::string>>& environment,
    const std::optional<std::filesystem::path>& cwd, const Pipe* input, const Pipe& output, const Pipe& errors);

} // namespace tallyvane::ChildSpawn
