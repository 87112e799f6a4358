/*
 * Decides whether a sign-in address from a tool may be opened and words the refusal when it may
 * not. allowed() checks both the parsed address and its raw text; refusedSentence() cuts the
 * address down to something fit to show.
 */
#include "Tallyvane/Model/SignInPages.h"

#include <algorithm>

#include <QUrl>

#include "MeterCore/Utf8Text.h"

namespace tallyvane::SignInPages {

bool allowed(const std::string& url, const std::set<std::string>& hosts)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    // User info before an @ could pass for the host, so an address that has any is refused.
    if (!parsed.isValid() || parsed.scheme() != QStringLiteral("https") || !parsed.userInfo().isEmpty())
        return false;
    // The raw text must name the same scheme, so no parser leniency widens what is opened.
    if (!url.starts_with("https://"))
        return false;
    return hosts.contains(parsed.host().toStdString());
}

std::string refusedSentence(const std::string& url)
{
    constexpr std::size_t kShownBytes = 200;
    std::string shown = Utf8Text::replacingInvalid(url);
    const auto control = std::find_if(shown.begin(), shown.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    shown.erase(control, shown.end());
    if (shown.size() > kShownBytes) {
        std::size_t end = kShownBytes;
        // Backs up over continuation bytes so that no character is split: if a two-byte one starts
        // at byte 199, the text is cut to 199 bytes.
        while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80)
            --end;
        shown = shown.substr(0, end) + "…";
    }
    return "The tool asked to open a page that is not a Claude sign-in page: " + shown;
}

} // namespace tallyvane::SignInPages
