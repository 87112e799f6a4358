#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "Tallyvane/Overview/ProbeResults.h"

namespace tallyvane {

// The network path in one line, Wi-Fi, Router, Internet, DNS, each a dot, its name and a short
// value. It shows what it is given and measures nothing.
namespace ConnectionLine {

enum class HopColor { secondary, green, orange, red };

struct Hop {
    std::string label;
    std::string value;
    HopColor color = HopColor::secondary;
    bool operator==(const Hop&) const = default;
};

// The four hops in order; `path` none until the first probe finished, `rssi` none off Wi-Fi.
std::vector<Hop> hops(const std::optional<NetworkPath>& path, std::optional<double> rssi);
// "Connection: Wi-Fi good, Router 3 ms, Internet 14 ms, DNS 21 ms".
std::string spokenLabel(const std::vector<Hop>& hops);
// The nearest whole number of milliseconds (halves away from zero) and " ms".
std::string millisecondsText(double milliseconds);

} // namespace ConnectionLine

// Draws the line: the title beside the hops where they fit, else above them, the hops then wrapping
// onto as many rows as the width needs; a hop is never cut.
class ConnectionLineView : public QWidget {
    Q_OBJECT
public:
    ConnectionLineView(const std::optional<NetworkPath>& path, std::optional<double> rssi, QWidget* parent = nullptr);
    void setPath(const std::optional<NetworkPath>& path, std::optional<double> rssi);

    // Whether the title stands beside the hops at this width.
    bool fitsOneRow(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Where each hop stands at this width, in order.
    std::vector<QRect> hopRects(int width) const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The title's and each hop's width: a layout settling asks for the line's heights many times,
    // so they are measured once for the hops and fonts they stand for.
    struct Widths {
        int title = 0;
        std::vector<int> hops;
    };
    const Widths& widths() const;
    int titleWidth() const { return widths().title; }
    int hopsWidth() const;
    int widestHop() const;
    int rowHeight() const;

    std::vector<ConnectionLine::Hop> m_hops;
    mutable std::optional<Widths> m_widths;
};

} // namespace tallyvane
