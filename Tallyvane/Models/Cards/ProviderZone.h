#pragma once

#include <QWidget>

#include <string>

#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/ProviderCardModel.h"
#include "Tallyvane/Models/ProviderZoneContent.h"

class QAbstractButton;
class QLabel;

namespace tallyvane {

class CompactBalanceTile;

// One provider card of the models dashboard. The full card: logo, name and a disclosure button
// that carries the status badge, the balance tiles (or a waiting text) and an expandable details
// panel; or, as overview, one row of logo, name, condensed tiles and a warning icon. The details
// start collapsed; the state lives with the zone.
class ProviderZone : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool showsAvailable = false;
        std::string unconfiguredMessage = ProviderZoneContent::kDefaultUnconfiguredMessage;
        bool compactHeader = false;
        bool overview = false;
    };

    ProviderZone(
        ProviderCardModel card, Options options, const ModelTimeFormat& format = {}, QWidget* parent = nullptr);

    const ProviderCardModel& card() const { return m_card; }
    const ProviderZoneContent& content() const { return m_content; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // None in the overview row.
    QAbstractButton* disclosureButton() const { return m_disclosure; }
    QWidget* detailsPanel() const { return m_details; }
    QList<CompactBalanceTile*> tiles() const;

private:
    void buildCard(const Options& options);
    void buildOverview(const Options& options);
    QLabel* logoLabel(int side) const;
    void updateDisclosure();

    ProviderCardModel m_card;
    ProviderZoneContent m_content;
    bool m_expanded = false;
    QAbstractButton* m_disclosure = nullptr;
    QLabel* m_chevron = nullptr;
    QWidget* m_details = nullptr;
};

} // namespace tallyvane
