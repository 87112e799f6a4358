/*
 * Pairs a caption with a two-way switch and translates between the switch's text values and the
 * boolean its owner works with. The starting side comes from the constructor argument, and each
 * choice is passed on through the callback.
 */
#include "Tallyvane/Models/Cards/ModelDashboardControls.h"

#include <QHBoxLayout>

#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Models/Cards/CardText.h"

namespace tallyvane {

AllowanceDisplayControl::AllowanceDisplayControl(
    bool showsAvailable, std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent)
    , m_segments(new MenuSegments(
          { { "used", "Used" }, { "available", "Available" } }, showsAvailable ? "available" : "used",
          [onChange = std::move(onChange)](const std::string& value) {
              // An empty std::function throws when called, so a control without a callback skips
              // it.
              if (onChange)
                  onChange(value == "available");
          },
          155))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(CardText::label("Allowance", TextStyle::caption, Tone::secondary));
    row->addStretch(1);
    m_segments->setAccessibleName(QStringLiteral("Percentage display"));
    row->addWidget(m_segments);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace tallyvane
