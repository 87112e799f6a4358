#pragma once

#include <QFont>
#include <QStaticText>
#include <QWidget>

#include <array>
#include <vector>

#include "Tallyvane/Kit/NextTurnCall.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuSections.h"

namespace tallyvane {

// The dropdown's strip of the next hours as one painted view: per hour a column of its time, its
// condition icon (a storm's bolt reaching below the icon's square), its temperature and its rain
// chance, each centred in the hour's cell as a column of labels would place it. A widget for each
// part of every hour (120) cost the first opening more than drawing them does; the texts are
// shaped once per change and kept. Colours are resolved at paint, so an appearance switch shows
// at once.
//
// Assistive technology meets one element per hour with the hour's parts as its children, in the
// order they are drawn: the time, the condition's name (a graphic), the temperature and the rain
// chance, each with its drawn place.
class HourStripView : public QWidget {
public:
    static constexpr int kCellWidth = 46;
    // An hour's parts, top to bottom.
    enum class Part { time, condition, temperature, rain };
    static constexpr int kParts = 4;

    explicit HourStripView(QWidget* parent = nullptr);

    void set(const std::vector<WeatherMenuSections::HourCell>& cells);

    int cellCount() const { return int(m_cells.size()); }
    QRect cellRect(int cell) const;
    // Where the part is drawn in the view (the icon's square and its reach for the condition).
    QRect partRect(int cell, Part part) const;
    // What a screen reader reads for the part; empty outside the strip.
    QString partText(int cell, Part part) const;
    // Whether any of the cell is in the area the strip is scrolled to.
    bool showsCell(int cell) const { return visibleRegion().intersects(cellRect(cell)); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Text {
        QString text;
        QStaticText shaped;
        QFont font;
        QRect at; // in the cell
        qreal drop = 0; // of the line in `at`
    };
    struct Cell {
        std::array<Text, 3> texts; // time, temperature, rain
        WeatherCondition condition = WeatherCondition::unknown;
        bool isDaylight = true;
        bool isNow = false;
        QRect icon; // in the cell
        int height = 0;
    };

    // Whether the text or its font changed.
    static bool setText(Text& text, const std::string& value, const QFont& font);
    static void place(Cell& cell, int iconSide, int iconHeight);
    const Text* textOf(int cell, Part part) const;
    // Tells assistive technology of the hours that came into the scrolled area or left it.
    void tellShownCells();

    std::vector<Cell> m_cells;
    int m_height = 0;
    // The cells in the scrolled area when last looked.
    std::vector<bool> m_shownCells;
    // Looked at once the area's layout settled: a scroll, a resize or an opening moves the view
    // and its area in several steps.
    NextTurnCall m_lookAtShownCells { this, [this] { tellShownCells(); } };
};

} // namespace tallyvane
