#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "ModelsCore/LocalUsageLedger.h"

namespace tallyvane {

// When in the week a provider is used: seven weekday rows (Monday first) of 24 hour cells, each
// tinted in the provider colour by its share of the busiest cell, with a tooltip per cell. The
// unit of the values is the owner's; only their ratios and signs matter here.
class ModelUsageHeatmap : public QWidget {
    Q_OBJECT
public:
    using Unit = std::function<std::string(double)>;
    static constexpr int kLabelWidth = 28;
    static constexpr int kSpacing = 3;
    static constexpr int kCellHeight = 18;

    ModelUsageHeatmap(WeekdayHourGrid grid, QColor color, Unit unit, QWidget* parent = nullptr);

    // The largest value, never below the smallest positive double.
    static double scale(const WeekdayHourGrid& grid);
    // A cell's opacity in the provider colour; none for no activity (zero, negative or not a number).
    static std::optional<double> opacity(double value, double scale);
    // "Mon 09:00–10:00 · 5 tokens", "Sun 23:00–00:00 · No activity".
    static std::string tooltip(const std::string& day, int hour, double value, const Unit& unit);
    static const std::array<std::string, 7>& dayLabels();

    // The cell under a widget position, as (row, hour).
    std::optional<std::pair<int, int>> cellAt(QPoint position) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF cellRect(int row, int hour) const;

    WeekdayHourGrid m_grid;
    QColor m_color;
    Unit m_unit;
};

} // namespace tallyvane
