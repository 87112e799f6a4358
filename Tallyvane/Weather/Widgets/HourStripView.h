#pragma once

#include <QFont>
#include <QStaticText>
#include <QWidget>

#include <array>
#include <vector>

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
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

    std::vector<Cell> m_cells;
    int m_height = 0;
};

} // namespace tallyvane
