#pragma once

#include <QWidget>

#include <utility>

namespace tallyvane {

// An application row's 50 x 5 share bar: blue download, then teal upload, on a faint capsule.
// Main thread only.
class BandwidthShareBar : public QWidget {
    Q_OBJECT
public:
    // The blue and teal widths in points.
    explicit BandwidthShareBar(std::pair<double, double> widths, QWidget* parent = nullptr);
    // Repaints only when a width changed.
    void setWidths(std::pair<double, double> widths);
    std::pair<double, double> widths() const { return m_widths; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::pair<double, double> m_widths;
};

} // namespace tallyvane
