#pragma once

#include <QImage>

#include <map>

#include "Tallyvane/Model/ModelKind.h"

namespace tallyvane {

// The provider logos bundled with the application ("codex", "claude", "gemini"), read once on
// first use (safe against concurrent first use) and kept for the life of the process. Further
// Claude accounts, and any logo that could not be read, have no entry: views then draw no logo.
const std::map<ModelKind, QImage>& providerLogoAssets();

// The logo of a provider identity, or null.
const QImage* providerLogo(const ModelKind& kind);

// The named image "MuseLogo", the mark of the one provider family that is no identity of the
// meter; read once like the others, null when it could not be read.
const QImage* museLogo();

} // namespace tallyvane
