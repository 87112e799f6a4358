#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "Tallyvane/Models/Plots/ModelResetPatterns.h"

namespace tallyvane {

class ModelPeakBarsView;

// The introduction, then one compact section per provider and window with its peak bars and,
// collapsed, the earlier cycles.
class ModelResetPatternsView : public QWidget {
    Q_OBJECT
public:
    explicit ModelResetPatternsView(const ModelResetPatterns& patterns, QWidget* parent = nullptr);

    // Takes the patterns of a later redraw: with the same sections and as many resets in each, the
    // bars show the new figures in place; otherwise the sections are built anew.
    void setPatterns(const ModelResetPatterns& patterns);

private:
    void build(const ModelResetPatterns& patterns, const std::vector<ModelResetPatterns::Section>& sections);

    // Per section: its title, then its shown and earlier bars (no earlier bars without earlier cycles).
    struct Shown {
        std::string title;
        ModelPeakBarsView* shown;
        ModelPeakBarsView* earlier;
    };
    std::vector<Shown> m_sections;
    bool m_hasPeaks = false;
};

} // namespace tallyvane
