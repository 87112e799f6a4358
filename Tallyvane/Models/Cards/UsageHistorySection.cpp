/*
 * Shows the usage history panel: a title, a range switch and, below them, either the chart with
 * its legend, read-out and slider or a text in their place. setInputs derives the content and
 * updates the body in place, rebuilding it only when it has to change between those two forms.
 * Pointer, slider and keyboard button all change the one m_inspection and then call
 * showInspection, which copies it to the widgets. A chosen range is only reported to the owner and
 * takes effect when it comes back through setInputs.
 */
#include "Tallyvane/Models/Cards/UsageHistorySection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Charts/WheelGuardedSlider.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Models/Cards/CardText.h"
#include "Tallyvane/Models/Cards/HistorySummary.h"
#include "Tallyvane/Models/Cards/UsageHistoryChart.h"

namespace tallyvane {

namespace {

// The raw value serves as the option's key, which the constructor's callback turns back into a
// range; the label is what the user reads.
std::vector<MenuSegments::Option> rangeOptions()
{
    std::vector<MenuSegments::Option> options;
    for (const auto range : kAllHistoryRanges)
        options.emplace_back(std::string(rawValue(range)), std::string(label(range)));
    return options;
}

} // namespace

UsageHistorySection::UsageHistorySection(
    std::function<void(HistoryRange)> onRange, ModelTimeFormat format, QWidget* parent)
    : RoundedPanel({ .radius = 8, .fill = [] { return primaryAt(0.025f); }, .border = {} }, parent)
    , m_onRange(std::move(onRange))
    , m_format(std::move(format))
    , m_title(CardText::label("", TextStyle::callout, Tone::primary, QFont::DemiBold))
    , m_segments(new MenuSegments(
          rangeOptions(), std::string(rawValue(HistoryRange::week)),
          [this](std::string raw) {
              // A key that names no range is dropped, and so is a choice made when no callback was
              // given.
              if (const auto range = historyRangeFromRawValue(raw); range && m_onRange)
                  m_onRange(*range);
          },
          112))
    , m_body(new QVBoxLayout)
{
    setObjectName(QStringLiteral("usageHistorySection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 4, 0);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    m_segments->setAccessibleName(QStringLiteral("History range"));
    titleRow->addWidget(m_segments);
    column->addLayout(titleRow);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(8);
    column->addLayout(m_body);
}

void UsageHistorySection::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    showInputs();
}

void UsageHistorySection::showInputs()
{
    auto content = UsageHistorySectionContent::make(
        m_inputs.entries, m_inputs.range, m_inputs.visibleProviders, m_inputs.now, m_inputs.showsAvailable);
    const auto legendOf = [](const UsageHistorySectionContent& of) {
        std::vector<std::pair<ProviderKind, std::string>> items;
        for (const auto& item : of.legend)
            items.emplace_back(item.provider, item.text);
        return items;
    };
    // Compared before m_content is overwritten, as it still holds what the summary on show was
    // made from.
    const bool sameLegend = legendOf(content) == legendOf(m_content) && content.showsGapNote == m_content.showsGapNote;
    m_content = std::move(content);
    m_title->setText(CardText::qtext(m_content.title));
    m_segments->setSelection(std::string(rawValue(m_inputs.range)));

    // Rebuilds when the chart is wanted but absent, or present but unwanted. The second half
    // covers the first call: with no chart wanted and none there, the first test is false, yet the
    // text label does not exist either.
    if (m_content.showsChart != bool(m_chart) || (!m_chart && !m_empty)) {
        makeBody();
        return;
    }
    if (!m_chart) {
        m_empty->setText(CardText::qtext(m_content.emptyText));
        return;
    }
    // The same chart widget takes the new data together with the current inspection, so a refresh
    // does not drop the place being inspected.
    m_chart->setInputs(
        { m_content.graphData, m_inputs.range, m_inputs.shadeArea, m_inputs.now, m_inspection.fraction });
    // The summary is replaced only when its legend or gap note changed; otherwise the widget on
    // show stays.
    if (!sameLegend)
        replaceInLayout(*m_body, m_summary, new HistorySummary(m_content));
    showInspection();
}

// The chart with its legend, read-out and slider, or the text in their place.
void UsageHistorySection::makeBody()
{
    // takeAt hands over the layout item, which does not own its widget, so both are deleted here.
    while (auto* item = m_body->takeAt(0)) {
        if (auto* widget = item->widget())
            delete widget;
        delete item;
    }
    // Cleared because showInputs and showInspection tell from these pointers which form is on
    // show; the branch for the text leaves the chart's pointers null.
    m_empty = nullptr;
    m_chart = nullptr;
    m_summary = nullptr;
    m_readout = nullptr;
    m_keyboard = nullptr;
    m_slider = nullptr;

    if (!m_content.showsChart) {
        m_empty = CardText::label(m_content.emptyText, TextStyle::caption, Tone::secondary);
        m_empty->setObjectName(QStringLiteral("historyEmpty"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setMinimumHeight(84);
        m_body->addWidget(m_empty);
        return;
    }

    m_chart = new UsageHistoryChart(m_format);
    m_chart->setInputs(
        { m_content.graphData, m_inputs.range, m_inputs.shadeArea, m_inputs.now, m_inspection.fraction });
    m_chart->setOnInspect([this](std::optional<double> at) { pointerReported(at); });
    m_body->addWidget(m_chart);
    m_summary = new HistorySummary(m_content);
    m_body->addWidget(m_summary);

    auto* readoutRow = new QWidget;
    auto* row = new QHBoxLayout(readoutRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_readout = CardText::sizedLabel("", 11, Tone::secondary);
    m_readout->setObjectName(QStringLiteral("historyReadout"));
    m_readout->setWordWrap(true);
    row->addWidget(m_readout, 1, Qt::AlignTop);
    m_keyboard = new QToolButton;
    m_keyboard->setAutoRaise(true);
    Symbols::showIcon(*m_keyboard, "slider.horizontal.3");
    row->addWidget(m_keyboard, 0, Qt::AlignTop);
    connect(m_keyboard, &QToolButton::clicked, this, [this] {
        m_inspection.toggleKeyboard();
        showInspection();
    });
    m_body->addWidget(readoutRow);

    m_slider = new WheelGuardedSlider(Qt::Horizontal);
    // The slider works in whole steps from 0 to kSliderSteps, while the chart takes a fraction;
    // m_inspection converts between them.
    m_slider->setRange(0, UsageHistorySectionContent::kSliderSteps);
    m_slider->setAccessibleName(QStringLiteral("History time"));
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        m_inspection.sliderMoved(step);
        showInspection();
    });
    m_body->addWidget(m_slider);
    showInspection();
}

void UsageHistorySection::pointerReported(std::optional<double> at)
{
    m_inspection.pointerReported(at);
    showInspection();
}

// Copies m_inspection to the chart, read-out, button and slider. Call it after each change to
// m_inspection; without a chart it does nothing.
void UsageHistorySection::showInspection()
{
    if (!m_chart)
        return;
    const auto text = CardText::qtext(m_content.inspectionText(m_inspection.fraction, m_format));
    m_chart->setInspection(m_inspection.fraction);
    m_readout->setText(text);
    m_keyboard->setAccessibleName(QString::fromUtf8(m_inspection.keyboardButtonLabel()));
    m_keyboard->setToolTip(m_keyboard->accessibleName());
    // The slider appears only in keyboard mode but is kept in step while hidden, so it opens at
    // the current place.
    m_slider->setVisible(m_inspection.keyboard);
    if (m_slider->value() != m_inspection.sliderStep()) {
        // Without the blocker, setValue would emit valueChanged and come back through sliderMoved
        // as if the user had dragged the slider, putting a whole step in place of the pointer's
        // finer position.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(m_inspection.sliderStep());
    }
    // Gives the slider the same text as the read-out, so the figures can be heard while it has the
    // focus.
    m_slider->setAccessibleDescription(text);
}

} // namespace tallyvane
