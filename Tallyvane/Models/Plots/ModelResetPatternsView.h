#pragma once

#include <QWidget>

#include "Tallyvane/Models/Plots/ModelResetPatterns.h"

namespace tallyvane {

// The introduction, then one compact section per provider and window with its peak bars and,
// collapsed, the earlier cycles.
class ModelResetPatternsView : public QWidget {
    Q_OBJECT
public:
    explicit ModelResetPatternsView(const ModelResetPatterns& patterns, QWidget* parent = nullptr);
};

} // namespace tallyvane
