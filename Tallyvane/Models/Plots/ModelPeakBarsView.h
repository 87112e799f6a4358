#pragma once

#include <QWidget>

#include <vector>

#include "Tallyvane/Models/Plots/ModelPeakBars.h"

class QLabel;
class QProgressBar;

namespace tallyvane {

// One bar per reset: the reset and the peak figure over a bar of the peak, then the observed span.
class ModelPeakBarsView : public QWidget {
    Q_OBJECT
public:
    explicit ModelPeakBarsView(const ModelPeakBars& bars, QWidget* parent = nullptr);

    // Shows the figures of as many resets in place; false (nothing changed) for another count.
    bool setBars(const ModelPeakBars& bars);

private:
    struct Entry {
        QLabel* when = nullptr;
        QLabel* peak = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* footer = nullptr;
    };
    std::vector<Entry> m_entries;
};

} // namespace tallyvane
