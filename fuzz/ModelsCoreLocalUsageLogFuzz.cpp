// The tools' usage logs are outside input: any line must fold in or be skipped without fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ModelsCore/LocalUsageLineParser.h"
#include "ModelsCore/LocalUsageLogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    // The parser reads past a line's end up to the padding the log reader guarantees.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes.append(LocalUsageLogReader::kLinePadding, '\0');
    const std::string_view all(bytes.data(), size);

    LocalUsageLineParser parser;
    LocalUsageLedger codex(LocalUsageTool::codex);
    LocalUsageLedger claude(LocalUsageTool::claude);
    LocalFileCursor cursor;
    for (std::size_t start = 0; start <= all.size();) {
        const auto end = std::min(all.find('\n', start), all.size());
        const auto line = all.substr(start, end - start);
        parser.parseCodexLine(line, "session", cursor, codex);
        parser.parseClaudeLine(line, "fallback", claude);
        start = end + 1;
    }
    codex.prune(dateFromUnixSeconds(1'797'000'000));
    (void)claude.sessionsActive(dateFromUnixSeconds(0));
    return 0;
}
