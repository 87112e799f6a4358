// Shows the models analysis page on a real display, for the desktop test; no menu of the program
// opens it. The central model is not started: it holds readings published here (Codex, Claude with
// a further account "Work", Gemini), provider-reported activity and journalled refreshes, and the
// models store loads 14 days of synthetic allowance rows written beside it before it starts.
// Commands on standard input choose what the page shows, one line each:
//   show <workspace> <topic> <detail page> <details open: 0/1> <provider display name...>
// and are answered with the provider picker's "Claude" segment as "claude <x> <y>" in the window's
// coordinates, then "shown". Prints "ready" first. Drawn in the colour scheme the desktop states, as
// the program is.
//
//   model-analysis-preview
#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "MeterCore/AppFiles.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Kit/preview/PreviewWindow.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisView.h"
#include "Tallyvane/Models/Cards/preview/ModelsPreviewStage.h"
#include "Tallyvane/Models/UsageStore.h"

using namespace tallyvane;

namespace {

constexpr double kPreviewDay = 86'400;

// Every five minutes for 14 days: Codex's five-hour and weekly windows, Claude's weekly window and
// Work's; a three-hour gap two days ago; each weekly reset 7 days apart, the last one 3 days ago.
void writeRows(const std::filesystem::path& file, Date now)
{
    std::vector<QuotaObservation> rows;
    const Date weeklyReset = now + Seconds(4 * kPreviewDay);
    for (double ago = 14 * kPreviewDay; ago >= 300; ago -= 300) {
        if (ago > 2 * kPreviewDay && ago < 2 * kPreviewDay + 3 * 3'600)
            continue;
        const Date at = now - Seconds(ago);
        // The week this reading belongs to: 0 the current one, 1 the one before, ...
        const double cycle = std::floor((ago + 4 * kPreviewDay) / (7 * kPreviewDay));
        const Date weekEnd = weeklyReset - Seconds(cycle * 7 * kPreviewDay);
        const double elapsed = 7 * kPreviewDay - (weekEnd - at).count();
        const double weekly = 100 * elapsed / (7 * kPreviewDay) * (cycle == 1 ? 1.05 : 0.7);
        const double fiveHourLength = 5 * 3'600;
        const double intoFive = std::fmod(14 * kPreviewDay - ago, fiveHourLength);
        const Date fiveReset = at + Seconds(fiveHourLength - intoFive);
        const double five = 70 * intoFive / fiveHourLength;
        const auto add = [&](const char* provider, const char* window, double used, Date windowReset) {
            rows.push_back({ provider, window, std::min(used, 100.0), at, at, windowReset, std::nullopt, true });
        };
        add("Codex", "5 hours", five, fiveReset);
        add("Codex", "7 days", weekly, weekEnd);
        add("Claude", "7 days", weekly * 0.6, weekEnd);
        add("Claude \u00b7 Work", "7 days", weekly * 0.3, weekEnd);
    }
    AppFiles::writeJson(rows, file);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    PreviewWindow::useProgramLook(application);
    ModelsPreviewStage stage;
    const auto rowsFile = stage.cacheFile(UsageStore::kRowsFile);
    if (!rowsFile)
        return 1;
    const Date now = stage.now;
    writeRows(*rowsFile, now);
    ModelKind::setClaudeAccounts({ { "work", "work", std::nullopt } });
    auto& model = stage.model;
    for (const char* kind : { "codex", "claude", "claude.work", "gemini" })
        model.setConnected(kind, true);

    UsageStore store(UsageStore::Services { .model = model, .defaults = stage.defaults, .events = stage.events });
    stage.publish("codex",
        { previewWindow("5 hours", 42, now + Seconds(2 * 3'600)),
            previewWindow("7 days", 61, now + Seconds(4 * kPreviewDay)) },
        120);
    stage.publish("claude", { previewWindow("7 days", 35, now + Seconds(4 * kPreviewDay)) }, 60);
    stage.publish("gemini", { previewWindow("Weekly", 12, now + Seconds(2 * kPreviewDay)) }, 60);

    ModelAccountAnalysis analysis;
    std::vector<ReportedTokenDay> days;
    for (int back = 13; back >= 0; --back) {
        const auto day = std::chrono::floor<std::chrono::days>(
            std::chrono::sys_time<Seconds>((now - Seconds(back * kPreviewDay)).time_since_epoch()));
        const std::chrono::year_month_day ymd { day };
        char key[16];
        std::snprintf(key, sizeof key, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
        days.push_back({ key, static_cast<std::int64_t>(400'000 + 350'000 * std::sin(back * 0.9) + 90'000 * back) });
    }
    analysis.codexActivity = CodexAccountActivity { now - Seconds(600), days, std::nullopt };
    analysis.codexDetails = CodexAllowanceDetails { now - Seconds(300), 1, std::nullopt, std::nullopt };
    analysis.claudeProducts
        = ClaudeProductActivity { now - Seconds(300), now - Seconds(2 * 3'600), now - Seconds(3 * kPreviewDay),
              { { "code", "Claude Code", 58.5 }, { "chat", "Chat", 31.2 }, { "cowork", "Cowork", 10.3 } }, false };
    model.setAccountAnalysis(analysis);
    for (int i = 0; i < 6; ++i)
        stage.journal.record({ .event = i == 2 ? "refreshFailed" : "refreshSucceeded",
            .provider = std::string(i % 2 ? "claude" : "codex"),
            .confirmed = i == 2 ? std::nullopt : std::optional(i != 4),
            .durationSeconds = 0.8 + i });

    QWidget window;
    window.setWindowTitle(QStringLiteral("Models analysis"));
    auto* frame = new QVBoxLayout(&window);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* page = new ModelAnalysisView({ .model = model, .store = store, .defaults = stage.defaults });
    frame->addWidget(page);
    window.resize(1180, 1000);
    window.show();

    const auto printClaudePlace = [&] {
        if (const auto* picker = page->widget()->findChild<SegmentedPicker*>("providerPicker"))
            if (const auto* claude = picker->button("Claude")) {
                const QPoint place = claude->mapTo(&window, claude->rect().center());
                std::printf("claude %d %d\n", place.x(), place.y());
            }
    };
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            return;
        }
        std::istringstream words(line);
        std::string command, workspace, topic, detail, provider;
        int open = 0;
        words >> command >> workspace >> topic >> detail >> open;
        std::getline(words >> std::ws, provider);
        if (command != "show")
            return;
        auto& settings = page->frame().settings();
        settings.setWorkspace(workspace);
        settings.setTopic(topic);
        settings.setDetailPage(detail);
        if (!provider.empty())
            page->frame().chooseProvider(provider);
        page->setDetailsExpanded(open != 0);
        page->redraw();
        page->verticalScrollBar()->setValue(open ? page->verticalScrollBar()->maximum() : 0);
        printClaudePlace();
        std::puts("shown");
        std::fflush(stdout);
    });
    QMetaObject::invokeMethod(
        &application,
        [&] {
            std::puts("ready");
            std::fflush(stdout);
        },
        Qt::QueuedConnection);
    const int status = application.exec();
    store.flushWrites();
    return status;
}
