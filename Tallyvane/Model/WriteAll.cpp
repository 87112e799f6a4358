/*
 * Hands the whole buffer to POSIX write piece by piece, shortening the view by what each call took
 * until it is empty.
 */
#include "Tallyvane/Model/WriteAll.h"

#include <cerrno>

#include <unistd.h>

namespace tallyvane {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

} // namespace tallyvane
