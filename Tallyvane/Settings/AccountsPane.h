#pragma once

#include <QWidget>

#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Settings/AccountsContent.h"

class QVBoxLayout;

namespace tallyvane {

struct SettingsContext;

// The accounts settings: a section per provider identity with where its readings come from, its
// switches and sign-ins, "Check now" and "Disconnect…", then the further Claude Code accounts
// found but not connected. Every control calls the central model at once; the pane redraws from
// its published state. Main thread only.
class AccountsPane : public QWidget {
    Q_OBJECT
public:
    explicit AccountsPane(const SettingsContext& context, QWidget* parent = nullptr);

    const AccountsContent& content() const { return m_content; }

signals:
    // "Disconnect…": the workspace confirms.
    void disconnectAsked(const tallyvane::ModelKind& kind);

private:
    void rebuild();
    QWidget* card(const AccountCard& card);
    QWidget* others();

    const SettingsContext& m_context;
    QVBoxLayout* m_layout;
    AccountsContent m_content;
};

} // namespace tallyvane
