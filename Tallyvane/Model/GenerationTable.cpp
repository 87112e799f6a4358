/*
 * Asking for a value adds nothing to the table, while advancing or claiming inserts a missing
 * entry. Callers get copies, which later advances leave unchanged.
 */
#include "Tallyvane/Model/GenerationTable.h"

namespace tallyvane {

Generation GenerationTable::current(std::string_view key) const
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? Generation {} : found->second;
}

Generation GenerationTable::advance(const std::string& key)
{
    auto& entry = m_entries[key];
    entry.advance();
    return entry;
}

Generation GenerationTable::claim(const std::string& key)
{
    return m_entries[key];
}

} // namespace tallyvane
