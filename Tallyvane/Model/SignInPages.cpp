#include "Tallyvane/Model/SignInPages.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include <QThreadPool>
#include <QUrl>

#include "MeterCore/ProcessRunner.h"
#include "MeterCore/Text.h"

namespace tallyvane::SignInPages {

namespace {

std::optional<std::filesystem::path> xdgOpen()
{
    const char* path = std::getenv("PATH");
    if (!path)
        return std::nullopt;
    for (const auto& folder : Text::pieces(path, ':')) {
        if (folder.empty() || folder.front() != '/')
            continue;
        const auto candidate = std::filesystem::path(std::string(folder)) / "xdg-open";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

} // namespace

bool allowed(const std::string& url, const std::set<std::string>& hosts)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QStringLiteral("https") || !parsed.userInfo().isEmpty())
        return false;
    // The raw text must name the same scheme, so no parser leniency widens what is opened.
    if (!url.starts_with("https://"))
        return false;
    return hosts.contains(parsed.host().toStdString());
}

void openWithDesktop(const std::string& url)
{
    const auto tool = xdgOpen();
    if (!tool)
        return;
    QThreadPool::globalInstance()->start([tool = *tool, url] {
        try {
            ProcessRunner::runToEnd(tool, { url }, std::nullopt, std::nullopt, 30, 4'096);
        } catch (const std::exception&) {
            // The page stays available through "Open sign-in page".
        }
    });
}

} // namespace tallyvane::SignInPages
