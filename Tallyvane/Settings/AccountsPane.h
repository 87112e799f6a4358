#pragma once

#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Settings/AccountsContent.h"

class QGroupBox;
class QVBoxLayout;

namespace tallyvane {

struct SettingsContext;

// The accounts settings: a section per provider identity with where its readings come from, its
// switches and sign-ins, "Check now" and "Disconnect…", then the further Claude Code accounts
// found but not connected. Every control calls the central model at once; the pane follows its
// published state in place: each provider's section stays and shows the new state, so a fetch pass
// keeps the focused control and the scroll position; a section is added or removed only for an
// identity that came or went. Main thread only.
class AccountsPane : public QWidget {
    Q_OBJECT
public:
    explicit AccountsPane(const SettingsContext& context, QWidget* parent = nullptr);

    const AccountsContent& content() const { return m_content; }

signals:
    // "Disconnect…": the workspace confirms.
    void disconnectAsked(const tallyvane::ModelKind& kind);

private:
    class Card;
    void redraw();
    void placeCards(const std::vector<Card*>& cards);
    // The other accounts' section, made again only when the accounts listed change.
    void fillOthers();
    QGroupBox* others();

    const SettingsContext& m_context;
    QVBoxLayout* m_layout;
    AccountsContent m_content;
    std::vector<Card*> m_cards;
    QGroupBox* m_others = nullptr;
    std::vector<OtherAccountRow> m_othersShown;
};

} // namespace tallyvane
