#include "Tallyvane/System/InternetCheckHistory.h"

#include <cmath>

#include "MeterCore/AppFiles.h"
#include "Tallyvane/Model/CoalescingWriter.h"

namespace tallyvane {

InternetCheckHistory::InternetCheckHistory(std::optional<std::filesystem::path> file, const Clock& clock)
    : m_file(std::move(file))
    , m_clock(clock)
    , m_writer(std::make_unique<CoalescingWriter>())
{
    if (!m_file)
        return;
    const auto bytes = AppFiles::readBytes(*m_file, kMaxFileBytes);
    if (!bytes)
        return;
    try {
        m_checks = nlohmann::json::parse(*bytes).get<std::vector<InternetCheck>>();
    } catch (const std::exception&) {
        m_checks.clear();
        return;
    }
    prune(m_clock.now());
}

InternetCheckHistory::~InternetCheckHistory() = default;

bool InternetCheckHistory::record(bool success, double milliseconds)
{
    if (!std::isfinite(milliseconds) || milliseconds < 0)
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
    auto copy = std::make_shared<const std::vector<InternetCheck>>(m_checks);
    m_writer->submit(m_file->string(), [copy, file = *m_file] {
        try {
            AppFiles::write(*copy, file);
        } catch (const std::exception&) {
            // Fail soft: the former file stays; the next check writes again.
        }
    });
}

void InternetCheckHistory::flush()
{
    m_writer->flush();
}

void InternetCheckHistory::prune(Date now)
{
    const Date oldest = now - Seconds(kKeepSeconds);
    std::erase_if(m_checks, [oldest](const InternetCheck& check) { return check.time <= oldest; });
    if (m_checks.size() > kMaxChecks)
        m_checks.erase(m_checks.begin(), m_checks.end() - static_cast<std::ptrdiff_t>(kMaxChecks));
}

} // namespace tallyvane
