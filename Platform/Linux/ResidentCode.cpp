#include "Platform/Linux/ResidentCode.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>

#include "Platform/Linux/ProcFile.h"

namespace tallyvane::ResidentCode {

namespace {

// smaps of a program with a few hundred mappings is a few hundred kilobytes.
constexpr std::size_t kSmapsLimit = 16 << 20;

struct Mapping {
    Range range;
    bool candidate = false;
    bool holdsCopies = false;
    bool pinned = false;

    bool releasable() const { return candidate && !holdsCopies && !pinned; }
};

std::string_view nextField(std::string_view& line)
{
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const auto end = line.find(' ');
    const auto field = line.substr(0, end);
    line = end == std::string_view::npos ? std::string_view() : line.substr(end);
    return field;
}

bool parseHex(std::string_view text, std::uintptr_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// "begin-end perms offset dev inode [path]": the start of a mapping's block.
std::optional<Mapping> header(std::string_view line)
{
    const auto addresses = nextField(line);
    const auto perms = nextField(line);
    nextField(line); // offset
    const auto device = nextField(line);
    const auto inode = nextField(line);
    const auto dash = addresses.find('-');
    Mapping mapping;
    if (dash == std::string_view::npos || perms.size() != 4 || device.find(':') == std::string_view::npos
        || !parseHex(addresses.substr(0, dash), mapping.range.begin)
        || !parseHex(addresses.substr(dash + 1), mapping.range.end))
        return std::nullopt;
    const auto path = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
    mapping.candidate = perms[1] == '-' && inode != "0" && path.starts_with('/') && !path.starts_with("/dev/");
    return mapping;
}

// A "Name:   value kB" line's value is not zero.
bool nonZero(std::string_view line)
{
    nextField(line);
    const auto value = nextField(line);
    return !value.empty() && value != "0";
}

} // namespace

std::vector<Range> releasable(std::string_view smaps)
{
    std::vector<Range> ranges;
    std::optional<Mapping> current;
    auto close = [&] {
        if (current && current->releasable())
            ranges.push_back(current->range);
    };
    while (!smaps.empty()) {
        const auto end = smaps.find('\n');
        const auto line = smaps.substr(0, end);
        smaps = end == std::string_view::npos ? std::string_view() : smaps.substr(end + 1);
        // A private copy of a file's page counts as anonymous; a page of the file not yet written
        // back is dirty but still the file's.
        if (line.starts_with("Anonymous:")) {
            if (current && nonZero(line))
                current->holdsCopies = true;
        } else if (line.starts_with("Locked:")) {
            if (current && nonZero(line))
                current->pinned = true;
        } else if (line.starts_with("VmFlags:")) {
            // I/O and raw-frame mappings, locked ones.
            for (std::string_view flags = line.substr(8); !flags.empty();) {
                const auto flag = nextField(flags);
                if (current && (flag == "io" || flag == "pf" || flag == "lo"))
                    current->pinned = true;
            }
        } else if (auto next = header(line)) {
            close();
            current = next;
        }
    }
    close();
    return ranges;
}

void release()
{
    std::string text;
    const auto smaps = ProcFile::readAt(AT_FDCWD, "/proc/self/smaps", text, kSmapsLimit);
    if (!smaps)
        return;
    for (const auto& range : releasable(*smaps)) {
        // A mapping gone or changed since the read refuses the call or loses nothing: none of
        // these ranges holds a page that is not the file's.
        ::madvise(reinterpret_cast<void*>(range.begin), range.end - range.begin, MADV_DONTNEED);
    }
}

} // namespace tallyvane::ResidentCode
