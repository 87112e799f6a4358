#pragma once

#include <vector>

#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/Widgets/ModelsMenuCard.h"

class QHBoxLayout;
class QLabel;

namespace tallyvane {

class MenuChip;
class MenuMeterBar;

// One provider card of the models dropdown, laid out from its content: logo, name and chip over
// the window columns (or the waiting text), on a faint rounded fill; a stale card is dimmed.
class ModelsProviderCard : public RoundedPanel {
    Q_OBJECT
public:
    explicit ModelsProviderCard(const ModelsMenuCard::Card& card, QWidget* parent = nullptr);

    // Shows a later content of the same provider in the widgets it has; the part under the header
    // is made again only when the window columns change (others, or none instead of some).
    void setCard(const ModelsMenuCard::Card& card);
    const ModelsMenuCard::Card& card() const { return m_card; }

private:
    struct ColumnParts {
        QLabel* label;
        QLabel* percent;
        MenuMeterBar* bar;
        QLabel* resetLeft;
        QLabel* resetTrailing;
    };

    QWidget* cardHeader();
    QWidget* makeBody();
    QWidget* makeColumn(const ModelsMenuCard::Column& column, QWidget* parent);
    static QHBoxLayout* windowHeading(const ModelsMenuCard::Column& window, QWidget* box, ColumnParts& parts);
    static void fillColumn(const ColumnParts& parts, const ModelsMenuCard::Column& column);
    void applyOpacity();

    ModelsMenuCard::Card m_card;
    QLabel* m_name = nullptr;
    MenuChip* m_chip = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_emptyText = nullptr;
    std::vector<ColumnParts> m_columns;
};

} // namespace tallyvane
