#pragma once

#include <QWidget>

#include "Tallyvane/Models/Widgets/ModelsMenuLegend.h"

namespace tallyvane {

// The one-line legend or hover read-out under the models dropdown's chart, drawn from its content.
class ModelsChartLegend : public QWidget {
    Q_OBJECT
public:
    explicit ModelsChartLegend(QWidget* parent = nullptr);

    void setContent(ModelsMenuLegend::Content content);
    const ModelsMenuLegend::Content& content() const { return m_content; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ModelsMenuLegend::Content m_content;
};

} // namespace tallyvane
