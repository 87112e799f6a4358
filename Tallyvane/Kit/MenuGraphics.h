#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tallyvane {

// Antialiases the painter and clips it to a capsule filling the rectangle: segmented bars drawn
// after it end in round caps whatever their segments.
void clipToCapsule(QPainter& painter, const QRectF& rect);

// A horizontal fraction bar on a track, with an optional 2-point marker standing 3 points above
// and below it, centred on its fraction (at either end half of it lies beyond the track). A widget
// cannot paint outside itself, so a bar that may carry a marker is that much taller, its track
// centred in it and 1 point in from either side; its layout takes the room back from the spacing.
class MenuMeterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int markerOverhang = 3;
    static constexpr int markerHalfWidth = 1;
    // The layout spacing that leaves `gap` points between a marked bar's track and a neighbour:
    // the marker's room above and below the track already stands in that gap.
    static constexpr int spacingBeside(int gap) { return gap - markerOverhang; }

    // A bar given a marker reserves its room; one whose marker comes later asks for it.
    MenuMeterBar(double fraction, QColor color, std::optional<double> marker = std::nullopt, int height = 5,
        QWidget* parent = nullptr);
    void reserveMarkerRoom();
    QSize sizeHint() const override { return { 120, m_height + 2 * m_overhang }; }
    // New figures for a bar that stays (no colour keeps its own); repainted only when they differ.
    void setFill(double fraction, std::optional<double> marker, std::optional<QColor> color = std::nullopt);
    double fraction() const { return m_fraction; }
    std::optional<double> marker() const { return m_marker; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    QColor m_color;
    std::optional<double> m_marker;
    int m_height;
    int m_overhang = 0;
    int m_inset = 0;
};

// A filled line without axes in whatever size its creator gives it.
class MenuSparkline : public QWidget {
    Q_OBJECT
public:
    using Colour = std::function<QColor()>;

    // A ceiling fixes the top of the scale; without one the largest value is the top.
    MenuSparkline(std::vector<double> values, QColor color, std::optional<double> ceiling = std::nullopt,
        QWidget* parent = nullptr);
    // The line's colour is asked for at every paint, so a colour of the palette follows a switch
    // between light and dark.
    MenuSparkline(std::vector<double> values, Colour color, std::optional<double> ceiling = std::nullopt,
        QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 120, 28 }; }
    // Values one step apart.
    void setValues(std::vector<double> values);
    // Values each at its time (in order, in any unit), so a pause between them keeps its width.
    void setReadings(std::vector<double> times, std::vector<double> values);
    // The opacity of the colour under the line; 0.18 unless set.
    void setFillOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> m_values;
    std::vector<double> m_times;
    Colour m_color;
    std::optional<double> m_ceiling;
    double m_fillOpacity = 0.18;
};

// An 18 x 18 application icon; without one, the name's initial in white on a rounded square.
class MenuAppIcon : public QWidget {
    Q_OBJECT
public:
    // Finds the icon of an application by its display name; a null icon when there is none.
    using IconLookup = std::function<QIcon(const QString& name)>;
    using Colour = std::function<QColor()>;

    MenuAppIcon(const QString& name, const IconLookup& lookup, QColor fallback = QColor(142, 142, 147),
        QWidget* parent = nullptr);
    // The square's colour is asked for at every paint, so a colour of the palette follows a switch
    // between light and dark.
    MenuAppIcon(const QString& name, const IconLookup& lookup, Colour fallback, QWidget* parent = nullptr);
    bool showsIcon() const { return !m_icon.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QIcon m_icon;
    Colour m_fallback;
};

} // namespace tallyvane
