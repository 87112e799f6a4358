#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Overview/Page/MeterCardContent.h"

class QLabel;

namespace tallyvane {

class ConnectionLineView;
class DayChart;
class ElidedLabel;
class ReadoutValueLabel;
class StateTag;

// One meter card of the overview: a header (badge, name, state tag, reason, "Open" link), the lead
// figure with its sentence, a three-column grid of readouts, then the card's chart and list. It
// draws the content as computed; the link runs `open`. A new content of the same shape (the same
// parts and readouts; a reason may come or go) updates the drawn widgets in place; only the hour
// strip and the list are replaced, and only when they changed.
class MeterPanel : public RoundedPanel {
    Q_OBJECT
public:
    MeterPanel(const MeterCardContent& content, std::function<void()> open, const MenuAppIcon::IconLookup& icons,
        QWidget* parent = nullptr);

    void setContent(const MeterCardContent& content);
    const MeterCardContent& content() const { return m_content; }

    // The colour a readout's value is drawn in: orange for warn, green for good, else primary.
    static QColor readoutColor(const Readout& readout);

private:
    struct Cell {
        QWidget* cell = nullptr;
        QLabel* label = nullptr;
        ReadoutValueLabel* value = nullptr;
        ReadoutValueLabel* note = nullptr;
    };
    struct Parts {
        QWidget* body = nullptr;
        StateTag* tag = nullptr;
        ElidedLabel* reason = nullptr;
        QWidget* link = nullptr;
        QWidget* lead = nullptr;
        QLabel* leadValue = nullptr;
        QLabel* leadText = nullptr;
        std::vector<Cell> cells;
        ConnectionLineView* connection = nullptr;
        DayChart* chart = nullptr;
        QWidget* hours = nullptr;
        QWidget* list = nullptr;
        QLabel* listNote = nullptr;
    };

    void build();
    // Sets, adds or removes the header's reason.
    void showReason(const std::optional<std::string>& reason);
    bool sameShape(const MeterCardContent& content) const;
    QWidget* listWidget(QWidget* parent) const;

    std::function<void()> m_open;
    MenuAppIcon::IconLookup m_icons;
    MeterCardContent m_content;
    Parts m_parts;
};

} // namespace tallyvane
