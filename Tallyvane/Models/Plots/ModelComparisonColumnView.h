#pragma once

#include <vector>

#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/Plots/ModelComparisonColumn.h"

class QLabel;
class QPushButton;

namespace tallyvane {

class ChartView;

// One provider's comparison card: its name as a link, the quality line, a small chart per window.
class ModelComparisonColumnView : public RoundedPanel {
    Q_OBJECT
public:
    explicit ModelComparisonColumnView(ModelComparisonColumn column, QWidget* parent = nullptr);

    QPushButton* openButton() const { return m_open; }
    // The minute moved the compared dates and may have aged the reading: the charts and the
    // quality line follow on the cards as they are.
    void setTime(std::pair<Date, Date> domain, const std::string& quality);

private:
    ModelComparisonColumn m_column;
    QPushButton* m_open;
    QLabel* m_quality;
    std::vector<ChartView*> m_charts; // one per series, in order
};

} // namespace tallyvane
