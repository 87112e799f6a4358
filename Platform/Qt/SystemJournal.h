#pragma once

#include <string_view>

namespace tallyvane::SystemJournal {

enum class Priority { info, error };

// One message to the systemd journal under the identifier "tallyvane" and the given category
// (field TALLYVANE_CATEGORY). When the journal cannot be reached, errors go to standard error and
// other messages nowhere.
void send(Priority priority, std::string_view category, std::string_view message);

} // namespace tallyvane::SystemJournal
