#include "Tallyvane/Models/Widgets/ProviderLogoAssets.h"

#include <array>
#include <string_view>
#include <utility>

#include <QString>

// The logos are compiled into this static library, whose resources register only when asked.
static void registerProviderLogos()
{
    Q_INIT_RESOURCE(ProviderLogos);
}

namespace tallyvane {

namespace {

QImage bundledLogo(std::string_view name)
{
    registerProviderLogos();
    return QImage(QStringLiteral(":/provider-logos/") + QString::fromUtf8(name.data(), qsizetype(name.size()))
        + QStringLiteral(".png"));
}

std::map<ModelKind, QImage> loadProviderLogos()
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> resources { {
        { "codex", "ChatGPT-Logo" },
        { "claude", "claude-transparent-custom" },
        { "gemini", "google-gemini-logomark-black-24439_32" },
    } };
    std::map<ModelKind, QImage> logos;
    for (const auto& [kind, name] : resources) {
        QImage image = bundledLogo(name);
        if (!image.isNull())
            logos.emplace(ModelKind { std::string(kind) }, std::move(image));
    }
    return logos;
}

} // namespace

const std::map<ModelKind, QImage>& providerLogoAssets()
{
    static const std::map<ModelKind, QImage> logos = loadProviderLogos();
    return logos;
}

const QImage* providerLogo(const ModelKind& kind)
{
    const auto& logos = providerLogoAssets();
    const auto found = logos.find(kind);
    return found == logos.end() ? nullptr : &found->second;
}

const QImage* museLogo()
{
    static const QImage logo = bundledLogo("MuseLogo");
    return logo.isNull() ? nullptr : &logo;
}

} // namespace tallyvane
