#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Tallyvane/Models/Widgets/ModelsMenuChart.h"

namespace tallyvane {

// What the chart and its legend read: the shown providers of one reload (kept alive by `owner`),
// the reload's `now` and the chosen range.
struct ModelsChartState {
    std::shared_ptr<const std::vector<ModelInsights>> owner;
    std::vector<const ModelInsights*> shown;
    Date now;
    ModelsMenuRange range = ModelsMenuRange::week;
};

// The models dropdown's allowance chart, drawn from ModelsMenuChart's geometry. The pointer over
// it sets the hovered time, which `hoverChanged` reports; leaving clears it. Main thread only.
class ModelsAllowanceChart : public QWidget {
    Q_OBJECT
public:
    // Use past 100 % rises above the cap line up to 110 %, which lies 2.6 points above the plot's
    // top; a widget cannot paint outside itself, so the chart stands this much taller than its
    // frame, the frame at its bottom, and marks there (half a pen more) stay whole.
    static constexpr int kOverhang = 4;

    explicit ModelsAllowanceChart(ModelTimeFormat format, QWidget* parent = nullptr);

    // The hovered time survives new content: it keeps its time until the pointer moves or leaves.
    void setState(ModelsChartState state);
    const ModelsChartState& state() const { return m_state; }
    void setHover(std::optional<Date> hover);
    std::optional<Date> hover() const { return m_hover; }
    // The pointer at `pointerX` in the chart's own coordinates hovers the time under it; none (the
    // pointer left) clears the hover.
    void updateHover(std::optional<double> pointerX);
    // The geometry for the current size.
    ModelsMenuChart::Content content() const;

    std::function<void(std::optional<Date>)> hoverChanged;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ModelTimeFormat m_format;
    ModelsChartState m_state;
    std::optional<Date> m_hover;
};

// The grid and axis labels' font: a step smaller than the caption beneath the chart.
QFont allowanceChartLabelFont(QFont::Weight weight = QFont::Normal);

// Strokes and fills the chart's geometry.
void paintAllowanceChart(QPainter& painter, const ModelsMenuChart::Content& content);

} // namespace tallyvane
