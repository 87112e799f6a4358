#pragma once

#include <filesystem>
#include <functional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MeterCore/tests/support/TemporaryFolder.h"

namespace tallyvane {

// Exit status of runInPidNamespace when the namespace cannot be made.
inline constexpr int kNoPidNamespace = 10;

// Runs `body` in a forked process that is pid 1 of a new PID namespace, with the namespace's own
// /proc mounted (in a private mount table) at the folder it is given. Needs root. The process's
// exit status: what `body` returned, kNoPidNamespace, 11 when /proc could not be mounted, 13 when
// it did not end normally.
inline int runInPidNamespace(const std::function<int(const std::filesystem::path& proc)>& body)
{
    const auto mountPoint = makeTemporaryFolder("tallyvane-pidns-");
    const pid_t outer = ::fork();
    if (outer == 0) {
        // The new namespace takes in the next child only, as its pid 1.
        if (::unshare(CLONE_NEWNS | CLONE_NEWPID) != 0)
            ::_exit(kNoPidNamespace);
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        const pid_t inner = ::fork();
        if (inner == 0) {
            if (::mount("proc", mountPoint.c_str(), "proc", 0, nullptr) != 0)
                ::_exit(11);
            const int outcome = body(mountPoint);
            ::umount(mountPoint.c_str());
            ::_exit(outcome);
        }
        int status = 0;
        ::waitpid(inner, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 13);
    }
    int status = 0;
    const bool ended = outer > 0 && ::waitpid(outer, &status, 0) == outer;
    std::filesystem::remove(mountPoint);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : 13;
}

} // namespace tallyvane
