/*
 * Gives long jobs a thread at a raised nice value and estimates how many cores the current load
 * leaves for them.
 */
#include "Tallyvane/ModelsUsage/LowPriorityWork.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "MeterCore/ThreadName.h"

namespace tallyvane::LowPriorityWork {

void run(const std::function<void()>& work)
{
    std::exception_ptr failure;
    std::thread worker([&] {
        ThreadName::nameThisThread("tv-usage-scan");
        // Per thread on Linux; a thread already nicer than this keeps its value (raising the
        // priority again would need a privilege).
        if (::getpriority(PRIO_PROCESS, ::gettid()) < kNiceness)
            ::setpriority(PRIO_PROCESS, ::gettid(), kNiceness);
        try {
            work();
        } catch (...) {
            // An exception leaving a thread function ends the process, so it is kept for the
            // caller. The join orders this write before the read, which needs no lock.
            failure = std::current_exception();
        }
    });
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

unsigned idleCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores
        = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : int(std::thread::hardware_concurrency());
    double load[1] = { 0 };
    const int busy = ::getloadavg(load, 1) == 1 && std::isfinite(load[0]) ? int(std::lround(load[0])) : 0;
    // With 8 cores and a load of 2.6, busy rounds to 3 and 5 remain; a load of 9 still gives 1.
    return unsigned(std::max(1, cores - busy));
}

} // namespace tallyvane::LowPriorityWork
