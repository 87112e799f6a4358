#pragma once

#include <QColor>
#include <QImage>

#include <optional>
#include <string_view>

#include "ModelsCore/MenuBarChoices.h"
#include "ModelsCore/UsageRecords.h"
#include "Tallyvane/StatusItems/MenuBarEntryText.h"

namespace tallyvane {

// Draws the models status item: an optional status symbol, then per provider entry a logo (or its
// letters) and the value, warnings in red. Never cached: the image is rebuilt on every update.
namespace MenuBarImageRenderer {

struct Options {
    UsageStatus status = UsageStatus::unknown;
    MenuBarIconMode iconMode = MenuBarIconMode::hidden;
    MenuBarFontSize fontSize = MenuBarFontSize::small;
    MenuBarLabelStyle labelStyle = MenuBarLabelStyle::icons;
    MenuBarEntryText::ProviderWarnings warnings {};
    // The panel's text colour; values that warn are drawn in the system red.
    QColor foreground = Qt::black;
};

// What is drawn where, in points from the image's top-left.
struct Geometry {
    double width = 0;
    double height = 0;
    double textBaseline = 0;
    std::vector<double> partStarts; // x of each part (its logo or label)
    std::vector<double> logoSides; // 0 where the part uses letters
};

QSizeF logoSize(MenuBarFontSize size);
// A square logo of the provider in our own artwork, or nothing.
std::optional<QImage> logo(MenuBarEntryText::Provider provider, double side, qreal pixelRatio);

Geometry geometry(std::string_view text, const Options& options);
QImage image(std::string_view text, const Options& options, qreal pixelRatio);
// The face for a panel's square slot, where the wide image would shrink past reading: at most two
// entries stacked, warnings first, each its label and value or the value alone as the width allows
// (warnings in red); without entries (icon only, nothing read) the status symbol fills the slot.
// The font size and label style of the wide image do not apply.
QImage squareImage(std::string_view text, const Options& options, QSizeF slot, qreal pixelRatio);

} // namespace MenuBarImageRenderer
} // namespace tallyvane
