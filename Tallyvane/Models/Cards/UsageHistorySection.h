#pragma once

#include <functional>
#include <vector>

#include "ModelsCore/MenuBarChoices.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/UsageHistorySectionContent.h"

class QLabel;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace tallyvane {

class MenuSegments;
class UsageHistoryChart;

// The framed usage history: title and range switch, the chart with its legend, the read-out of the
// inspected moment and the keyboard slider; in place of the chart a waiting or choose-providers
// text. The inspection (pointer or keyboard) lives with the section across new inputs, and so do
// its widgets: new inputs are set in them, and the body is made again only when the chart comes or
// goes; the legend only when its series or the gap note change.
class UsageHistorySection : public RoundedPanel {
    Q_OBJECT
public:
    struct Inputs {
        std::vector<UsageHistoryEntry> entries;
        HistoryRange range = HistoryRange::week;
        std::vector<ProviderKind> visibleProviders;
        bool shadeArea = true;
        Date now {};
        bool showsAvailable = false;
    };

    // `onRange` receives the range the switch chose (the owner keeps it and passes it back).
    UsageHistorySection(
        std::function<void(HistoryRange)> onRange, ModelTimeFormat format = {}, QWidget* parent = nullptr);
    void setInputs(Inputs inputs);

    const UsageHistorySectionContent& content() const { return m_content; }
    const HistoryInspection& inspection() const { return m_inspection; }
    // The chart's pointer report, as the chart makes it.
    void pointerReported(std::optional<double> at);
    QLabel* readout() const { return m_readout; }
    QToolButton* keyboardButton() const { return m_keyboard; }
    QSlider* slider() const { return m_slider; }
    UsageHistoryChart* chart() const { return m_chart; }

private:
    void showInputs();
    void makeBody();
    void showInspection();

    std::function<void(HistoryRange)> m_onRange;
    ModelTimeFormat m_format;
    Inputs m_inputs;
    UsageHistorySectionContent m_content;
    HistoryInspection m_inspection;
    QLabel* m_title;
    MenuSegments* m_segments;
    QVBoxLayout* m_body;
    QLabel* m_empty = nullptr;
    UsageHistoryChart* m_chart = nullptr;
    QWidget* m_summary = nullptr;
    QLabel* m_readout = nullptr;
    QToolButton* m_keyboard = nullptr;
    QSlider* m_slider = nullptr;
};

} // namespace tallyvane
