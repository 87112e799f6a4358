#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/ModelAccountAnalysis.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// "What contributed to usage?": what the provider itself reported about the account for one kind:
// Codex's token days of the period, Claude's weekly product shares, or a note that none exists.
struct UsageDriversContent {
    enum class Variant { codex, claude, fallback };
    struct Note {
        std::string text;
        bool warning = false;
        bool statement = false; // a missing-data statement in body size, not a caption
        bool operator==(const Note&) const = default;
    };
    struct Share {
        std::string id, name, percentText;
        double percent = 0;
        bool operator==(const Share&) const = default;
    };

    Variant variant = Variant::fallback;
    // Codex
    std::vector<ReportedTokenDay> days; // of the period, oldest first
    std::string total; // "2.35M"
    std::string totalCaption; // "tokens across 7 reported dates"
    std::string largest; // "Largest reported day: 2026-12-10 · 1.2M tokens"
    // Claude
    std::vector<Share> shares;
    // Every variant: the statements in order (the empty-period or missing-bucket note, the captions,
    // the overdue and failure messages).
    std::vector<Note> notes;
    bool operator==(const UsageDriversContent&) const = default;

    static constexpr std::size_t kCompactShares = 4;
    static constexpr std::size_t kFullShares = 32;
    static constexpr const char* kProjectNote
        = "Project/session, agent, automation and cache analysis need a separate, validated metadata route. No "
          "access to other apps\u2019 files has been granted or assumed.";

    static UsageDriversContent build(const ModelKind& kind, const ModelAccountAnalysis& analysis, int days,
        bool compact, Date now, const ModelTimeFormat& format);
};

} // namespace tallyvane
