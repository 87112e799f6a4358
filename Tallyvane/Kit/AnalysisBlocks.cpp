/*
 * Builds the pieces of an analysis page: a column of limited width, the scroll area round it, and
 * the cards, headers, figures and status lines that go inside. Most text goes through styledLabel,
 * which hides a label with nothing to say so that it takes no room. The metric and state widgets
 * run their own update method from the constructor, so the first display and later changes follow
 * the same path.
 */
#include "Tallyvane/Kit/AnalysisBlocks.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/PointFont.h"

namespace tallyvane {

// The page has no parent, so the caller must give it one or delete it; the column goes with it. In
// a page 1,600 wide the margins leave 1,552: the column stops at 1,180 and the trailing stretch
// takes the other 372.
AnalysisPage makeAnalysisPage()
{
    auto* page = new QWidget;
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 20, 24, 20);
    auto* columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(1180);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    outer->addWidget(columnWidget, 1);
    outer->addStretch(0);
    return { page, columnWidget, column };
}

namespace {

// Keeps a scroll bar from painting while its range is empty.
class BarOnlyWhileScrolling : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only painting is held back. Other events pass, so the bar keeps its place in the layout.
        if (event->type() != QEvent::Paint)
            return false;
        // The unchecked cast relies on this filter being installed on scroll bars only, as
        // makeScrollingPage does.
        const auto* bar = static_cast<const QScrollBar*>(watched);
        return bar->maximum() == bar->minimum();
    }
};

} // namespace

void makeScrollingPage(QScrollArea& area)
{
    area.setWidgetResizable(true);
    area.setFrameShape(QFrame::NoFrame);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter is owned by the area but sits on the bar the area has now; a bar set later would
    // be painted even with an empty range.
    area.verticalScrollBar()->installEventFilter(new BarOnlyWhileScrolling(&area));
}

std::string analysisNumber(std::optional<double> value, int decimals)
{
    if (!value)
        return "\u2014";
    // fmt throws on a negative precision, so the clamp comes first: 3.14159 gives "3.14" with 2
    // decimals and "3" with -1.
    return fmt::format("{:.{}f}", *value, std::clamp(decimals, 0, 17));
}

namespace {

QLabel* styledLabel(
    const QString& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* label = TextStyles::plainLabel(text, parent);
    TextStyles::apply(*label, style, tone, weight);
    label->setWordWrap(true);
    // Needs a parent when there is text: showing a label without one would open it as a window of
    // its own.
    label->setVisible(!text.isEmpty());
    return label;
}

} // namespace

// Without a fill the colour is looked up in the application palette whenever the function is
// called, so it can follow a theme change; a given fill stays fixed.
AnalysisSection::AnalysisSection(
    const QString& title, QWidget* content, std::optional<QColor> fill, bool compact, QWidget* parent)
    : RoundedPanel({ 8, [fill] { return fill ? *fill : QApplication::palette().color(QPalette::Base); },
                       [] { return primaryAt(0.07f); }, 1 },
        parent)
    , m_title(styledLabel(title, TextStyle::headline, Tone::primary, this))
{
    auto* layout = new QVBoxLayout(this);
    const int padding = compact ? 12 : 14;
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(compact ? 8 : 10);
    layout->addWidget(m_title);
    // Adding the content to the layout makes it a child of this section, which then deletes it.
    layout->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

AnalysisHeader::AnalysisHeader(const QString& title, const QString& subtitle, QWidget* controls, QWidget* parent)
    : QWidget(parent)
    , m_subtitle(styledLabel(subtitle, TextStyle::caption, Tone::secondary, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->addWidget(styledLabel(title, TextStyle::title2, Tone::primary, this, QFont::DemiBold));
    row->addStretch(1);
    if (controls)
        row->addWidget(controls, 0, Qt::AlignVCenter);
    layout->addLayout(row);
    layout->addWidget(m_subtitle);
}

AnalysisMetric::AnalysisMetric(
    const QString& title, const QString& value, const QString& detail, const NamedColor* color, QWidget* parent)
    : QWidget(parent)
    , m_title(styledLabel(title, TextStyle::caption, Tone::secondary, this))
    , m_value(TextStyles::plainLabel(value, this))
    , m_detail(styledLabel(detail, TextStyle::caption2, Tone::secondary, this))
{
    // Comes before setFigures, which sets the accessible name and may thereby create the
    // interface; the combined mark has to be there by then.
    AccessibleElement::combine(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(m_title);
    m_value->setFont(PointFont::font(18, QFont::DemiBold));
    layout->addWidget(m_value);
    layout->addWidget(m_detail);
    setFigures(title, value, detail, color);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void AnalysisMetric::setFigures(
    const QString& title, const QString& value, const QString& detail, const NamedColor* color)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_value->setText(value);
    // A colour is applied on every call, so a tile updated without one returns to the primary text
    // colour instead of keeping its last.
    if (color)
        TextStyles::applyColor(*m_value, *color);
    else
        TextStyles::applyColor(*m_value, Tone::primary);
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    QStringList parts { title, value, detail };
    // Empty parts would leave stray separators: "Down", "12 MB" and no detail are read as "Down,
    // 12 MB".
    parts.removeAll(QString());
    setAccessibleName(parts.join(QStringLiteral(", ")));
}

AnalysisState::AnalysisState(const QString& text, bool warning, std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_text(styledLabel(text, TextStyle::caption, Tone::secondary, this))
    , m_symbol(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setState(text, warning);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    // With an empty action no button is made and settingsButton() stays null, so callers must
    // check it.
    if (action) {
        m_settings = new QPushButton(QStringLiteral("Settings"), this);
        m_settings->setFlat(true);
        m_settings->setCursor(Qt::PointingHandCursor);
        m_settings->setFont(TextStyles::font(TextStyle::caption));
        TextStyles::applyColor(*m_settings, QPalette::Link);
        connect(m_settings, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        layout->addWidget(m_settings);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AnalysisState::setState(const QString& text, bool warning)
{
    if (m_text->text() != text)
        m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
    // The flag is captured by value because the colour function may be called after setState has
    // returned.
    const auto colour
        = [warning] { return warning ? systemColor(SystemColor::orange) : TextStyles::color(Tone::secondary); };
    // The symbol is a square as high as a line of the text, so it grows with the font.
    const int side = QFontMetrics(m_text->font()).height();
    Symbols::showTinted(*m_symbol, warning ? "exclamationmark.circle" : "info.circle", QSizeF(side, side), colour);
    TextStyles::applyColor(
        *m_text, [warning] { return warning ? textColor(SystemColor::orange) : TextStyles::color(Tone::secondary); });
}

} // namespace tallyvane
