#pragma once

#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"

class QSlider;
class QToolButton;

namespace tallyvane {

// Which retained reading is selected; derived from the page's selection at every redraw.
namespace ReadingSelection {
// Without a selection: the last index when defaultToLatest (0 for no times), else 0. With one: the
// time closest to it, the earlier one on a tie; 0 with fewer than two times.
std::size_t selectedIndex(const std::vector<Date>& times, std::optional<Date> selection, bool defaultToLatest);
// The time at `index` rounded half away from zero and clamped to the list; nothing for no times.
std::optional<Date> choose(const std::vector<Date>& times, double index);
} // namespace ReadingSelection

// Previous button, slider, Next button over the times of retained readings. Shows nothing with
// fewer than two times. Writes the chosen time through `onSelect`; keeps no selection of its own.
class ReadingTimeInspector : public QWidget {
    Q_OBJECT
public:
    explicit ReadingTimeInspector(QWidget* parent = nullptr);

    void setContent(
        std::vector<Date> times, std::optional<Date> selection, const std::string& title, bool defaultToLatest);
    void setOnSelect(std::function<void(Date)> onSelect) { m_onSelect = std::move(onSelect); }

    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QSlider* slider() const { return m_slider; }

private:
    void chooseIndex(double index);

    std::vector<Date> m_times;
    std::size_t m_index = 0;
    std::function<void(Date)> m_onSelect;
    QToolButton* m_previous;
    QSlider* m_slider;
    QToolButton* m_next;
};

} // namespace tallyvane
