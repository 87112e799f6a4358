#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace tallyvane {

// A long-lived tool that this process talks to over its standard input and output (an app server,
// a control session), with the guarantees of ProcessRunner: an absolute path without shell, its
// own process group, close-on-exec descriptors, a pidfd to watch it, and on terminate() SIGTERM to
// the whole group with SIGKILL 2 s later. The child stays unreaped until it has ended, so a signal
// never reaches a stranger.
//
// One reader thread per child polls standard output and error and the pidfd, and calls the
// handlers on that thread: output and errors with each chunk read, exited once with the exit
// code (the signal's number when a signal ended the tool) after the pipes were drained (at most
// 100 ms after the end). A handler may destroy the AsyncChild that calls it (through its owner's
// stop, say); no handler is called after that.
// write(), closeInput() and terminate() may be called from any thread.
class AsyncChild {
public:
    struct Handlers {
        std::function<void(std::string_view)> output;
        std::function<void(std::string_view)> errors;
        std::function<void(int code)> exited;
    };

    // Starts the tool. Throws MeterError::unavailable("Could not start the bundled component.").
    AsyncChild(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
        const std::optional<std::map<std::string, std::string>>& environment,
        const std::optional<std::filesystem::path>& cwd, Handlers handlers);
    // Returns at once: a tool that still runs gets its SIGTERM now, and ChildReaper sends the
    // SIGKILL 2 s later and reaps it. No handler is called once the destructor has returned (one
    // already running on the reader thread finishes first, unless it is the caller).
    ~AsyncChild();
    AsyncChild(const AsyncChild&) = delete;
    AsyncChild& operator=(const AsyncChild&) = delete;

    pid_t pid() const;
    // False once the tool has ended (it may not have been reaped yet).
    bool running() const;

    // Writes all bytes to the tool's standard input. Throws std::system_error when the input is
    // closed, the tool has closed its end (no SIGPIPE is raised), or the tool reads nothing for
    // 5 s while the pipe is full.
    void write(std::string_view bytes);
    // Closes standard input, the tool's sign to finish; further writes fail.
    void closeInput();
    // SIGTERM (and SIGCONT) to the group now, SIGKILL 2 s later unless the tool has been reaped.
    // The reader goes on until the tool is reaped and reports its exit.
    void terminate();

private:
    // What the reader thread uses; it outlives an AsyncChild destroyed from the reader's handlers.
    struct State;
    static void readUntilReaped(State& state);

    std::shared_ptr<State> m_state;
    std::thread m_reader;
};

} // namespace tallyvane
