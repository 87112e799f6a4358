/*
 * Holds the checks in memory and hands a copy to a background writer after each change, so callers
 * do not wait for the disk. Loading and recording both end in prune, which limits the list by age
 * and by count. Without a file the list works the same but is not saved.
 */
#include "Tallyvane/System/InternetCheckHistory.h"

#include "MeterCore/StoredBounds.h"
#include "MeterCore/StoredFile.h"
#include "Tallyvane/Model/CoalescingWriter.h"

namespace tallyvane {

InternetCheckHistory::InternetCheckHistory(std::optional<std::filesystem::path> file, const Clock& clock)
    : m_file(std::move(file))
    , m_clock(clock)
    , m_writer(std::make_unique<CoalescingWriter>("tv-netchk-save"))
{
    if (!m_file)
        return;
    // A file that yields no list starts the history empty.
    m_checks = StoredFile::load<std::vector<InternetCheck>>(*m_file, kMaxFileBytes, m_clock.now())
                   .value_or(std::vector<InternetCheck> {});
    prune(m_clock.now());
}

InternetCheckHistory::~InternetCheckHistory() = default;

bool InternetCheckHistory::record(bool success, double milliseconds)
{
    if (!StoredBounds::isStorableTotal(milliseconds, StoredBounds::Total::duration))
        return false;
    const Date now = m_clock.now();
    m_checks.push_back(InternetCheck { now, milliseconds, success });
    prune(now);
    save();
    return true;
}

void InternetCheckHistory::clear()
{
    m_checks.clear();
    save();
}

void InternetCheckHistory::save()
{
    if (!m_file)
        return;
    // Fail soft: the former file stays; the next check writes again.
    m_writer->submit(m_file->string(), [copy = m_checks, file = *m_file]() mutable {
        // The task owns its copy, so dropping the oldest quarter to fit the size limit leaves
        // m_checks untouched.
        StoredFile::saveJsonIgnoringFailure(
            copy, file, kMaxFileBytes, [&copy] { return StoredFile::dropOldestQuarter(copy); });
    });
}

void InternetCheckHistory::flush()
{
    m_writer->flush();
}

void InternetCheckHistory::prune(Date now)
{
    const Date oldest = now - Seconds(kKeepSeconds);
    // A check exactly 86,400 s old is dropped too.
    std::erase_if(m_checks, [oldest](const InternetCheck& check) { return check.time <= oldest; });
    // New checks are appended, so the surplus at the front is the oldest.
    if (m_checks.size() > kMaxChecks)
        m_checks.erase(m_checks.begin(), m_checks.end() - static_cast<std::ptrdiff_t>(kMaxChecks));
}

} // namespace tallyvane
