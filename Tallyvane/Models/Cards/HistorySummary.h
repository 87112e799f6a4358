#pragma once

#include <QWidget>

#include "Tallyvane/Models/UsageHistorySectionContent.h"

namespace tallyvane {

// The history's legend (a swatch and name per series, " · 5h" for a five-hour series) and, when a
// line is dashed anywhere, the note on what dashes mean.
class HistorySummary : public QWidget {
    Q_OBJECT
public:
    explicit HistorySummary(const UsageHistorySectionContent& content, QWidget* parent = nullptr);
};

} // namespace tallyvane
