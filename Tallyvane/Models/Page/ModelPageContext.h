#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"
#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// What both models pages are built from at one redraw: every provider's insights (in kind order)
// at the workspace's `now`, the measured width, the calendar and text formats, and the models
// refresh interval.
struct ModelPageContext {
    // Insight cards side by side from this width; usage timing beside the coming resets from the next.
    static constexpr int kCardRowWidth = 760;
    static constexpr int kSideBySideWidth = 860;

    std::vector<ModelInsights> all;
    int width = 0;
    Date now {};
    Calendar calendar = Calendar::current();
    ModelTimeFormat format {};
    std::int64_t intervalSeconds = 180;

    // The side column's width beside the main one: 36 % of the width, at most 380 points.
    double sideWidth() const;
};

// The main section and the side one in a row from kSideBySideWidth on (the side at sideWidth), else
// the side one below the main one.
QWidget* placeBeside(QWidget* main, QWidget* side, const ModelPageContext& context);

} // namespace tallyvane
