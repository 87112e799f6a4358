#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyvane {

// One AI-provider identity: "codex", "claude", "gemini", or "claude." + the identifier of a
// further connected Claude account. Compared by its exact text.
struct ModelKind {
    std::string rawValue;

    // The part of a discovered Claude account that the kinds use.
    struct Account {
        std::string id;
        std::string label;
        std::optional<std::string> email;

        bool operator==(const Account&) const = default;
    };

    static ModelKind codex() { return { "codex" }; }
    static ModelKind claude() { return { "claude" }; }
    static ModelKind gemini() { return { "gemini" }; }

    // The further Claude accounts that are connected, in discovery order. One list for the
    // process, replaced as a whole by the central model; main thread only.
    static const std::vector<Account>& claudeAccounts();
    static void setClaudeAccounts(std::vector<Account> accounts);

    // "codex", "claude", each registered account's kind, "gemini"; made afresh on every call.
    static std::vector<ModelKind> all();
    // The kind with exactly this text when it is one of all(); none otherwise.
    static std::optional<ModelKind> fromText(std::string_view text);
    static ModelKind fromAccount(const Account& account) { return { "claude." + account.id }; }

    const std::string& id() const { return rawValue; }
    bool isClaudeAccount() const { return rawValue.starts_with("claude."); }
    // "claude" for every Claude account kind, otherwise the text itself.
    std::string provider() const;
    // 0 for "codex", 1 for "claude" (the two kinds that own a local tool's log), 2 for every other.
    int providerKind() const;
    // The registered account this kind names, if any.
    std::optional<Account> claudeAccount() const;
    std::string displayName() const;
    std::string planName() const;

    // First letter of every word upper case, the rest lower case ("work laptop" -> "Work Laptop").
    static std::string capitalized(const std::string& text);

    static constexpr std::string_view geminiCaveat
        = "Experimental. Google doesn't offer a public way to read Gemini limits, so Tallyvane reads the same "
          "web page you'd see when signed in. It may stop working without notice.";

    auto operator<=>(const ModelKind&) const = default;
};

} // namespace tallyvane
