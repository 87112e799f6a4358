#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Settings/SettingsContext.h"
#include "Tallyvane/Settings/SettingsRoute.h"

class QVBoxLayout;

namespace tallyvane {

// The settings page of the main window: the pane of the central model's settings section (the
// sidebar chooses it; the page shows no list of its own), switched at once when the section
// changes, and the four confirmations of the destructive settings actions. Nothing is shown
// while the presentation that owns the meter stores is gone. Main thread only.
class SettingsWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWorkspace(SettingsContext context, QWidget* parent = nullptr);

    // The pane on screen; none while the presentation is gone.
    std::optional<SettingsPane> shownPane() const { return m_shownPane; }
    QWidget* pane() const { return m_pane; }
    const std::optional<ModelKind>& disconnecting() const { return m_disconnecting; }

    // The accounts pane's "Disconnect…": confirms, then disconnects the kind held at the press.
    void askDisconnect(const ModelKind& kind);
    void askClearTraffic();
    void askClearSpeedTests();
    void askClearSystemHistory();
    // "Aggregate-Traffic-History.csv" from the bandwidth store's archive; nothing without it.
    void exportAggregateTraffic();
    // "System-and-WiFi.csv" from the system monitor's gauge archive.
    void exportSystemReadings();

protected:
    // Coming on screen repairs an unknown section and looks for Claude accounts again when the
    // accounts pane shows.
    void showEvent(QShowEvent* event) override;

private:
    bool presentationPresent() const;
    void rebuild();
    void cameOnScreen();
    QWidget* makePane(SettingsPane pane);
    bool confirm(const SettingsConfirmation& confirmation);

    SettingsContext m_context;
    QVBoxLayout* m_stack;
    QPointer<QWidget> m_pane;
    std::optional<SettingsPane> m_shownPane;
    std::optional<ModelKind> m_disconnecting;
};

} // namespace tallyvane
