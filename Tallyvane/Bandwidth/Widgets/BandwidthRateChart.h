#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuChart.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Kit/PaintCache.h"

namespace tallyvane {

// The dropdown's rate chart with its one-line caption under it. The pointed point (`inspected`)
// stays set across new content, as it may then name another moment or none. Main thread only.
class BandwidthRateChart : public QWidget {
    Q_OBJECT
public:
    // Rate text of bytes per second in the bandwidth settings' units.
    using RateText = std::function<std::string(double)>;

    struct Caption {
        std::string left;
        std::optional<std::string> down; // "↓ 1.2 MB/s", while a point is inspected
        std::optional<std::string> up;
        std::string right;
        bool operator==(const Caption&) const = default;
    };

    BandwidthRateChart(Calendar calendar, ClockText::HourCycle cycle, QWidget* parent = nullptr);

    void setContent(std::vector<BandwidthMenu::Point> points, bool tenMinutes, RateText rateText);
    const std::vector<BandwidthMenu::Point>& points() const { return m_points; }
    std::optional<std::size_t> inspected() const { return m_inspected; }
    // The caption for the current content and inspection.
    Caption caption() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string timeOfDay(Date time, bool withSeconds) const;
    double captionHeight() const;

    Calendar m_calendar;
    ClockText::HourCycle m_cycle;
    std::vector<BandwidthMenu::Point> m_points;
    bool m_tenMinutes = true;
    RateText m_rateText;
    std::optional<std::size_t> m_inspected;
    PaintCache m_background;
};

} // namespace tallyvane
