#pragma once

#include <string_view>

#include "Tallyvane/Kit/RoundedPanel.h"

class QLabel;

namespace tallyvane {

// A small rounded panel with one secondary text: what the dashboard shows in place of cards.
class EmptyState : public RoundedPanel {
    Q_OBJECT
public:
    explicit EmptyState(std::string_view text, QWidget* parent = nullptr);
    QLabel* textLabel() const { return m_text; }

private:
    QLabel* m_text;
};

} // namespace tallyvane
