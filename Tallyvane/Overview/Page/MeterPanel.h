#pragma once

#include <functional>

#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Overview/Page/MeterCardContent.h"

class QLabel;

namespace tallyvane {

// One meter card of the overview: a header (badge, name, state tag, reason, "Open" link), the lead
// figure with its sentence, a three-column grid of readouts, then the card's chart and list. It
// draws the content as computed; the link runs `open`.
class MeterPanel : public RoundedPanel {
    Q_OBJECT
public:
    MeterPanel(const MeterCardContent& content, std::function<void()> open, const MenuAppIcon::IconLookup& icons,
        QWidget* parent = nullptr);

    // The colour a readout's value is drawn in: orange for warn, green for good, else primary.
    static QColor readoutColor(const Readout& readout);
};

} // namespace tallyvane
