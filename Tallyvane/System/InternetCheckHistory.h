#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "MeterCore/Clock.h"
#include "MeterCore/InternetCheck.h"

namespace tallyvane {

class CoalescingWriter;

// The connectivity checks of the last day, at most one a minute's worth, kept in
// "internet-checks.json". The file is rewritten after every recorded check on a worker; writes in
// a row coalesce and a failed one leaves the former file. Main thread only.
class InternetCheckHistory {
public:
    static constexpr double kKeepSeconds = 86'400;
    static constexpr std::size_t kMaxChecks = 1'440;
    static constexpr std::size_t kMaxFileBytes = 1'000'000;

    // Loads the file (none: nothing is read or written), keeping the checks of the last day.
    InternetCheckHistory(std::optional<std::filesystem::path> file, const Clock& clock);
    ~InternetCheckHistory();

    const std::vector<InternetCheck>& checks() const { return m_checks; }

    // Appends a check at the current time, prunes and saves; false (and nothing changes) when the
    // measured time is not a finite number of at least zero.
    bool record(bool success, double milliseconds);
    void clear();
    void save();
    // Waits until the pending write has landed.
    void flush();

private:
    void prune(Date now);

    std::optional<std::filesystem::path> m_file;
    const Clock& m_clock;
    std::vector<InternetCheck> m_checks;
    std::unique_ptr<CoalescingWriter> m_writer;
};

} // namespace tallyvane
