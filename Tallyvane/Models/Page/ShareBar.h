#pragma once

#include <QWidget>

#include "Tallyvane/Charts/MeterChartStyle.h"

namespace tallyvane {

// A row's share of the largest row: a capsule track in the secondary colour at 12 %, and over it
// from the leading edge a capsule in the provider's colour, never narrower than 2 points so a row
// with no tokens still shows its bar. The colour is resolved when painted, so the bar follows a change
// of appearance.
class ShareBar final : public QWidget {
public:
    ShareBar(double fraction, const NamedColor& color, QWidget* parent = nullptr);

    double fraction() const { return m_fraction; }
    QSize sizeHint() const override { return { 120, kHeight }; }

    static constexpr int kHeight = 6;
    static constexpr double kLeastFill = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    const NamedColor* m_color;
};

} // namespace tallyvane
