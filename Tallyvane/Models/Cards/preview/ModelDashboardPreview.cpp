// Shows the models dashboard and its provider zones on a real display, for the desktop test. The
// central model is not started: it holds readings published here (Codex and Claude connected,
// Gemini switched on without an account), and the usage store loads a week of synthetic history
// written beside it before it starts. Prints "ready", then the places the test points at, in each
// window's coordinates: "chart <x> <y>" (the history plot's centre in the dashboard), "zone <x> <y>"
// (the first zone's disclosure button in the dashboard) and "available <x> <y>" (the Available
// segment).
//
//   model-dashboard-preview
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "MeterCore/AppFiles.h"
#include "MeterCore/UUID.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/preview/PreviewWindow.h"
#include "Tallyvane/Models/Cards/EmptyState.h"
#include "Tallyvane/Models/Cards/ModelDashboardControls.h"
#include "Tallyvane/Models/Cards/ModelPopoverView.h"
#include "Tallyvane/Models/Cards/ProviderZone.h"
#include "Tallyvane/Models/Cards/UsageHistoryChart.h"
#include "Tallyvane/Models/Cards/UsageHistorySection.h"
#include "Tallyvane/Models/Cards/preview/ModelsPreviewStage.h"
#include "Tallyvane/Models/UsageStore.h"

using namespace tallyvane;

namespace {

// A week of readings every 20 minutes for Codex and Claude (weekly and five-hour), with a
// three-hour gap yesterday and a Codex weekly reset three days ago.
void writeHistory(const std::filesystem::path& file, Date now)
{
    nlohmann::json entries = nlohmann::json::array();
    for (double ago = 7 * 86'400.0; ago >= 600; ago -= 1'200) {
        if (ago > 86'400 && ago < 86'400 + 3 * 3'600)
            continue;
        const double hours = ago / 3'600;
        UsageHistoryEntry codex;
        codex.id = newUUID();
        codex.provider = ProviderKind::codex;
        codex.capturedAt = now - Seconds(ago);
        codex.primaryUsedPercent = 20 + 18 * std::sin(hours / 3);
        codex.secondaryUsedPercent = ago > 3 * 86'400 ? 70 - hours / 4 : 60 - hours / 1.5;
        codex.sourceLabel = "preview";
        entries.push_back(codex);
        UsageHistoryEntry claude = codex;
        claude.id = newUUID();
        claude.provider = ProviderKind::claude;
        claude.primaryUsedPercent = 45 + 30 * std::sin(hours / 5);
        claude.secondaryUsedPercent = 35 - hours / 6;
        entries.push_back(claude);
    }
    AppFiles::writeJson(entries, file);
}

void printPlace(const char* name, const QWidget* widget, QPoint inside)
{
    const QPoint place = widget->mapTo(widget->window(), inside);
    std::printf("%s %d %d\n", name, place.x(), place.y());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    PreviewWindow::useProgramLook(application);
    ModelsPreviewStage stage;
    const auto history = stage.cacheFile(UsageStore::kHistoryFile);
    if (!history)
        return 1;
    const Date now = stage.now;
    writeHistory(*history, now);

    stage.model.setConnected("codex", true);
    stage.model.setConnected("claude", true);
    stage.publish("codex",
        { previewWindow("5 hours", 42, now + Seconds(2 * 3'600)),
            previewWindow("7 days", 61, now + Seconds(3 * 86'400)) },
        120);
    stage.publish("claude",
        { previewWindow("5 hours", 88, now + Seconds(40 * 60)), previewWindow("7 days", 35, now + Seconds(5 * 86'400)),
            previewWindow("Seven Day Opus", 12, now + Seconds(5 * 86'400)) },
        60);

    UsageStore store(UsageStore::Services { .model = stage.model, .defaults = stage.defaults, .events = stage.events });

    // The zones on their own: each card in full (the first one open), then as overview rows.
    QWidget zones;
    auto* column = PreviewWindow::column(zones, QStringLiteral("Provider zones"), 14);
    column->setSpacing(10);
    const auto cards = store.providerCards(now);
    for (const auto& card : cards) {
        auto* zone = new ProviderZone(card, {});
        zone->setExpanded(&card == &cards.front());
        column->addWidget(zone);
    }
    for (const auto& card : cards)
        column->addWidget(new ProviderZone(card, { .showsAvailable = true, .overview = true }));
    column->addWidget(new EmptyState("All providers are switched off in settings."));
    column->addStretch(1);
    PreviewWindow::show(zones, { 340, 760 });

    QWidget dashboardWindow;
    auto* frame = PreviewWindow::column(dashboardWindow, QStringLiteral("Models dashboard"), 0);
    auto* dashboard = new ModelPopoverView(
        store, [] { std::puts("settings"); }, PreviewWindow::followsDrags(dashboardWindow));
    frame->addWidget(dashboard);
    PreviewWindow::show(dashboardWindow, { 380, 940 });

    QObject::connect(&store, &UsageStore::changed, &application, [] {
        std::puts("changed");
        std::fflush(stdout);
    });
    QMetaObject::invokeMethod(
        &application,
        [&] {
            std::puts("ready");
            const UsageHistoryChart* chart = dashboard->historySection()->chart();
            if (chart)
                printPlace("chart", chart, chart->layout().plot.center().toPoint());
            const auto* button = dashboard->zones().front()->disclosureButton();
            printPlace("zone", button, button->rect().center());
            const auto* display = dashboard->findChild<AllowanceDisplayControl*>("allowanceDisplay");
            const auto* available = display->segments()->group()->button(1);
            printPlace("available", available, available->rect().center());
            std::fflush(stdout);
        },
        Qt::QueuedConnection);
    const int status = application.exec();
    store.flushWrites();
    return status;
}
