#pragma once

#include <QWidget>

#include "Tallyvane/Models/Plots/ModelPeakBars.h"

namespace tallyvane {

// One bar per reset: the reset and the peak figure over a bar of the peak, then the observed span.
class ModelPeakBarsView : public QWidget {
    Q_OBJECT
public:
    explicit ModelPeakBarsView(const ModelPeakBars& bars, QWidget* parent = nullptr);
};

} // namespace tallyvane
