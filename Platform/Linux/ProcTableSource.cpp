#include "Platform/Linux/ProcTableSource.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "MeterCore/Text.h"
#include "Platform/Linux/ProcFile.h"
#include "Platform/Linux/ProcPidFiles.h"
#include "Platform/Linux/ProcPidFormats.h"
#include "Platform/Linux/ProcTextFormats.h"
#include "SystemCore/HelperSnapshot.h"

namespace tallyvane {

namespace {

constexpr std::size_t kMaxStatBytes = 4096;
constexpr std::size_t kMaxStatusBytes = 16 * 1024;
constexpr std::size_t kMaxKeptStatFiles = 16 * 1024;
// A whole listing asks for large blocks; a part for small ones, as the kernel makes up each
// block's entries whether or not they are read.
constexpr std::size_t kWholeListing = 32 * 1024;
constexpr std::size_t kPartListing = 2 * 1024;

using ProcPidFiles::PidPath;

std::optional<double> bootTimeOf(int proc)
{
    std::string buffer;
    const auto text = ProcFile::readAt(proc, "stat", buffer, 1024 * 1024);
    if (!text)
        return std::nullopt;
    const auto at = text->find("\nbtime ");
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto rest = text->substr(at + 7);
    const auto value = Text::integer<std::uint64_t>(rest.substr(0, rest.find('\n')));
    return value ? std::optional<double>(double(*value)) : std::nullopt;
}

// "self" names the reader by its pid in the folder's namespace.
bool isOwnNamespace(int proc)
{
    std::array<char, 32> target {};
    const auto length = ::readlinkat(proc, "self", target.data(), target.size() - 1);
    if (length <= 0)
        return false;
    const auto pid = Text::integer<std::int32_t>(std::string_view(target.data(), std::size_t(length)));
    return pid && *pid == ::getpid();
}

// The machine's own PID namespace has a fixed inode (the kernel's PROC_PID_INIT_INO); any other is
// a container's or a sandbox's.
bool inNestedNamespace(int proc)
{
    constexpr ino_t kInitialPidNamespace = 0xEFFFFFFCu;
    struct stat about { };
    return ::fstatat(proc, "self/ns/pid", &about, 0) == 0 && about.st_ino != kInitialPidNamespace;
}

// Where the unified cgroup hierarchy is mounted whole, as this process sees its mounts.
std::optional<std::filesystem::path> unifiedHierarchy(int proc)
{
    std::string buffer;
    const auto text = ProcFile::readAt(proc, "self/mountinfo", buffer, 4 * 1024 * 1024);
    if (!text)
        return std::nullopt;
    for (const auto& mount : ProcTextFormats::mountInfo(*text)) {
        if (mount.type == "cgroup2" && mount.root == "/")
            return mount.mountPoint;
    }
    return std::nullopt;
}

// The usage_usec line of a cpu.stat file (its first), in nanoseconds.
std::optional<std::uint64_t> cgroupUsage(int folder, const char* file, std::string& buffer)
{
    const auto text = ProcFile::readAt(folder, file, buffer, 4096);
    // "usage_usec 2027889031\nuser_usec ...".
    constexpr std::string_view key = "usage_usec ";
    if (!text || !text->starts_with(key))
        return std::nullopt;
    const auto rest = text->substr(key.size());
    const auto micros = Text::integer<std::uint64_t>(rest.substr(0, rest.find('\n')));
    if (!micros || *micros > UINT64_MAX / 1000)
        return std::nullopt;
    return *micros * 1000;
}

// Calls `each(pid, position)` for the pid entries of the folder listed from `from`, where
// `position` lists it again from that entry, until `each` says no more; getdents64 is asked for
// `chunk` bytes at a time, straight on the folder (no stdio buffering). False when the folder
// cannot be listed from there.
template <class Each> bool eachPidEntry(int folder, off_t from, std::size_t chunk, Each&& each)
{
    if (folder < 0 || ::lseek(folder, from, SEEK_SET) != from)
        return false;
    alignas(8) std::array<char, 32 * 1024> buffer;
    chunk = std::min(chunk, buffer.size());
    off_t position = from;
    while (true) {
        const long got = ::syscall(SYS_getdents64, folder, buffer.data(), chunk);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += entry->d_reclen;
            const off_t own = position;
            position = entry->d_off; // the next entry's
            if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
                continue;
            if (const auto pid = Text::integer<std::int32_t>(entry->d_name); pid && *pid > 0 && !each(*pid, own))
                return true;
        }
    }
}

} // namespace

ProcTableSource::ProcTableSource(std::filesystem::path proc, std::optional<std::filesystem::path> helperSnapshot,
    SteadyNow steadyNow, std::optional<std::filesystem::path> cgroups)
    : m_proc(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , m_cgroupRoot(std::move(cgroups))
    , m_helperSnapshot(std::move(helperSnapshot))
    , m_steadyNow(std::move(steadyNow))
{
    m_bootTime = bootTimeOf(m_proc.get()).value_or(0);
    m_listing.reset(::openat(m_proc.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct statfs system { };
    m_resumable = m_listing.get() >= 0 && ::fstatfs(m_listing.get(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
    m_ownNamespace = isOwnNamespace(m_proc.get());
    m_partialTable = m_ownNamespace && inNestedNamespace(m_proc.get());
    if (m_ownNamespace)
        m_loadavg.reset(::openat(m_proc.get(), "loadavg", O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (const long ticks = ::sysconf(_SC_CLK_TCK); ticks > 0)
        m_ticksPerSecond = double(ticks);
    if (const long page = ::sysconf(_SC_PAGESIZE); page > 0)
        m_pageSize = std::uint64_t(page);
    // The other half stays for everything else the program opens.
    struct rlimit files { };
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0)
        m_maxStatFiles = files.rlim_cur == RLIM_INFINITY ? kMaxKeptStatFiles
                                                         : std::min<rlim_t>(files.rlim_cur / 2, kMaxKeptStatFiles);
}

std::vector<std::int32_t> ProcTableSource::pids()
{
    // While the kernel hands out no pid, no process has started since the last listing: that
    // listing, less the processes seen ending since, is the table. Threads take pids too, so a
    // busy machine is listed afresh nearly every time.
    const auto newest = newestPid();
    std::lock_guard listing(m_listingMutex);
    if (newest && newest == m_listedNewest) {
        std::lock_guard lock(m_filesMutex);
        if (!m_ended.empty()) {
            std::erase_if(m_listed, [this](std::int32_t pid) { return m_ended.contains(pid); });
            m_ended.clear();
        }
        return m_listed;
    }
    m_listed = listed();
    m_listedNewest = newest;
    forgetAllBut(m_listed);
    return m_listed;
}

std::vector<std::int32_t> ProcTableSource::listed()
{
    std::vector<std::int32_t> result;
    m_positions.clear();
    eachPidEntry(m_listing.get(), 0, kWholeListing, [&](std::int32_t pid, off_t position) {
        result.push_back(pid);
        if (m_resumable)
            m_positions.push_back({ pid, position });
        return true;
    });
    return result;
}

std::vector<std::int32_t> ProcTableSource::pidsBetween(std::int32_t after, std::int32_t upTo)
{
    {
        // /proc lists its pids in rising order, and the position of a pid listed before lists
        // again from there: the listing starts at the last one known at or below `after` and
        // stops past `upTo`, so the processes started since cost no read of the rest of the table.
        std::lock_guard listing(m_listingMutex);
        if (m_resumable && !m_positions.empty()) {
            const auto above = std::upper_bound(m_positions.begin(), m_positions.end(), after,
                [](std::int32_t pid, const PidPosition& known) { return pid < known.pid; });
            const off_t from = above == m_positions.begin() ? m_positions.front().position : std::prev(above)->position;
            std::vector<std::int32_t> result;
            std::vector<PidPosition> found;
            const bool listed
                = eachPidEntry(m_listing.get(), from, kPartListing, [&](std::int32_t pid, off_t position) {
                      if (pid > upTo)
                          return false;
                      if (pid > after) {
                          result.push_back(pid);
                          found.push_back({ pid, position });
                      }
                      return true;
                  });
            if (listed) {
                // Known from now on, so the next part starts from the newest of them.
                for (const auto& known : found) {
                    const auto at = std::lower_bound(m_positions.begin(), m_positions.end(), known.pid,
                        [](const PidPosition& item, std::int32_t pid) { return item.pid < pid; });
                    if (at == m_positions.end() || at->pid != known.pid)
                        m_positions.insert(at, known);
                }
                return result;
            }
        }
    }
    return ProcessTableSource::pidsBetween(after, upTo);
}

void ProcTableSource::forgetAllBut(const std::vector<std::int32_t>& listed)
{
    // Pruned only once larger than the listing, which bounds them, so a steady table (or a
    // young-process check between reads) costs no copy and no sort. A stale entry never answers
    // for a new process at its pid: the start differs, and an ended process's file reads nothing.
    std::vector<std::int32_t> sorted;
    const auto unlisted = [&](const auto& item) {
        if (sorted.empty()) {
            sorted = listed;
            std::sort(sorted.begin(), sorted.end());
        }
        return !std::binary_search(sorted.begin(), sorted.end(), item.first);
    };
    {
        std::lock_guard lock(m_mutex);
        if (m_status.size() > listed.size())
            std::erase_if(m_status, unlisted);
        if (m_statm.size() > listed.size())
            std::erase_if(m_statm, unlisted);
    }
    std::lock_guard lock(m_filesMutex);
    for (auto* files : { &m_folders, &m_statFiles, &m_statmFiles }) {
        if (files->size() > listed.size())
            std::erase_if(*files, unlisted);
    }
    m_ended.clear();
}

void ProcTableSource::ended(std::int32_t pid)
{
    std::lock_guard lock(m_filesMutex);
    m_folders.erase(pid);
    m_statFiles.erase(pid);
    m_statmFiles.erase(pid);
    m_ended.insert(pid);
}

std::size_t ProcTableSource::keptCount() const
{
    return m_folders.size() + m_statFiles.size() + m_statmFiles.size();
}

std::optional<std::string_view> ProcTableSource::keptText(
    KeptFiles& files, std::int32_t pid, const char* name, std::string& buffer)
{
    std::lock_guard lock(m_filesMutex);
    if (const auto kept = files.find(pid); kept != files.end()) {
        if (auto text = ProcFile::rereadRecord(kept->second.get(), buffer))
            return text;
        // The process ended; another may hold its pid now, and the kept folder is the old one's.
        files.erase(kept);
        m_folders.erase(pid);
    }
    // The folder is kept with the stat file, whose every read tells that its process still runs;
    // the others open through it without walking the path.
    const auto keptFolder = m_folders.find(pid);
    FileDescriptor folder;
    if (keptFolder == m_folders.end()) {
        folder.reset(::openat(m_proc.get(), PidPath(pid, "").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0) {
            if (errno == ENOENT || errno == ESRCH)
                m_ended.insert(pid);
            return std::nullopt;
        }
    }
    FileDescriptor file(::openat(keptFolder != m_folders.end() ? keptFolder->second.get() : folder.get(), name,
        O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        if (errno == ENOENT || errno == ESRCH) {
            m_folders.erase(pid);
            m_ended.insert(pid);
        }
        return std::nullopt;
    }
    auto text = ProcFile::rereadRecord(file.get(), buffer);
    const bool withFolder = &files == &m_statFiles && folder.get() >= 0;
    if (text && keptCount() + (withFolder ? 2 : 1) <= m_maxStatFiles) {
        files.emplace(pid, std::move(file));
        if (withFolder)
            m_folders.emplace(pid, std::move(folder));
    }
    return text;
}

std::optional<std::uint32_t> ProcTableSource::folderOwner(std::int32_t pid)
{
    struct stat folder { };
    {
        // A kept folder is the process's own (its stat was just read through a file opened in
        // it): no path to walk. Should the process end in between, the kernel answers root
        // rather than an error, which a changed owner sends to status, where the read fails.
        std::lock_guard lock(m_filesMutex);
        if (const auto kept = m_folders.find(pid); kept != m_folders.end())
            return ::fstat(kept->second.get(), &folder) == 0 ? std::optional(std::uint32_t(folder.st_uid))
                                                             : std::nullopt;
    }
    if (::fstatat(m_proc.get(), PidPath(pid, "").c_str(), &folder, 0) != 0) {
        if (errno == ENOENT)
            ended(pid);
        return std::nullopt;
    }
    return folder.st_uid;
}

std::optional<std::string_view> ProcTableSource::statText(std::int32_t pid)
{
    thread_local std::string buffer;
    buffer.resize(kMaxStatBytes);
    return keptText(m_statFiles, pid, "stat", buffer);
}

std::optional<ProcPidFormats::Statm> ProcTableSource::residentPages(std::int32_t pid, const ProcPidFormats::Stat& stat)
{
    // stat's rss sums the same counters as statm's resident size: while it stands still, so does
    // what statm said (an idle process costs no second read). Compared with stat's own earlier
    // figure, not statm's: newer kernels give stat the counters' quick sum, which leaves out what
    // other processors have not yet folded in, and statm the exact one, so the two differ for good.
    {
        std::lock_guard lock(m_mutex);
        if (const auto kept = m_statm.find(pid); kept != m_statm.end() && kept->second.startTicks == stat.startTicks
            && kept->second.statResident == stat.residentPages)
            return kept->second.statm;
    }
    const auto pages = statm(pid);
    std::lock_guard lock(m_mutex);
    if (pages)
        m_statm.insert_or_assign(pid, KeptStatm { stat.startTicks, stat.residentPages, *pages });
    else
        m_statm.erase(pid);
    return pages;
}

std::optional<ProcPidFormats::Statm> ProcTableSource::statm(std::int32_t pid)
{
    // Seven numbers; 256 bytes hold them at any size.
    thread_local std::string buffer;
    buffer.resize(256);
    const auto text = keptText(m_statmFiles, pid, "statm", buffer);
    return text ? ProcPidFormats::statm(*text) : std::nullopt;
}

std::optional<ProcTableSource::StatEntry> ProcTableSource::statEntry(std::int32_t pid)
{
    const auto text = statText(pid);
    if (!text)
        return std::nullopt;
    auto stat = ProcPidFormats::stat(*text);
    if (!stat)
        return std::nullopt;
    StatEntry result { {}, std::move(*stat) };
    result.entry.pid = pid;
    result.entry.ppid = result.stat.ppid;
    result.entry.name = result.stat.name;
    result.entry.start = dateFromUnixSeconds(m_bootTime + double(result.stat.startTicks) / m_ticksPerSecond);
    result.entry.cpuNanos = nanoseconds(double(result.stat.userTicks) + double(result.stat.systemTicks));
    result.entry.childNanos = nanoseconds(double(result.stat.childUserTicks) + double(result.stat.childSystemTicks));
    return result;
}

std::optional<ProcessEntry> ProcTableSource::times(std::int32_t pid)
{
    auto read = statEntry(pid);
    if (!read)
        return std::nullopt;
    return std::move(read->entry);
}

std::optional<ProcessEntry> ProcTableSource::entry(std::int32_t pid, bool withMemory)
{
    auto read = statEntry(pid);
    if (!read)
        return std::nullopt;
    const auto& stat = read->stat;
    auto& result = read->entry;

    // The folder belongs to the effective user: it stands in for status's user where memory is
    // not asked for, and tells when a cached status no longer holds where it is.
    auto owner = withMemory ? settledOwner(pid, stat.startTicks) : std::nullopt;
    if (!owner)
        owner = folderOwner(pid);
    if (!owner)
        return std::nullopt;
    if (!withMemory) {
        result.uid = *owner;
        return std::move(result);
    }
    const auto status = statusFigures(pid, stat.startTicks, *owner);
    if (!status)
        return std::nullopt;
    result.uid = status->effectiveUid;
    const auto bytes
        = [this](std::uint64_t pages) { return pages <= UINT64_MAX / m_pageSize ? pages * m_pageSize : UINT64_MAX; };
    // Kernel threads have no memory: their rss is 0, and so are their footprint and swap.
    result.resident = bytes(stat.residentPages);
    result.footprint = status->footprint;
    if (const auto pages = residentPages(pid, stat)) {
        result.resident = bytes(pages->residentPages);
        const auto anonymous = bytes(pages->residentPages - pages->sharedPages);
        result.footprint
            = anonymous <= UINT64_MAX - status->sharedAndSwapped ? anonymous + status->sharedAndSwapped : UINT64_MAX;
    }
    result.swapped = status->swapped;
    return std::move(result);
}

std::optional<std::uint32_t> ProcTableSource::settledOwner(std::int32_t pid, std::uint64_t startTicks)
{
    // Privileges are taken or dropped as a program starts (a daemon's child, a login's session);
    // a process that has kept its owner for its first minute here is looked at again with its
    // status, which saves a system call per process and read.
    const auto now = m_steadyNow();
    std::lock_guard lock(m_mutex);
    const auto cached = m_status.find(pid);
    if (cached == m_status.end() || cached->second.startTicks != startTicks
        || now - cached->second.firstRead < kOwnerWatch || now - cached->second.readAt >= kStatusRefresh)
        return std::nullopt;
    return cached->second.folderOwner;
}

std::optional<ProcTableSource::StatusFigures> ProcTableSource::statusFigures(
    std::int32_t pid, std::uint64_t startTicks, std::uint32_t folderOwner)
{
    const auto now = m_steadyNow();
    {
        std::lock_guard lock(m_mutex);
        if (const auto cached = m_status.find(pid); cached != m_status.end()) {
            const auto& figures = cached->second;
            if (figures.startTicks == startTicks && figures.folderOwner == folderOwner
                && now - figures.readAt < kStatusRefresh)
                return figures;
        }
    }
    // Read without the lock. An owner that changes after it was taken is seen by the next call.
    thread_local std::string buffer;
    const auto text = ProcFile::readRecordAt(m_proc.get(), PidPath(pid, "status").c_str(), buffer, kMaxStatusBytes);
    if (!text)
        return std::nullopt;
    const auto status = ProcPidFormats::status(*text);
    if (!status.effectiveUid)
        return std::nullopt;
    StatusFigures figures { startTicks, folderOwner, now, now, *status.effectiveUid,
        status.rssAnon.value_or(0) + status.rssShmem.value_or(0) + status.vmSwap.value_or(0), status.vmSwap.value_or(0),
        status.rssShmem.value_or(0) + status.vmSwap.value_or(0) };
    std::lock_guard lock(m_mutex);
    if (const auto former = m_status.find(pid); former != m_status.end() && former->second.startTicks == startTicks)
        figures.firstRead = former->second.firstRead;
    m_status.insert_or_assign(pid, figures);
    return figures;
}

std::uint64_t ProcTableSource::nanoseconds(double ticks) const
{
    // Beyond 2^64 ns (584 years) a counter can only be garbage; it must not overflow the cast.
    const double nanos = ticks * 1e9 / m_ticksPerSecond;
    return nanos < 18'446'744'073'709'549'568.0 ? std::uint64_t(nanos) : UINT64_MAX;
}

std::optional<std::string> ProcTableSource::executablePath(std::int32_t pid)
{
    return ProcPidFiles::executablePath(m_proc.get(), pid);
}

std::optional<std::vector<std::string>> ProcTableSource::arguments(std::int32_t pid)
{
    return ProcPidFiles::arguments(m_proc.get(), pid);
}

std::optional<std::string> ProcTableSource::cgroup(std::int32_t pid)
{
    return ProcPidFiles::cgroup(m_proc.get(), pid);
}

std::optional<CgroupCPU> ProcTableSource::cgroupCPU(const std::string& cgroup)
{
    std::call_once(m_cgroupsOpened, [this] {
        if (!m_cgroupRoot)
            m_cgroupRoot = unifiedHierarchy(m_proc.get());
        if (m_cgroupRoot)
            m_cgroups.reset(::open(m_cgroupRoot->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    });
    // The path comes from a process's cgroup file: absolute, without "." or ".." steps.
    if (m_cgroups.get() < 0 || !cgroup.starts_with('/') || cgroup.find("/.") != std::string::npos)
        return std::nullopt;
    const std::string relative = cgroup.size() > 1 ? cgroup.substr(1) : std::string(".");
    const FileDescriptor folder(::openat(m_cgroups.get(), relative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return std::nullopt;
    thread_local std::string buffer;
    const auto own = cgroupUsage(folder.get(), "cpu.stat", buffer);
    if (!own)
        return std::nullopt;
    CgroupCPU result { .nanos = *own, .holdsProcesses = false, .children = {} };
    const auto procs = ProcFile::readAt(folder.get(), "cgroup.procs", buffer, 64);
    result.holdsProcesses = procs && !procs->empty();
    // A descriptor of its own: closedir closes it.
    DIR* const listing = ::fdopendir(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return result;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (entry->d_type != DT_DIR || name == "." || name == "..")
            continue;
        const std::string file = std::string(name) + "/cpu.stat";
        if (const auto nanos = cgroupUsage(folder.get(), file.c_str(), buffer))
            result.children.emplace(name, *nanos);
    }
    ::closedir(listing);
    return result;
}

std::optional<std::string> ProcTableSource::sandboxApp(std::int32_t pid, const std::optional<std::string>& path)
{
    return ProcPidFiles::sandboxApp(m_proc.get(), pid, path);
}

std::optional<std::string> ProcTableSource::helperSnapshotFile()
{
    if (!m_helperSnapshot)
        return std::nullopt;
    // Only a regular file of this user that nobody else may write, and not a huge one: the file
    // comes from another program and decides what the meters show.
    const FileDescriptor file(::open(m_helperSnapshot->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat about { };
    if (file.get() < 0 || ::fstat(file.get(), &about) != 0 || !S_ISREG(about.st_mode) || about.st_uid != ::getuid()
        || (about.st_mode & S_IWOTH) != 0 || std::uint64_t(about.st_size) > HelperSnapshots::kMaxFileBytes)
        return std::nullopt;
    std::string buffer;
    const auto text = ProcFile::readOpen(file.get(), buffer, HelperSnapshots::kMaxFileBytes + 1);
    if (!text || text->size() > HelperSnapshots::kMaxFileBytes)
        return std::nullopt;
    return std::string(*text);
}

std::optional<std::int32_t> ProcTableSource::newestPid()
{
    if (!m_ownNamespace)
        return std::nullopt;
    // "0.01 0.04 0.00 1/234 5678": the last field. Asked every second between reads, so the
    // file stays open and each look is one pread.
    thread_local std::string buffer(256, '\0');
    const auto text = ProcFile::rereadRecord(m_loadavg.get(), buffer);
    if (!text)
        return std::nullopt;
    auto line = *text;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    const auto space = line.rfind(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    return Text::integer<std::int32_t>(line.substr(space + 1));
}

std::uint32_t ProcTableSource::userId()
{
    return ::getuid();
}

} // namespace tallyvane
