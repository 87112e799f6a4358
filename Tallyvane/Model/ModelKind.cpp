/*
 * Answers questions about a model kind from its text and from one process-wide list of further
 * Claude accounts. Answers drawn from the text alone hold at any time, while labels, email
 * addresses and lookups depend on what was last put in the list. A kind whose account has left the
 * list still works, with generic names.
 */
#include "Tallyvane/Model/ModelKind.h"

#include <QString>

namespace tallyvane {

namespace {

std::vector<ModelKind::Account>& registry()
{
    static std::vector<ModelKind::Account> accounts;
    return accounts;
}

} // namespace

std::string ModelKind::capitalized(const std::string& text)
{
    QString result = QString::fromStdString(text);
    bool wordStart = true;
    // Each character that is neither a letter nor a digit starts a new word, and digits count as
    // part of one: "mac-mini 2B" becomes "Mac-Mini 2b".
    for (auto& character : result) {
        if (character.isLetterOrNumber()) {
            character = wordStart ? character.toUpper() : character.toLower();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return result.toStdString();
}

const std::vector<ModelKind::Account>& ModelKind::claudeAccounts()
{
    // This refers to the live list, so elements and iterators taken from it do not outlast the
    // next setClaudeAccounts.
    return registry();
}

void ModelKind::setClaudeAccounts(std::vector<Account> accounts)
{
    registry() = std::move(accounts);
}

std::vector<ModelKind> ModelKind::all()
{
    std::vector<ModelKind> kinds { codex(), claude() };
    for (const auto& account : registry())
        kinds.push_back(fromAccount(account));
    kinds.push_back(gemini());
    return kinds;
}

std::optional<ModelKind> ModelKind::fromText(std::string_view text)
{
    for (auto& kind : all()) {
        if (kind.rawValue == text)
            return kind;
    }
    return std::nullopt;
}

std::string ModelKind::provider() const
{
    return isClaudeAccount() ? "claude" : rawValue;
}

int ModelKind::providerKind() const
{
    if (rawValue == "codex")
        return 0;
    // A further account such as "claude.x" gets 2 like Gemini, not 1, since only the exact text
    // "claude" matches.
    return rawValue == "claude" ? 1 : 2;
}

std::optional<ModelKind::Account> ModelKind::claudeAccount() const
{
    for (const auto& account : registry()) {
        if (fromAccount(account) == *this)
            return account;
    }
    return std::nullopt;
}

std::string ModelKind::displayName() const
{
    if (!isClaudeAccount())
        return capitalized(rawValue);
    const auto account = claudeAccount();
    // A label "work laptop" gives "Claude · Work Laptop"; a kind that is no longer registered
    // gives "Claude · Account".
    return "Claude \u00b7 " + (account ? capitalized(account->label) : std::string("Account"));
}

std::string ModelKind::planName() const
{
    if (isClaudeAccount()) {
        const auto account = claudeAccount();
        return account && account->email ? *account->email : "Claude subscription";
    }
    if (rawValue == "claude")
        return "Claude subscription";
    if (rawValue == "codex")
        return "ChatGPT subscription";
    return "Gemini Apps";
}

} // namespace tallyvane
