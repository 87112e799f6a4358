#pragma once

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <unistd.h>

namespace tallyvane {

// Whether `call`, which meets the FIFO at `fifo`, returns within a few seconds. A call that waits
// for a writer there is then released (a writer opens and closes the FIFO), so a failing test ends
// instead of hanging the run.
inline bool returnsWithoutWaitingOnFifo(const std::filesystem::path& fifo, const std::function<void()>& call)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    done.get();
    return false;
}

} // namespace tallyvane
