#pragma once

#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "MeterCore/DesktopApplication.h"

namespace tallyvane {

// The desktop applications of this session: installed ones from the XDG desktop entries
// ($XDG_DATA_DIRS, then $XDG_DATA_HOME, each with "applications/"), running ones from /proc: a
// process runs as the application whose entry id its systemd unit or Flatpak sandbox names, or
// else whose entry starts its executable or names it as window class. A process's answer is kept
// for its life (pid and start), so a walk of the running applications reads one small file per
// process it has seen before. Any thread may call it.
class DesktopApplications final : public DesktopApplicationSource {
public:
    // At most this many entries are read, each at most DesktopEntry::kMaxBytes.
    static constexpr std::size_t kMaxEntries = 10'000;

    // The folders from the environment, in the order of their precedence for `installed`.
    DesktopApplications();
    DesktopApplications(std::vector<std::filesystem::path> dataFolders, std::filesystem::path proc);

    std::optional<DesktopApplication> running(std::int64_t pid) const override;
    std::vector<DesktopApplication> running() const override;
    std::optional<DesktopApplication> installed(const std::string& fileName) const override;

    // Every installed application, each id once (the first folder's entry wins).
    const std::vector<DesktopApplication>& catalogue() const;

    // How many processes the last walk of running() looked up afresh (tests).
    std::size_t lookedUp() const;

private:
    std::vector<DesktopApplication> readCatalogue() const;

    struct Seen {
        std::uint64_t startTicks = 0;
        std::optional<DesktopApplication> application;
    };

    std::vector<std::filesystem::path> m_dataFolders;
    std::filesystem::path m_proc;
    mutable std::once_flag m_catalogueOnce;
    mutable std::vector<DesktopApplication> m_catalogue;
    mutable std::mutex m_seenMutex;
    mutable std::unordered_map<std::int64_t, Seen> m_seen; // by pid
    mutable std::size_t m_lookedUp = 0;
};

} // namespace tallyvane
