#pragma once

#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/Plots/ModelComparisonColumn.h"

class QPushButton;

namespace tallyvane {

// One provider's comparison card: its name as a link, the quality line, a small chart per window.
class ModelComparisonColumnView : public RoundedPanel {
    Q_OBJECT
public:
    explicit ModelComparisonColumnView(ModelComparisonColumn column, QWidget* parent = nullptr);

    QPushButton* openButton() const { return m_open; }

private:
    ModelComparisonColumn m_column;
    QPushButton* m_open;
};

} // namespace tallyvane
