/*
 * Turns a resolved identity and the settings into the plain texts, colour keys and search address
 * that the detail window lays out. The functions are independent of each other and keep no state.
 * The order of the returned lists matters, as the view places their entries in sequence.
 */
#include "Tallyvane/Bandwidth/Page/AppDetailContent.h"

#include <QUrlQuery>

#include "BandwidthCore/ByteFormat.h"

namespace tallyvane::AppDetailContent {

// A confidence without a case of its own ends at the last return, the only one that offers a
// search.
Header header(AppIdentity::Confidence confidence)
{
    switch (confidence) {
    case AppIdentity::Confidence::knownSystemService:
        return { "gearshape.2", "blue", "System service", false };
    case AppIdentity::Confidence::resolvedApp:
        return { "app.badge", "green", "Recognised app", false };
    case AppIdentity::Confidence::unknown:
        break;
    }
    return { "questionmark.app", "orange", "Unknown process", true };
}

std::vector<Metric> metrics(const AppIdentity& identity, const BandwidthUISettings& settings)
{
    const auto rate = [&](double bytesPerSecond) {
        return ByteFormat::rate(settings.units, settings.unitScale, settings.roundScaledMeasurements, bytesPerSecond);
    };
    const auto total = [&](std::int64_t bytes) {
        // A negative count is shown as zero; the rates above are passed on unclamped.
        return ByteFormat::total(std::max<std::int64_t>(bytes, 0), settings.roundScaledMeasurements);
    };
    const auto& app = identity.app;
    return { { "Down", rate(app.downloadBps), "blue" }, { "Up", rate(app.uploadBps), "green" },
        { "24h Down", total(app.download24h), "orange" }, { "24h Up", total(app.upload24h), "purple" } };
}

// The signer falls back in two steps, from the signing name to the signing identifier to "Not
// found". value_or looks only at whether a value is present, so a present but empty string is
// shown as it is.
std::vector<std::pair<std::string, std::string>> identityLines(const AppIdentity& identity)
{
    return { { "Bundle ID", identity.bundleIdentifier.value_or("Not found") },
        { "Signed By", identity.signingName.value_or(identity.signingIdentifier.value_or("Not found")) },
        { "Team", identity.teamIdentifier.value_or("Not found") },
        { "Path", identity.bundlePath.value_or("No app bundle matched") } };
}

std::string pidText(std::int32_t pid)
{
    return pid > 0 ? std::to_string(pid) : std::string("Not available");
}

QUrl searchURL(const AppIdentity& identity)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(kSearchHost));
    url.setPath(QStringLiteral("/search"));
    QUrlQuery query;
    // QUrlQuery keeps the text one item: an "&" in it is encoded and does not start another
    // parameter.
    query.addQueryItem(QStringLiteral("q"), QString::fromStdString(identity.searchText()));
    url.setQuery(query);
    return url;
}

} // namespace tallyvane::AppDetailContent
