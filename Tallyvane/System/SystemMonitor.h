#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "BandwidthCore/InternetCheck.h"
#include "MeterCore/Clock.h"

namespace tallyvane {

class DefaultsStore;
class InternetCheckHistory;

// The store of the whole-machine figures and of the internet-check history. Main thread only.
class SystemMonitor : public QObject {
    Q_OBJECT
public:
    struct Services {
        DefaultsStore& defaults;
        const Clock& clock = Clock::system();
        // The cache folder; none: AppFiles' "cache" folder, or no files when it cannot be made.
        std::optional<std::filesystem::path> cacheFolder = {};
    };

    explicit SystemMonitor(Services services, QObject* parent = nullptr);
    ~SystemMonitor() override;

    // The checks of the last day, oldest first.
    const std::vector<InternetCheck>& internetChecks() const;
    // Records one connectivity check while the response history is kept and the time is a finite
    // number of at least zero; the file is rewritten.
    void recordInternetCheck(bool success, double milliseconds);
    void saveInternetChecks();
    // "bandwidth.responseHistory"; switching it off stops recording and keeps the list.
    bool keepResponseHistory() const { return m_keepResponseHistory; }
    void setKeepResponseHistory(bool keep);

    // Empties the histories and saves their files.
    void clearHistory();
    // Waits until the files handed to the writers have landed (tests, shutdown).
    void flushWrites();

signals:
    void changed();

private:
    Services m_services;
    std::optional<std::filesystem::path> m_cacheFolder;
    bool m_keepResponseHistory = false;
    std::unique_ptr<InternetCheckHistory> m_checks;
};

} // namespace tallyvane
