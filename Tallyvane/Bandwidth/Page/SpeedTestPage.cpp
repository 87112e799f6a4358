#include "Tallyvane/Bandwidth/Page/SpeedTestPage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Page/BandwidthAnalysisView.h"
#include "Tallyvane/Bandwidth/Page/NetworkContent.h"
#include "Tallyvane/Bandwidth/Page/PageWidgets.h"
#include "Tallyvane/Model/AppModel.h"

namespace tallyvane::SpeedTestPage {

QWidget* build(BandwidthAnalysisView& view, QWidget* parent)
{
    auto& store = view.services().store;
    auto* page = new QWidget(parent);
    auto* column = PageWidgets::column(page, 8);
    auto* row = new QHBoxLayout;
    const bool running = store.isRunningSpeedTest();
    auto* run = new QPushButton(running ? QStringLiteral("Testing\u2026") : QStringLiteral("Run speed test"), page);
    run->setObjectName(QStringLiteral("runSpeedTest"));
    run->setEnabled(!running && view.services().model.state().settings.bandwidth.collect);
    QObject::connect(run, &QPushButton::clicked, page, [&store] { store.runSpeedTest(); });
    row->addWidget(run);
    row->addWidget(
        PageWidgets::label("Transfers internet data using speedtest-cli.", TextStyle::caption, Tone::secondary, page));
    row->addStretch();
    column->addLayout(row);
    if (const auto& message = store.speedTestMessage())
        column->addWidget(PageWidgets::label(*message, TextStyle::caption, Tone::secondary, page));
    std::vector<std::vector<std::string>> rows;
    for (const auto& result :
        NetworkContent::speedTestsInRange(store.speedTests(), view.rangeStart(), view.rangeEnd())) {
        const auto figures = NetworkContent::speedFigures(result);
        rows.push_back({ view.services().clock.dateShortTime(result.timestamp), figures[0], figures[1], figures[2] });
    }
    auto* table = PageWidgets::table({ "Time", "Down Mbps", "Up Mbps", "Idle response ms" }, rows, 300, 165, page);
    table->setObjectName(QStringLiteral("speedTable"));
    column->addWidget(table);
    column->addWidget(
        PageWidgets::label("Automatic testing and history retention are in Settings \u2192 Bandwidth. "
                           "These results do not measure ongoing Wi-Fi quality or continuous packet loss.",
            TextStyle::caption, Tone::secondary, page));
    return page;
}

} // namespace tallyvane::SpeedTestPage
