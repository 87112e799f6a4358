// The models stores' files, the status pages' summaries and the files of other tools the program
// reads (Claude Code's settings and profile list) are input the program does not control: the
// first byte picks the reader, the rest is the file. Whatever decodes also encodes; anything else
// must end in the reader's own error, never in a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "ModelsCore/ClaudeAccounts.h"
#include "ModelsCore/ClaudeStatusLine.h"
#include "ModelsCore/ModelAccountAnalysis.h"
#include "ModelsCore/QuotaObservation.h"
#include "ModelsCore/StatusPageDocument.h"
#include "ModelsCore/UsageRecords.h"
#include "ModelsCore/UsageSnapshots.h"
#include "fuzz/StoredFileFuzzing.h"

namespace {

namespace fs = std::filesystem;

// A home of its own for the files other tools keep, made once per run.
const fs::path& home()
{
    static const fs::path folder = [] {
        auto made = tallyvane::makeTemporaryFolder("tallyvane-fuzz-models-");
        fs::create_directories(made / ".config/claude-multiprofile");
        fs::create_directories(made / ".claude");
        ::setenv("CLAUDE_CONFIG_DIR", (made / ".claude").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (made / "data").c_str(), 1);
        return made;
    }();
    // Registered once the path exists, so it runs before the path is destroyed.
    [[maybe_unused]] static const bool removed = std::atexit([] {
        std::error_code ignored;
        fs::remove_all(home(), ignored);
    }) == 0;
    return folder;
}

void place(const fs::path& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const auto selected = fuzzing::selectedFile(data, size);
    if (!selected)
        return 0;
    const auto [selector, file] = *selected;
    switch (selector % 10) {
    case 0:
        fuzzing::decodeStored<std::vector<UsageHistoryEntry>>(file); // the usage history
        break;
    case 1:
        fuzzing::decodeStored<std::vector<QuotaObservation>>(file); // the allowance rows
        break;
    case 2:
        fuzzing::decodeStored<ModelAccountAnalysis>(file); // model-analysis.json
        break;
    case 3:
        fuzzing::decodeStored<CodexRateLimits>(file);
        fuzzing::decodeStored<CreditBalance>(file);
        break;
    case 4:
        fuzzing::decodeStored<ClaudeRateLimits>(file);
        fuzzing::decodeStored<ClaudeExtraUsage>(file);
        fuzzing::decodeStored<std::vector<GeminiUsageItem>>(file);
        break;
    case 5:
        try {
            (void)parseGuarded(file).get<std::vector<ThreadUsage>>();
            (void)parseGuarded(file).get<std::vector<ModelUsage>>();
        } catch (const nlohmann::json::exception&) {
        }
        break;
    case 6:
        if (const auto document = StatusPageDocument::read(file))
            (void)document->incidents.size();
        break;
    case 7: {
        place(home() / ".config/claude-multiprofile/profiles.json", file);
        for (const auto& account : ClaudeAccounts::discover(home()))
            (void)ClaudeAccounts::identifier(account.folder);
        break;
    }
    case 8:
    case 9: {
        // Claude Code's settings: read, and (with the other selector) rewritten around the script.
        place(home() / ".claude/settings.json", file);
        (void)ClaudeStatusLine::isInstalled();
        if (selector % 10 == 9) {
            try {
                ClaudeStatusLine::install();
                ClaudeStatusLine::remove();
            } catch (const MeterError&) {
            }
        }
        break;
    }
    }
    return 0;
}
