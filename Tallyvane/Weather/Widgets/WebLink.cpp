#include "Tallyvane/Weather/Widgets/WebLink.h"

#include <QDesktopServices>
#include <QUrl>

#include "WeatherCore/URLParts.h"

namespace tallyvane::WebLink {

std::optional<std::string> safe(const std::optional<std::string>& url)
{
    // libcurl reads "https:///x" as the host "x", so the text itself must name the host.
    if (!url || !url->starts_with("https://") || url->starts_with("https:///"))
        return std::nullopt;
    const auto parts = URLParts::parse(*url);
    if (!parts || parts->scheme != "https" || parts->host.empty())
        return std::nullopt;
    return url;
}

bool open(const std::optional<std::string>& url)
{
    const auto link = safe(url);
    if (!link)
        return false;
    const QUrl parsed(QString::fromStdString(*link), QUrl::StrictMode);
    // Qt's own parse must agree that this is https with a host before the desktop sees it.
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(parsed);
}

} // namespace tallyvane::WebLink
