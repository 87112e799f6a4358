/*
 * Reads a text back into parts, each with a provider, a label, a value and a warning flag. The
 * text is cut at double spaces, each piece is split into label and value, and the label selects
 * the provider. A piece without a value or with an unknown label is dropped without notice, so the
 * result may be empty.
 */
#include "Tallyvane/StatusItems/MenuBarEntryText.h"

#include <algorithm>

namespace tallyvane::MenuBarEntryText {

namespace {

std::vector<std::string_view> splitAtDoubleSpaces(std::string_view text)
{
    // The pieces are views into `text`, which must outlive them. Three spaces leave a leading
    // space on the next piece and four leave an empty piece; fields copes with both.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const auto found = text.find("  ", start);
        pieces.push_back(text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start));
        if (found == std::string_view::npos)
            return pieces;
        start = found + 2;
    }
}

// Label and value: the piece split at its first space, empty fields dropped.
std::optional<std::pair<std::string_view, std::string_view>> fields(std::string_view piece)
{
    const auto skipSpaces = [](std::string_view text) {
        const auto first = text.find_first_not_of(' ');
        return first == std::string_view::npos ? std::string_view() : text.substr(first);
    };
    piece = skipSpaces(piece);
    const auto space = piece.find(' ');
    if (piece.empty() || space == std::string_view::npos)
        return std::nullopt;
    const std::string_view value = skipSpaces(piece.substr(space + 1));
    if (value.empty())
        return std::nullopt;
    // Only the first space separates, so "C 45% 2h" gives the label "C" and the value "45% 2h".
    return std::pair(piece.substr(0, space), value);
}

struct PlainLabel {
    std::string_view label;
    Provider provider;
    bool warning;
};

// Labels are compared whole, so "Cl" is not taken for "C" and the order of rows does not matter.
constexpr std::array<PlainLabel, 8> kPlainLabels { {
    { "C", Provider::codex, false },
    { "C!", Provider::codex, true },
    { "Cl", Provider::claude, false },
    { "Cl!", Provider::claude, true },
    { "G", Provider::gemini, false },
    { "G!", Provider::gemini, true },
    { "M", Provider::muse, false },
    { "M!", Provider::muse, true },
} };

} // namespace

std::vector<MenuBarPart> parse(std::string_view text, const ProviderWarnings& warnings)
{
    std::vector<MenuBarPart> parts;
    for (const auto piece : splitAtDoubleSpaces(text)) {
        const auto split = fields(piece);
        if (!split)
            continue;
        const auto [label, value] = *split;
        MenuBarPart part;
        part.value = std::string(value);
        // "Cl:W! 80%" gives the badge "W", the label "ClW" and a warning. In this form the warning
        // comes from the label's last character alone; `warnings` is not consulted.
        if (label.starts_with("Cl:")) {
            std::string badge(label.substr(3));
            badge.erase(std::remove(badge.begin(), badge.end(), '!'), badge.end());
            part.provider = Provider::claude;
            part.warning = label.ends_with("!");
            part.label = "Cl" + badge;
            // Moved only now, because the label above is built from it.
            part.badge = std::move(badge);
        } else {
            const auto plain = std::find_if(kPlainLabels.begin(), kPlainLabels.end(),
                [&](const PlainLabel& candidate) { return candidate.label == label; });
            if (plain == kPlainLabels.end())
                continue;
            part.provider = plain->provider;
            // Either source is enough for a warning. The provider's enum value is the index, so
            // the order of `warnings` must follow the enum.
            part.warning = plain->warning || warnings[std::size_t(plain->provider)];
            // "C!" becomes "C"; without a mark, find returns npos and the whole label is kept.
            part.label = std::string(plain->label.substr(0, plain->label.find('!')));
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

} // namespace tallyvane::MenuBarEntryText
