#pragma once

#include <QWidget>

#include <string>
#include <vector>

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
// start collapsed; the state lives with the zone, also across `setCard`.
class ProviderZone : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool showsAvailable = false;
        std::string unconfiguredMessage = ProviderZoneContent::kDefaultUnconfiguredMessage;
        bool compactHeader = false;
        bool overview = false;
        bool operator==(const Options&) const = default;
    };

    ProviderZone(
        ProviderCardModel card, Options options, const ModelTimeFormat& format = {}, QWidget* parent = nullptr);

    // Shows a later card of the same account. The full card sets the new texts and figures in its
    // widgets while the provider, the number of tiles (or none) and the options are the same, and
    // adds or removes detail lines at the end; otherwise, and always in the overview row, the zone
    // is laid out again inside.
    void setCard(ProviderCardModel card, Options options, const ModelTimeFormat& format = {});
    const ProviderCardModel& card() const { return m_card; }
    const ProviderZoneContent& content() const { return m_content; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // None in the overview row.
    QAbstractButton* disclosureButton() const { return m_disclosure; }
    QWidget* detailsPanel() const { return m_details; }
    QList<CompactBalanceTile*> tiles() const;

private:
    void build();
    void buildCard();
    void buildOverview();
    QLabel* logoLabel(int side, QWidget* parent) const;
    void updateDisclosure();
    bool sameCardShape(const ProviderCardModel& card, const ProviderZoneContent& content, const Options& options) const;
    void updateCard();
    void setDetailLines();

    ProviderCardModel m_card;
    Options m_options;
    ProviderZoneContent m_content;
    bool m_expanded = false;
    QAbstractButton* m_disclosure = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_disclosureText = nullptr;
    QLabel* m_chevron = nullptr;
    QLabel* m_placeholder = nullptr;
    std::vector<CompactBalanceTile*> m_tiles;
    QWidget* m_details = nullptr;
    std::vector<QLabel*> m_detailLines;
};

} // namespace tallyvane
