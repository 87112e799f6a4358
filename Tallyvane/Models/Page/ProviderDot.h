#pragma once

#include <QWidget>

#include "Tallyvane/Charts/MeterChartStyle.h"

namespace tallyvane {

// The provider's mark: a filled circle 8 points across, `top` points below the widget's top edge
// (so a row aligned to the top can line it up with its first line of text). The colour is resolved
// when painted, so the dot follows a change of appearance.
class ProviderDot final : public QWidget {
public:
    explicit ProviderDot(const NamedColor& color, int top = 0, QWidget* parent = nullptr);

    void setColor(const NamedColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const NamedColor* m_color;
    int m_top;
};

} // namespace tallyvane
