/*
 * Shows a button that starts a speed test, the store's message and a table of the results in the
 * selected range. The constructor builds the widgets once and ends with a refresh; later refreshes
 * read the store, the settings and the view's range again and write into the same widgets. The
 * page holds no test state of its own.
 */
#include "Tallyvane/Bandwidth/Page/SpeedTestPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Page/BandwidthAnalysisView.h"
#include "Tallyvane/Bandwidth/Page/NetworkContent.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Model/AppModel.h"

namespace tallyvane {

SpeedTestPage::SpeedTestPage(BandwidthAnalysisView& view, QWidget* parent)
    : PagePart(parent)
    , m_view(view)
{
    auto* content = new QWidget;
    auto* column = PageWidgets::column(content, 8);
    auto* row = new QHBoxLayout;
    m_run = new QPushButton(content);
    m_run->setObjectName(QStringLiteral("runSpeedTest"));
    // The click just asks the store to start; the button's text and enabled state change in
    // refresh.
    connect(m_run, &QPushButton::clicked, this, [this] { m_view.services().store.runSpeedTest(); });
    row->addWidget(m_run);
    // The note takes the rest of the row: a wrapping label beside a stretch gets only its narrowest
    // width and breaks inside its words.
    row->addWidget(PageWidgets::label(
                       "Transfers internet data using speedtest-cli.", TextStyle::caption, Tone::secondary, content),
        1);
    column->addLayout(row);
    m_message = PageWidgets::label("", TextStyle::caption, Tone::secondary, content);
    column->addWidget(m_message);
    m_table = PageWidgets::table({ "Time", "Down Mbps", "Up Mbps", "Idle response ms" }, {}, 300, 165, content);
    m_table->setObjectName(QStringLiteral("speedTable"));
    column->addWidget(m_table);
    column->addWidget(
        PageWidgets::label("Automatic testing and history retention are in Settings \u2192 Bandwidth. "
                           "These results do not measure ongoing Wi-Fi quality or continuous packet loss.",
            TextStyle::caption, Tone::secondary, content));
    PageWidgets::column(this, 0)->addWidget(new AnalysisSection(
        QStringLiteral("Speed-test history \u00b7 selected range"), content, std::nullopt, false, this));
    // Must come after the button, message and table exist, since refresh writes to all three.
    refresh();
}

void SpeedTestPage::refresh()
{
    auto& store = m_view.services().store;
    const bool running = store.isRunningSpeedTest();
    m_run->setText(running ? QStringLiteral("Testing\u2026") : QStringLiteral("Run speed test"));
    // Disabled while a test runs, so a second cannot be started from here, and also while
    // collection is switched off in the settings.
    m_run->setEnabled(!running && m_view.services().model.state().settings.bandwidth.collect);
    const auto& message = store.speedTestMessage();
    m_message->setText(message ? QString::fromStdString(*message) : QString());
    // Hidden when there is no message, so the empty label takes no space in the column.
    m_message->setVisible(message.has_value());
    std::vector<std::vector<std::string>> rows;
    for (const auto& result :
        NetworkContent::speedTestsInRange(store.speedTests(), m_view.rangeStart(), m_view.rangeEnd())) {
        const auto figures = NetworkContent::speedFigures(result);
        // The time and three figures match the four titles given in the constructor; the order
        // must stay the same in both.
        rows.push_back({ m_view.services().clock.dateShortTime(result.timestamp), figures[0], figures[1], figures[2] });
    }
    // The same minimum width of the time column as in the constructor.
    PageWidgets::fillTable(m_table, rows, 165);
}

} // namespace tallyvane
