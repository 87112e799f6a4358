#include "Tallyvane/Settings/Panes/SourcePanelView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"

namespace tallyvane {

namespace {

QString panelText(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QPushButton* panelLink(const PanelLine& line)
{
    auto* link = new QPushButton(TextStyles::plainButtonText(panelText(line.text)));
    link->setObjectName(QStringLiteral("panelLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(TextStyles::font(TextStyle::caption));
    link->setStyleSheet(QStringLiteral("QPushButton { padding: 0; border: none; text-align: left; }"));
    TextStyles::applyColor(*link, systemColor(SystemColor::blue));
    QObject::connect(link, &QPushButton::clicked, link, [url = line.url] { WebLink::open(url); });
    return link;
}

} // namespace

SourcePanelView::SourcePanelView(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
}

void SourcePanelView::setLines(std::vector<PanelLine> lines)
{
    if (lines == m_lines)
        return;
    m_lines = std::move(lines);
    clearLayout(m_column);
    for (const auto& line : m_lines) {
        // Texts take the row's width and wrap; links stay as wide as their words.
        const bool text = line.style != PanelLine::Style::link && line.style != PanelLine::Style::markedLink;
        m_column->addWidget(lineWidget(line), 0, text ? Qt::Alignment() : Qt::AlignLeft);
    }
}

QWidget* SourcePanelView::lineWidget(const PanelLine& line)
{
    using Style = PanelLine::Style;
    if (line.style == Style::link)
        return panelLink(line);
    if (line.style == Style::markedLink) {
        // The provider's mark is its name in medium weight: the panel loads nothing from the network.
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* mark = TextStyles::plainLabel(QStringLiteral("Apple Weather"), row);
        TextStyles::apply(*mark, TextStyle::body, Tone::primary, QFont::Medium);
        mark->setFixedWidth(110);
        layout->addWidget(mark, 0, Qt::AlignVCenter);
        layout->addWidget(panelLink(line), 0, Qt::AlignVCenter);
        return row;
    }
    auto* label = TextStyles::plainLabel(panelText(line.text), nullptr);
    label->setWordWrap(true);
    // As tall as the wrapped lines need at the row's width: never cut short.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    switch (line.style) {
    case Style::title:
        TextStyles::apply(*label, TextStyle::body, Tone::primary, QFont::Medium);
        break;
    case Style::secondary:
        TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
        break;
    case Style::report: {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(TextStyles::font(TextStyle::caption).pointSizeF());
        label->setFont(mono);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        break;
    }
    default:
        TextStyles::apply(*label, TextStyle::caption);
        break;
    }
    return label;
}

} // namespace tallyvane
