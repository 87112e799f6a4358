#pragma once

#include <QImage>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Charts/ClockText.h"

namespace tallyvane {

// The one chart widget of the program: marks, axes and the rule of the content's own read-out
// painted with QPainter. Axes, marks and notes are painted once into an image kept until the
// content, size, palette or font changes; moving the pointer repaints only that image and the
// rule over it. Colours are
// resolved from the palette when the image is painted, so light and dark follow the desktop.
class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(QWidget* parent = nullptr);

    void setContent(ChartContent content);
    const ChartContent& content() const { return m_content; }
    void setCalendar(const Calendar& calendar);
    void setHourCycle(ClockText::HourCycle cycle);

    // The rectangle the marks are drawn in, and the data range it shows.
    QRectF plotRect() const;
    std::pair<double, double> xRange() const { return m_xRange; }
    std::pair<double, double> yRange() const { return m_yRange; }
    // The data x under widget x `position`; none while the plot has no width.
    std::optional<double> valueAt(double position) const;
    // Marks of the axes as they are painted: the values and, for time axes, their two label lines.
    std::vector<double> xTicks() const;
    std::vector<std::pair<std::string, std::string>> xTickLabels() const;

    // The marks offered to assistive technology: the content's, then the read-out's rule while it
    // stands and the content names it.
    std::size_t markElementCount() const;
    // Mark element `index`; none past the last one.
    std::optional<ChartMarkElement> markElement(std::size_t index) const;
    // Where mark element `index` lies in the widget, at least a few points across so it can be
    // pointed at; empty past the last one.
    QRectF markElementRect(std::size_t index) const;

    // The colour of the read-out's rule: the secondary text colour at `opacity` over its own.
    static QColor readoutRuleColor(double opacity);

    // The content's read-out for the pointer at widget x `position`; nothing outside the plot or
    // where the content has none.
    virtual std::optional<ChartReadout> readoutAt(double position) const;
    // The read-out hovered over or pressed on, as the content chooses.
    std::optional<ChartReadout> currentReadout() const;

    QSize sizeHint() const override { return { 560, 220 }; }

signals:
    // The pointer moved over the chart, left it or pressed on it: currentReadout() may have changed.
    void readoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    std::optional<ChartReadout> readoutAtValue(double x) const;

private:
    void computeRanges();
    void invalidateLayers();
    void paintLayers(QPainter& painter, const QRectF& plot) const;
    double mapX(double x, const QRectF& plot) const;
    double mapY(double y, const QRectF& plot) const;
    std::string valueText(double value) const;
    std::string xValueText(double x) const;
    // The content's marks, listed and made on demand.
    std::size_t contentMarkCount() const;
    void press(double position);
    void paintAxes(QPainter& painter, const QRectF& plot) const;
    void paintTimeLabel(
        QPainter& painter, const QFontMetricsF& metrics, double x, double top, const std::string& text) const;
    void paintSeries(QPainter& painter, const QRectF& plot, const ChartSeries& series) const;
    void paintNotes(QPainter& painter, const QRectF& plot) const;
    std::vector<std::pair<double, std::string>> yTickLabels() const;
    void paintReadout(QPainter& painter, const QRectF& plot, const ChartReadout& readout) const;

    ChartContent m_content;
    Calendar m_calendar;
    ClockText::HourCycle m_hourCycle;
    std::pair<double, double> m_xRange { 0, 1 };
    std::pair<double, double> m_yRange { 0, 1 };
    std::optional<double> m_hoverPosition;
    // The data x last pressed on, where the content picks its read-out by pressing.
    std::optional<double> m_pressedX;
    QImage m_layers;
    bool m_layersStale = true;
};

} // namespace tallyvane
