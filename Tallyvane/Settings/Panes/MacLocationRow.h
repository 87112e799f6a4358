#pragma once

#include <QPushButton>

#include "Tallyvane/Settings/Panes/LocationRowContent.h"

namespace tallyvane {

// One place row of the locations tab as a flat button: the leading icon (a checkmark in blue
// while selected, orange while it needs the user), the title, the subtitle and the detail, each
// shown as plain text.
class MacLocationRow : public QPushButton {
    Q_OBJECT
public:
    explicit MacLocationRow(const LocationRowContent& content, QWidget* parent = nullptr);

    const LocationRowContent& content() const { return m_content; }

private:
    LocationRowContent m_content;
};

} // namespace tallyvane
