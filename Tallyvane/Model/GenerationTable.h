#pragma once

#include <map>
#include <string>
#include <string_view>

#include "MeterCore/Generation.h"

namespace tallyvane {

// One Generation per key (a model kind): a loop carries its key's value from its start and
// applies a result only while the table still holds that value. An entry, once made, is never
// removed; a missing one counts as zero. Main thread only.
class GenerationTable {
public:
    Generation current(std::string_view key) const;
    // Advances the key's entry by one (a missing entry becomes 1) and returns it.
    Generation advance(const std::string& key);
    // The key's current value, stored as its entry, so every key with a loop has one.
    Generation claim(const std::string& key);
    bool contains(std::string_view key) const { return m_entries.find(key) != m_entries.end(); }

private:
    std::map<std::string, Generation, std::less<>> m_entries;
};

} // namespace tallyvane
