#include "MeterCore/ThreadName.h"

#include <pthread.h>

namespace tallyvane::ThreadName {

void nameThisThread(std::string_view name)
{
    const std::string kept(name.substr(0, kMaxBytes));
    ::pthread_setname_np(::pthread_self(), kept.c_str()); // a name is a help: a refusal changes nothing
}

std::string ofThisThread()
{
    char name[kMaxBytes + 1] = {};
    if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0)
        return {};
    return name;
}

} // namespace tallyvane::ThreadName
