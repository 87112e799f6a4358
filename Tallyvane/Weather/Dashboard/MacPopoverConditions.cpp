#include "Tallyvane/Weather/Dashboard/MacPopoverConditions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"

namespace tallyvane {

namespace {

QLabel* text(const std::string& shown, QFont font, const QColor& colour, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(shown), parent);
    label->setFont(font);
    label->setWordWrap(true);
    TextStyles::applyColor(*label, colour);
    return label;
}

QLabel* conditionIcon(const ConditionsContent::Current& current, double side, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setPixmap(QPixmap::fromImage(WeatherConditionIcon::image(
        current.condition, side, WeatherConditionIconStyle::rich(), current.isDaylight, parent->devicePixelRatioF())));
    icon->setAccessibleName(QString::fromStdString(current.plainTitle));
    return icon;
}

QWidget* panel(double radius, double inset, QWidget* parent, QVBoxLayout** rows)
{
    auto* box = new RoundedPanel({ .radius = radius, .fill = [] { return primaryAt(0.04f); }, .border = {} }, parent);
    *rows = new QVBoxLayout(box);
    (*rows)->setContentsMargins(int(inset), int(inset), int(inset), int(inset));
    return box;
}

QColor orange()
{
    return MeterChartStyle::orange().resolve();
}

} // namespace

MacPopoverConditions::MacPopoverConditions(bool compact, QWidget* parent)
    : QWidget(parent)
    , m_compact(compact)
{
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
}

void MacPopoverConditions::setValues(std::optional<ConsensusForecast> forecast, const WeatherSettings& settings,
    std::optional<std::string> error, const std::vector<WeatherSourceDetail>&, Date now)
{
    // The source details are accepted and not shown.
    m_content = ConditionsContent::make({ forecast, settings, error, now });
    rebuild();
}

void MacPopoverConditions::setShowsDetails(bool shows)
{
    m_showsDetails = shows;
    rebuild();
}

void MacPopoverConditions::rebuild()
{
    clearLayout(m_rows);
    m_detailsButton = nullptr;
    if (!m_content)
        return;
    if (m_compact)
        buildCompact();
    else
        buildFull();
}

QWidget* MacPopoverConditions::metricRow(int spacing)
{
    auto* row = new QWidget(this);
    auto* cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 1, 0, 1);
    cells->setSpacing(spacing);
    for (const auto& metric : m_content->metrics) {
        auto* cell = new QWidget(row);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* label = PointFont::label(metric.label, 11, Tone::secondary, cell);
        auto* value = PointFont::label(metric.value, 13, Tone::primary, cell, QFont::Medium);
        label->setAlignment(Qt::AlignCenter);
        value->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        column->addWidget(value);
        // One element for assistive technology: label and value together.
        cell->setAccessibleName(QString::fromStdString(metric.label + ", " + metric.value));
        cells->addWidget(cell, 1);
    }
    return row;
}

void MacPopoverConditions::buildFull()
{
    const auto& content = *m_content;
    auto* header = new QHBoxLayout;
    header->addWidget(
        PointFont::label(content.placeName, 15, Tone::primary, this, QFont::DemiBold), 0, Qt::AlignBaseline);
    header->addSpacing(8);
    header->addStretch(1);
    m_detailsButton = new DisclosureButton(QStringLiteral("Details"), this);
    m_detailsButton->setTitles(QStringLiteral("Details"), QStringLiteral("Details"), true);
    m_detailsButton->setFont(PointFont::font(11));
    TextStyles::applyColor(*m_detailsButton, TextStyles::color(Tone::secondary));
    m_detailsButton->setExpanded(m_showsDetails);
    // The panel is rebuilt once the click has been handled.
    connect(m_detailsButton, &DisclosureButton::expandedChanged, this, [this](bool expanded) {
        QMetaObject::invokeMethod(
            this, [this, expanded] { setShowsDetails(expanded); }, Qt::QueuedConnection);
    });
    header->addWidget(m_detailsButton, 0, Qt::AlignBaseline);
    m_rows->addLayout(header);

    if (content.warning) {
        QVBoxLayout* lines = nullptr;
        auto* callout = panel(6, 9, this, &lines);
        lines->setSpacing(3);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(4);
        auto* icon = new QLabel(callout);
        const double side = PointFont::font(11).pointSizeF() * 1.4;
        icon->setPixmap(QPixmap::fromImage(
            Symbols::tinted("exclamationmark.triangle", QSizeF(side, side), devicePixelRatioF(), orange())));
        titleRow->addWidget(icon);
        titleRow->addWidget(text(content.warning->title, PointFont::font(11, QFont::DemiBold), orange(), callout), 1);
        lines->addLayout(titleRow);
        lines->addWidget(text(content.warning->message, PointFont::font(11), orange(), callout));
        m_rows->addWidget(callout);
    }

    for (const auto& alert : content.alerts) {
        auto* group = new QWidget(this);
        auto* column = new QVBoxLayout(group);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* toggle = new DisclosureButton(TextStyles::plainButtonText(QString::fromStdString(alert.title)), group);
        toggle->setTitles(TextStyles::plainButtonText(QString::fromStdString(alert.title)),
            TextStyles::plainButtonText(QString::fromStdString(alert.title)), true);
        const double side = TextStyles::font(TextStyle::caption).pointSizeF() * 1.4;
        toggle->setIcon(QIcon(QPixmap::fromImage(
            Symbols::tinted("exclamationmark.triangle.fill", QSizeF(side, side), devicePixelRatioF(), orange()))));
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setFont(TextStyles::font(TextStyle::caption));
        TextStyles::applyColor(*toggle, orange());
        column->addWidget(toggle, 0, Qt::AlignLeft);
        auto* body = new QWidget(group);
        auto* bodyColumn = new QVBoxLayout(body);
        bodyColumn->setContentsMargins(0, 0, 0, 0);
        auto* summary
            = text(alert.summary, TextStyles::font(TextStyle::caption), TextStyles::color(Tone::primary), body);
        summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bodyColumn->addWidget(summary);
        if (alert.link) {
            auto* link = new QPushButton(QStringLiteral("Read official alert"), body);
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            link->setToolTip(TextStyles::plainToolTip(QString::fromStdString(*alert.link)));
            connect(link, &QPushButton::clicked, this, [url = alert.link] { WebLink::open(url); });
            bodyColumn->addWidget(link, 0, Qt::AlignLeft);
        }
        body->setVisible(false);
        connect(toggle, &DisclosureButton::expandedChanged, body, &QWidget::setVisible);
        column->addWidget(body);
        m_rows->addWidget(group);
    }

    if (m_showsDetails && content.hasForecast) {
        QVBoxLayout* lines = nullptr;
        auto* box = panel(8, 10, this, &lines);
        box->setObjectName(QStringLiteral("detailsBox"));
        lines->setSpacing(7);
        for (const auto& line : content.details) {
            auto* label = text(line, PointFont::font(11), TextStyles::color(Tone::secondary), box);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            lines->addWidget(label);
        }
        m_rows->addWidget(box);
    }

    if (!content.current) {
        m_rows->addSpacing(16);
        auto* title
            = text("No weather yet", TextStyles::font(TextStyle::headline), TextStyles::color(Tone::primary), this);
        title->setAlignment(Qt::AlignCenter);
        m_rows->addWidget(title);
        auto* hint = text("Choose a location in Settings to load your first forecast.",
            TextStyles::font(TextStyle::callout), TextStyles::color(Tone::secondary), this);
        hint->setAlignment(Qt::AlignCenter);
        m_rows->addWidget(hint);
        m_rows->addSpacing(16);
        return;
    }
    const auto& current = *content.current;
    auto* conditions = new QHBoxLayout;
    conditions->setSpacing(8);
    conditions->addStretch(1);
    conditions->addWidget(conditionIcon(current, 70, this));
    conditions->addWidget(PointFont::label(current.temperature, 51, Tone::primary, this, QFont::DemiBold));
    conditions->addStretch(1);
    m_rows->addLayout(conditions);
    auto* summary = new QHBoxLayout;
    summary->setSpacing(8);
    summary->addStretch(1);
    summary->addWidget(PointFont::label(current.title, 12, Tone::primary, this));
    if (current.highLow)
        summary->addWidget(PointFont::label(*current.highLow, 12, Tone::secondary, this));
    summary->addStretch(1);
    m_rows->addLayout(summary);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    TextStyles::applyColor(*line, secondaryAt(0.25f));
    m_rows->addWidget(line);
    m_rows->addWidget(metricRow(0));
}

void MacPopoverConditions::buildCompact()
{
    const auto& content = *m_content;
    if (!content.current) {
        m_rows->addWidget(text(
            "No forecast available", TextStyles::font(TextStyle::callout), TextStyles::color(Tone::primary), this));
        m_rows->addWidget(text("See Weather for forecast status.", TextStyles::font(TextStyle::caption),
            TextStyles::color(Tone::secondary), this));
        return;
    }
    const auto& current = *content.current;
    auto* conditions = new QHBoxLayout;
    conditions->setSpacing(10);
    conditions->addWidget(conditionIcon(current, 42, this));
    conditions->addWidget(PointFont::label(current.temperature, 30, Tone::primary, this, QFont::DemiBold));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(
        text(content.placeName, TextStyles::font(TextStyle::headline), TextStyles::color(Tone::primary), this));
    names->addWidget(
        text(current.plainTitle, TextStyles::font(TextStyle::caption), TextStyles::color(Tone::secondary), this));
    conditions->addLayout(names, 1);
    m_rows->addLayout(conditions);
    m_rows->addWidget(metricRow(8));
    if (content.warning)
        m_rows->addWidget(text(content.warning->compactLine, TextStyles::font(TextStyle::caption), orange(), this));
    if (const auto count = content.alertCount()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        auto* icon = new QLabel(this);
        const double side = TextStyles::font(TextStyle::caption).pointSizeF() * 1.4;
        icon->setPixmap(QPixmap::fromImage(
            Symbols::tinted("exclamationmark.triangle", QSizeF(side, side), devicePixelRatioF(), orange())));
        row->addWidget(icon);
        row->addWidget(text(*count, TextStyles::font(TextStyle::caption), orange(), this), 1);
        m_rows->addLayout(row);
    }
}

} // namespace tallyvane
