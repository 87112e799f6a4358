#pragma once

#include <string_view>

namespace tallyvane::SystemJournal {

enum class Priority { info, error };

// One message to the systemd journal under the identifier "tallyvane" and the given category
// (field TALLYVANE_CATEGORY); to standard error when the journal cannot be reached.
void send(Priority priority, std::string_view category, std::string_view message);

} // namespace tallyvane::SystemJournal
