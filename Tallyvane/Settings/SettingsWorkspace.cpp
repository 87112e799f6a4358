/*
 * Shows one settings pane at a time in a scroll area and carries out what the panes ask for. A
 * change of the model's section or presentation runs rebuild, which swaps the pane through
 * makePane, and then, if the page is visible, cameOnScreen, which may write a corrected section
 * back to the model. Destructive requests pass through confirm before they reach the model or a
 * store. Exports copy the archived buckets and hand them to the CSV writers.
 */
#include "Tallyvane/Settings/SettingsWorkspace.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Page/TrafficCsv.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Settings/AccountsPane.h"
#include "Tallyvane/Settings/GeneralPane.h"
#include "Tallyvane/Settings/MenuBarPane.h"
#include "Tallyvane/Settings/MeterPanes.h"
#include "Tallyvane/Settings/PrivacyPane.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"
#include "Tallyvane/System/Analysis/SystemMeasurements.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

namespace {

constexpr const char* kAggregateTrafficFile = "Aggregate-Traffic-History.csv";
constexpr const char* kSystemReadingsFile = "System-and-WiFi.csv";

} // namespace

SettingsWorkspace::SettingsWorkspace(SettingsContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_stack(new QVBoxLayout)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Lets the content follow the viewport's width, so wrapped texts reflow when the window is
    // resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    // The category pages take the panes' look: small controls on the window's own background.
    content->setFont(TextStyles::font(TextStyle::callout));
    content->setLayout(m_stack);
    m_stack->setContentsMargins(16, 16, 16, 16);
    m_stack->setSpacing(12);
    m_stack->setAlignment(Qt::AlignTop);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // A hidden page still rebuilds, but repairing the section and looking for accounts wait for
    // showEvent.
    connect(&m_context.model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::settingsSection || field == AppModelField::presentationReady) {
            rebuild();
            if (isVisible())
                cameOnScreen();
        }
    });
    rebuild();
}

bool SettingsWorkspace::presentationPresent() const
{
    return m_context.model.presentation() != nullptr;
}

void SettingsWorkspace::rebuild()
{
    const std::optional<SettingsPane> wanted = presentationPresent()
        ? std::optional(SettingsRoute::pane(m_context.model.state().settingsSection))
        : std::nullopt;
    // The pane stays when it is already the wanted one. Testing m_pane covers a wanted pane that
    // has no widget, such as an about slot nobody filled: the next change tries again instead of
    // returning here. With no presentation both optionals are empty and no widget is expected.
    if (wanted == m_shownPane && (m_pane || !wanted))
        return;
    // Deleting the widget also takes it out of the layout. m_pane is a QPointer and becomes null
    // by itself, so pane() gives no dangling pointer when the function returns early below.
    delete m_pane;
    m_shownPane = wanted;
    if (!wanted)
        return;
    m_pane = makePane(*wanted);
    if (m_pane)
        m_stack->addWidget(m_pane);
}

// The panes are made here without naming a parent; addWidget in rebuild puts them under the scroll
// area's content, which then owns them.
QWidget* SettingsWorkspace::makePane(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
        return new GeneralPane(m_context);
    case SettingsPane::menuBar:
        return new MenuBarPane(m_context);
    case SettingsPane::accounts: {
        auto* accounts = new AccountsPane(m_context);
        connect(accounts, &AccountsPane::disconnectAsked, this, &SettingsWorkspace::askDisconnect);
        return accounts;
    }
    case SettingsPane::system:
        return new MeterPane(m_context, "system");
    case SettingsPane::weather:
        return new MeterPane(m_context, "weather");
    case SettingsPane::bandwidth:
        return new MeterPane(m_context, "bandwidth");
    case SettingsPane::models:
        return new MeterPane(m_context, "models");
    case SettingsPane::privacy: {
        auto* privacy = new PrivacyPane(m_context);
        connect(privacy, &PrivacyPane::exportTrafficAsked, this, &SettingsWorkspace::exportAggregateTraffic);
        connect(privacy, &PrivacyPane::clearTrafficAsked, this, &SettingsWorkspace::askClearTraffic);
        connect(privacy, &PrivacyPane::clearSpeedTestsAsked, this, &SettingsWorkspace::askClearSpeedTests);
        connect(privacy, &PrivacyPane::exportSystemAsked, this, &SettingsWorkspace::exportSystemReadings);
        connect(privacy, &PrivacyPane::clearSystemAsked, this, &SettingsWorkspace::askClearSystemHistory);
        return privacy;
    }
    case SettingsPane::about:
        // May be null; rebuild then leaves the page empty while m_shownPane still says about.
        return m_context.panes.make(SettingsSlot::about, m_context);
    }
    return nullptr;
}

void SettingsWorkspace::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    cameOnScreen();
}

void SettingsWorkspace::cameOnScreen()
{
    if (!presentationPresent())
        return;
    if (const auto section = SettingsRoute::repaired(m_context.model.state().settingsSection)) {
        // An id such as "foo" already shows the general pane through SettingsRoute::pane, so
        // storing "general" corrects the id and leaves the pane as it is.
        m_context.model.setSettingsSection(*section);
        return;
    }
    if (m_shownPane == SettingsPane::accounts)
        m_context.model.discoverClaudeAccounts();
}

bool SettingsWorkspace::confirm(const SettingsConfirmation& confirmation)
{
    // Without a confirm callback the answer is no, so no destructive action runs unasked.
    return m_context.confirm && m_context.confirm(confirmation, this);
}

void SettingsWorkspace::askDisconnect(const ModelKind& kind)
{
    // Copied before the dialog opens, because its event loop can run a rebuild that deletes the
    // pane the request came from. Keeping the copy in a member also lets disconnecting() report
    // the kind while the question is open.
    m_disconnecting = kind;
    const bool confirmed = confirm(SettingsRoute::disconnect(m_disconnecting));
    // Whatever ends the dialog clears the kind; only the destructive button disconnects it.
    const std::optional<ModelKind> chosen = std::exchange(m_disconnecting, std::nullopt);
    if (confirmed && chosen)
        m_context.model.disconnect(chosen->rawValue);
}

void SettingsWorkspace::askClearTraffic()
{
    if (confirm(SettingsRoute::clearTraffic()))
        m_context.model.clearTrafficHistory();
}

void SettingsWorkspace::askClearSpeedTests()
{
    if (!confirm(SettingsRoute::clearSpeedTests()))
        return;
    // Checked only after the answer, since the presentation that owns the bandwidth store can go
    // away while the dialog is open.
    if (presentationPresent() && m_context.bandwidth)
        m_context.bandwidth->clearSpeedTests();
}

void SettingsWorkspace::askClearSystemHistory()
{
    if (confirm(SettingsRoute::clearSystemHistory()) && m_context.system)
        m_context.system->clearHistory();
}

void SettingsWorkspace::exportAggregateTraffic()
{
    // Tested before anything is read: without panels there is nowhere to save, and calling an
    // empty std::function would throw.
    if (!presentationPresent() || !m_context.bandwidth || !m_context.exportPanels)
        return;
    // A copy: later recordings never reach a file being written.
    const std::vector<TrafficBucket> buckets = m_context.bandwidth->archive().buckets();
    AnalysisExport::saveCSV(kAggregateTrafficFile, TrafficCsv::aggregateRows(buckets), m_context.exportPanels(this));
}

void SettingsWorkspace::exportSystemReadings()
{
    if (!m_context.system || !m_context.exportPanels)
        return;
    const std::vector<GaugeBucket> buckets = m_context.system->archive().buckets;
    SystemMeasurements::systemMeasurementsCSV(buckets, kSystemReadingsFile, m_context.exportPanels(this));
}

} // namespace tallyvane
