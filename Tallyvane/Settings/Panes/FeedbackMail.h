#pragma once

#include <QUrl>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallyvane {

// The feedback and feature-request mails of the about pane: a body that names the program's
// version and the system, and the mailto address that hands it to the user's mail program.
// Nothing is sent by the program itself.
namespace FeedbackMail {

inline constexpr const char* kContactAddress = "support@tallyvane.example";
inline constexpr const char* kWebsite = "https://tallyvane.example/";

// PRETTY_NAME of an os-release text (quotes and backslash escapes removed); none without one.
std::optional<std::string> prettyName(std::string_view osRelease);
// The system's name from /etc/os-release (else /usr/lib/os-release), else "Linux".
std::string systemName(const std::filesystem::path& osRelease = "/etc/os-release");

// The body: the version line ("Unknown" for a missing version or build), the system line and the
// prompts, ending with a line break.
std::string body(
    const std::optional<std::string>& version, const std::optional<std::string>& build, const std::string& system);
// mailto:<contact>?subject=…&body=… with both values percent-encoded.
QUrl url(const std::string& subject, const std::string& body);

} // namespace FeedbackMail

} // namespace tallyvane
