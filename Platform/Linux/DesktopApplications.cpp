/*
 * Matches processes to installed desktop applications. The data folders are walked once, on first
 * need, into a catalogue, and a process is looked up in it first by the application id its origin
 * gives, then by the name of its executable. A walk over the processes keeps each answer under pid
 * and start time and replaces the kept map at its end, guarded by one mutex. A lookup of a single
 * file name bypasses the catalogue and reads the entry from disk.
 */
#include "Platform/Linux/DesktopApplications.h"

#include <cstdlib>
#include <set>
#include <string_view>

#include "BandwidthCore/DesktopEntry.h"
#include "MeterCore/AppFiles.h"
#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/Utf8Text.h"
#include "Platform/Linux/ProcessOriginReader.h"
#include "Platform/Linux/SocketOwnerMap.h"

namespace tallyvane {

namespace {

// Entries live in applications/ and at most a few folders below it.
constexpr int kMaxFolderDepth = 3;

std::vector<std::filesystem::path> dataFoldersFromEnvironment()
{
    std::vector<std::filesystem::path> folders;
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        const auto colon = list.find(':');
        // Empty and relative parts are skipped: "/a::b:/c" gives /a and /c.
        if (const auto folder = list.substr(0, colon); folder.starts_with('/'))
            folders.emplace_back(folder);
        if (colon == std::string_view::npos)
            break;
        list.remove_prefix(colon + 1);
    }
    // The user's folder goes last, and lookups take the first match, so a system entry stands
    // before a user entry of the same id. A relative XDG_DATA_HOME counts as unset and falls back
    // to HOME.
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home == '/')
        folders.emplace_back(home);
    else if (const char* user = std::getenv("HOME"); user && *user == '/')
        folders.push_back(std::filesystem::path(user) / ".local/share");
    return folders;
}

std::optional<DesktopApplication> readEntry(const std::filesystem::path& file, std::string id)
{
    const auto text = AppFiles::readBytes(file, DesktopEntry::kMaxBytes);
    if (!text)
        return std::nullopt;
    return DesktopEntry::parse(*text, std::move(id), file.string());
}

} // namespace

DesktopApplications::DesktopApplications()
    : DesktopApplications(dataFoldersFromEnvironment(), "/proc")
{
}

DesktopApplications::DesktopApplications(std::vector<std::filesystem::path> dataFolders, std::filesystem::path proc)
    : m_dataFolders(std::move(dataFolders))
    , m_proc(std::move(proc))
{
}

const std::vector<DesktopApplication>& DesktopApplications::catalogue() const
{
    // The list is not changed after this, so callers may hold the reference without a lock for as
    // long as this object lives. Entries installed later do not appear in it.
    std::call_once(m_catalogueOnce, [this] { m_catalogue = readCatalogue(); });
    return m_catalogue;
}

std::vector<DesktopApplication> DesktopApplications::readCatalogue() const
{
    std::vector<DesktopApplication> catalogue;
    std::set<std::string> ids;
    std::size_t read = 0;
    for (const auto& folder : m_dataFolders) {
        const auto applications = folder / "applications";
        std::error_code error;
        auto it = std::filesystem::recursive_directory_iterator(
            applications, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            // Files directly in applications/ have depth 0, so applications/a/b/c/x.desktop (depth
            // 3) is still seen, while a folder beside it is not entered.
            if (it.depth() >= kMaxFolderDepth)
                it.disable_recursion_pending();
            const auto& path = it->path();
            if (path.extension() != ".desktop" || !it->is_regular_file(error) || read >= kMaxEntries)
                continue;
            // Counted over all data folders and before the duplicate test, so the limit bounds the
            // files looked at, not the applications found.
            ++read;
            // The id of applications/kde/foo.desktop is "kde-foo".
            auto id = path.lexically_relative(applications).replace_extension().generic_string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (ids.contains(id))
                continue;
            // The id is taken only once an entry has parsed, so an unusable file does not hide a
            // good one of the same id in a later folder.
            if (auto application = readEntry(path, id)) {
                ids.insert(std::move(id));
                catalogue.push_back(std::move(*application));
            }
        }
    }
    return catalogue;
}

std::optional<DesktopApplication> DesktopApplications::installed(const std::string& fileName) const
{
    // The name becomes part of a path, so a slash is refused to stay inside applications/. An
    // entry in a subfolder, such as kde/foo.desktop, is therefore not found here under "kde-foo".
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos)
        return std::nullopt;
    for (const auto& folder : m_dataFolders) {
        if (auto application = readEntry(folder / "applications" / (fileName + ".desktop"), fileName))
            return application;
    }
    return std::nullopt;
}

std::optional<DesktopApplication> DesktopApplications::running(std::int64_t pid) const
{
    const auto origin = ProcessOriginReader::read(pid, m_proc);
    if (const auto id = ProcessAttribution::applicationId(origin.reading())) {
        const auto lowered = Utf8Text::asciiLowercase(*id);
        // An id that no entry carries is not the end: the search goes on by executable name below.
        for (const auto& application : catalogue()) {
            if (Utf8Text::asciiLowercase(application.id) == lowered)
                return application;
        }
    }
    if (!origin.path)
        return std::nullopt; // another user's process, or gone
    const auto executable = Utf8Text::asciiLowercase(ProcessAttribution::executableName({}, origin.path));
    for (const auto& application : catalogue()) {
        if ((application.exec && Utf8Text::asciiLowercase(DesktopEntry::program(*application.exec)) == executable)
            || (application.startupWMClass && Utf8Text::asciiLowercase(*application.startupWMClass) == executable))
            return application;
    }
    return std::nullopt;
}

std::vector<DesktopApplication> DesktopApplications::running() const
{
    std::lock_guard lock(m_seenMutex);
    std::vector<DesktopApplication> applications;
    std::set<std::string> ids;
    std::unordered_map<std::int64_t, Seen> seen;
    m_lookedUp = 0;
    for (const auto pid : SocketOwnerMap::listPids(m_proc)) {
        const auto start = ProcessOriginReader::startTicks(pid, m_proc);
        if (!start)
            continue; // gone
        auto known = m_seen.find(pid);
        // A pid can be reused, so the start time must match too: pid 500 kept with start 100 is
        // looked up again when it shows start 900. An answer of "no application" is kept as well.
        if (known == m_seen.end() || known->second.startTicks != *start) {
            ++m_lookedUp;
            known = m_seen.insert_or_assign(pid, Seen { *start, running(pid) }).first;
        }
        if (const auto& application = known->second.application; application && ids.insert(application->id).second)
            applications.push_back(*application);
        seen.insert(*known);
    }
    // The new map holds just the processes met in this walk, which drops those that have ended.
    m_seen = std::move(seen);
    return applications;
}

std::size_t DesktopApplications::lookedUp() const
{
    std::lock_guard lock(m_seenMutex);
    return m_lookedUp;
}

} // namespace tallyvane
