#pragma once

#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/Widgets/ModelsMenuCard.h"

namespace tallyvane {

// One provider card of the models dropdown, laid out from its content: logo, name and chip over
// the window columns (or the waiting text), on a faint rounded fill; a stale card is dimmed.
class ModelsProviderCard : public RoundedPanel {
    Q_OBJECT
public:
    explicit ModelsProviderCard(const ModelsMenuCard::Card& card, QWidget* parent = nullptr);

private:
    QWidget* makeHeader(const ModelsMenuCard::Card& card);
    QWidget* makeColumn(const ModelsMenuCard::Column& column, const ModelKind& kind);
};

} // namespace tallyvane
