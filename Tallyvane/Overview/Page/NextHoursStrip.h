#pragma once

#include <QWidget>

#include "Tallyvane/Overview/Page/MeterCardContent.h"

namespace tallyvane {

// The weather card's chart slot: "Next 8 hours" with the sources' agreement, over one equal
// column per hour (time, condition icon, temperature, rain chance).
class NextHoursStrip : public QWidget {
    Q_OBJECT
public:
    explicit NextHoursStrip(const NextHoursStripContent& content, QWidget* parent = nullptr);
};

} // namespace tallyvane
