#include "Platform/Qt/SystemJournal.h"

#include <string>

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <fmt/format.h>
#include <systemd/sd-journal.h>

namespace tallyvane::SystemJournal {

namespace {

// libsystemd reports success when this socket is missing (no journald: a container, a minimal
// system), so the message would reach nothing.
bool journalListens()
{
    struct stat info { };
    return ::stat("/run/systemd/journal/socket", &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

void send(Priority priority, std::string_view category, std::string_view message)
{
    const std::string text(message);
    const std::string field = "TALLYVANE_CATEGORY=" + std::string(category);
    const int level = priority == Priority::error ? LOG_ERR : LOG_INFO;
    // The messages are ours, but "%s" keeps any percent sign in them a plain character.
    if (journalListens()
        && sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%d", level, "SYSLOG_IDENTIFIER=tallyvane", "%s",
               field.c_str(), nullptr)
            >= 0)
        return;
    // Standard error is for what a user must see; the program keeps its routine events in its own
    // runtime journal.
    if (priority != Priority::error)
        return;
    const auto line = fmt::format("tallyvane [{}] {}\n", category, message);
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

} // namespace tallyvane::SystemJournal
