/*
 * Gathers the system's display name, writes the mail text and packs subject and text into a mailto
 * URL. systemName() tries the os-release files in turn through prettyName(), its result is meant
 * for body(), and that text in turn for url().
 */
#include "Tallyvane/Settings/Panes/FeedbackMail.h"

#include <sstream>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Text.h"

namespace tallyvane::FeedbackMail {

namespace {

// Only this much of the file's head is read; a name further down is not found.
constexpr std::size_t kMaxOsReleaseBytes = 64 * 1024;

// One os-release value: unquoted, or in double or single quotes, with backslash escapes.
std::string unquoted(std::string_view value)
{
    // The length check keeps a lone quote from counting as both ends, which would make size() - 2
    // wrap around.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Skips the backslash and keeps what follows, so a\"b gives a"b; a backslash at the very
        // end stays.
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        plain += value[i];
    }
    return plain;
}

QByteArray encoded(const std::string& text)
{
    // Only unreserved characters stay as they are, so "&", "=", "+" and "#" in a value survive.
    return QUrl::toPercentEncoding(QString::fromStdString(text));
}

} // namespace

std::optional<std::string> prettyName(std::string_view osRelease)
{
    std::optional<std::string> found;
    // The loop does not stop at a match, so the last PRETTY_NAME line wins.
    for (const auto line : Text::pieces(osRelease, '\n')) {
        const auto trimmed = Text::trimmed(line);
        constexpr std::string_view key = "PRETTY_NAME=";
        if (trimmed.starts_with(key))
            found = unquoted(Text::trimmed(trimmed.substr(key.size())));
    }
    // An empty name counts as none, which lets systemName() try the next file.
    if (found && found->empty())
        return std::nullopt;
    return found;
}

std::string systemName(const std::filesystem::path& osRelease)
{
    for (const auto& path : { osRelease, std::filesystem::path("/usr/lib/os-release") }) {
        const auto text = AppFiles::readPart(path, kMaxOsReleaseBytes, AppFiles::FileEnd::head);
        if (!text)
            continue;
        if (auto name = prettyName(*text))
            return *name;
    }
    return "Linux";
}

std::string body(
    const std::optional<std::string>& version, const std::optional<std::string>& build, const std::string& system)
{
    return "App version: Tallyvane " + version.value_or("Unknown") + " (" + build.value_or("Unknown") + ")\n"
        + "System version: " + system + "\n" + "\n" + "What happened / What would you like?\n" + "\n\n"
        + "Steps or context:\n" + "\n\n" + "Expected result:\n";
}

QUrl url(const std::string& subject, const std::string& body)
{
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(QString::fromUtf8(kContactAddress));
    // The values hold only unreserved characters and %XX by now, a line break being %0A, so strict
    // parsing accepts them.
    mail.setQuery(QString::fromLatin1("subject=" + encoded(subject) + "&body=" + encoded(body)), QUrl::StrictMode);
    return mail;
}

} // namespace tallyvane::FeedbackMail
