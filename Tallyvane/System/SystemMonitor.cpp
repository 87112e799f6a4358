#include "Tallyvane/System/SystemMonitor.h"

#include "MeterCore/AppFiles.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/System/InternetCheckHistory.h"

namespace tallyvane {

namespace {

constexpr const char* kResponseHistoryKey = "bandwidth.responseHistory";

std::optional<std::filesystem::path> cacheFolder(const std::optional<std::filesystem::path>& given)
{
    if (given)
        return given;
    try {
        return AppFiles::folder("cache");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> inFolder(const std::optional<std::filesystem::path>& folder, const char* name)
{
    if (!folder)
        return std::nullopt;
    return *folder / name;
}

} // namespace

SystemMonitor::SystemMonitor(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_cacheFolder(cacheFolder(m_services.cacheFolder))
    , m_keepResponseHistory(m_services.defaults.boolean(kResponseHistoryKey).value_or(false))
    , m_checks(
          std::make_unique<InternetCheckHistory>(inFolder(m_cacheFolder, "internet-checks.json"), m_services.clock))
{
}

SystemMonitor::~SystemMonitor() = default;

const std::vector<InternetCheck>& SystemMonitor::internetChecks() const
{
    return m_checks->checks();
}

void SystemMonitor::recordInternetCheck(bool success, double milliseconds)
{
    if (!m_keepResponseHistory)
        return;
    if (m_checks->record(success, milliseconds))
        emit changed();
}

void SystemMonitor::saveInternetChecks()
{
    m_checks->save();
}

void SystemMonitor::setKeepResponseHistory(bool keep)
{
    m_keepResponseHistory = keep;
    m_services.defaults.set(kResponseHistoryKey, DefaultsValue { keep });
    emit changed();
}

void SystemMonitor::clearHistory()
{
    m_checks->clear();
    emit changed();
}

void SystemMonitor::flushWrites()
{
    m_checks->flush();
}

} // namespace tallyvane
