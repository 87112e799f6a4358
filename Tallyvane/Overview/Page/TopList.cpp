/*
 * Lays out a small table: a heading row in a grid, then one TopListRow per entry spanning all
 * three columns. Since each row has a layout of its own, the figures line up with the headings
 * only because the constructor measures both figure columns first and uses the same widths and
 * gaps throughout. The helper widgets draw a hidden name or a shrunken icon. An accessibility
 * factory makes each row a single list item, spoken through the label that spokenLabel builds.
 */
#include "Tallyvane/Overview/Page/TopList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/MeterBarColour.h"

namespace tallyvane {

namespace {

// A name hidden behind a rounded bar about as wide as the text it stands for.
class RedactedName : public QWidget {
public:
    RedactedName(const QString& name, QWidget* parent)
        : QWidget(parent)
    {
        const QFontMetrics metrics(TextStyles::font(TextStyle::body));
        // Clamped to 24...220, so a name 300 wide gets a bar of 220 and an empty one is still
        // visible.
        setFixedSize(std::clamp(metrics.horizontalAdvance(name), 24, 220), metrics.height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = TextStyles::color(Tone::primary);
        fill.setAlphaF(0.18F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The bar fills the middle 60 % of the height: in a widget 20 high it runs from 4 to 16.
        painter.drawRoundedRect(QRectF(0, height() * 0.2, width(), height() * 0.6), 3, 3);
    }
};

// An application icon at 85 % of its size, centred in a 16-point square.
class ScaledAppIcon : public QWidget {
public:
    // The fallback colour is copied into the closure and resolved when the icon asks for it, so it
    // does not depend on the caller's reference staying valid.
    ScaledAppIcon(const QString& name, const MenuAppIcon::IconLookup& lookup, const NamedColor& fallback, QWidget* parent)
        : QWidget(parent)
        , m_icon(name, lookup, MenuAppIcon::Colour([fallback] { return fallback.resolve(); }))
    {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        constexpr double scale = 0.85;
        QPainter painter(this);
        // The width stands for both sides, so the icon is taken to be square. One 16 wide becomes
        // 13.6 and is moved by 1.2 each way to sit in the centre.
        const double side = m_icon.width() * scale;
        painter.translate((width() - side) / 2, (height() - side) / 2);
        painter.scale(scale, scale);
        // The icon has no parent and is never shown by itself; it is rendered into this widget.
        // DrawChildren alone leaves out the window background, which would otherwise be painted
        // behind the icon.
        m_icon.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }

private:
    MenuAppIcon m_icon;
};

// A row is one list item: its name, bar and figures are in its spoken label, not elements of their own.
class TopListRowAccessible : public QAccessibleWidget {
public:
    explicit TopListRowAccessible(QWidget* row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {
    }
    // No children are reported, by count, index or position, so a screen reader cannot step into
    // the labels and say the figures twice.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface* topListRowFactory(const QString& className, QObject* object)
{
    // Qt passes the class name with its namespace, so this string must change if TopListRow is
    // renamed or moved. For other classes a null result lets Qt go on to its other factories.
    if (className == QLatin1String("tallyvane::TopListRow") && object && object->isWidgetType())
        return new TopListRowAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

QLabel* figureLabel(const std::string& text, TextStyle style, Tone tone, int width, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*label, style, tone);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(width);
    return label;
}

// The width of a figure column: its widest text, heading (callout) or figure (body), so every row's
// figures line up under the heading.
int columnWidth(const std::string& heading, const std::vector<TopList::Row>& rows, std::string TopList::Row::*figure)
{
    // The heading and the figures are measured in different fonts, each in the one it is drawn
    // with. The figure is chosen by member pointer, so one function serves both columns.
    int widest = QFontMetrics(TextStyles::font(TextStyle::callout)).horizontalAdvance(QString::fromStdString(heading));
    const QFontMetrics body(TextStyles::font(TextStyle::body));
    for (const auto& row : rows)
        widest = std::max(widest, body.horizontalAdvance(QString::fromStdString(row.*figure)));
    return widest + 2;
}

} // namespace

// With headings App, CPU and Memory, a row "Editor", "12%", "1.5 GB" is spoken as "Editor: CPU
// 12%, Memory 1.5 GB"; the first heading is not used.
std::string TopList::spokenLabel(const std::array<std::string, 3>& header, const Row& row)
{
    return row.name + ": " + header[1] + " " + row.first + ", " + header[2] + " " + row.second;
}

TopList::TopList(std::array<std::string, 3> header, bool redactNames, std::vector<Row> rows, const NamedColor& color,
    MenuAppIcon::IconLookup iconLookup, QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    // A static initialiser runs once per process, so the first table registers the factory before
    // it creates its rows, and later tables skip this.
    static const bool installed = [] {
        QAccessible::installFactory(topListRowFactory);
        return true;
    }();
    (void)installed;
    constexpr int kColumnSpacing = 14;
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(kColumnSpacing);
    m_grid->setVerticalSpacing(7);
    // Spare width goes to the name column, which keeps the figures at the right edge.
    m_grid->setColumnStretch(0, 1);
    const int firstWidth = columnWidth(header[1], rows, &Row::first);
    const int secondWidth = columnWidth(header[2], rows, &Row::second);

    auto* nameHeading = TextStyles::plainLabel(QString::fromStdString(header[0]), this);
    TextStyles::apply(*nameHeading, TextStyle::callout, Tone::secondary);
    m_grid->addWidget(nameHeading, 0, 0, Qt::AlignLeft);
    m_grid->addWidget(
        figureLabel(header[1], TextStyle::callout, Tone::secondary, firstWidth, this), 0, 1, Qt::AlignRight);
    m_grid->addWidget(
        figureLabel(header[2], TextStyle::callout, Tone::secondary, secondWidth, this), 0, 2, Qt::AlignRight);

    // Row 0 holds the headings, so entries start at 1.
    int line = 1;
    for (const auto& row : rows) {
        auto* entry = new TopListRow(this);
        entry->setAccessibleName(QString::fromStdString(spokenLabel(header, row)));
        auto* across = new QHBoxLayout(entry);
        across->setContentsMargins(0, 0, 0, 0);
        across->setSpacing(7);
        if (row.icon)
            across->addWidget(new ScaledAppIcon(QString::fromStdString(*row.icon), iconLookup, color, entry),
                0, Qt::AlignVCenter);
        auto* stack = new QVBoxLayout;
        stack->setSpacing(3);
        const QString name = QString::fromStdString(row.name);
        if (redactNames) {
            stack->addWidget(new RedactedName(name, entry), 0, Qt::AlignLeft);
        } else {
            // The name gives way to the figures: cut with an ellipsis, never wrapped.
            auto* label = new ElidedLabel(Qt::ElideRight, name, entry);
            TextStyles::apply(*label, TextStyle::body);
            // Ignored keeps a long name's natural width out of the row's size hint; the minimum
            // below still leaves a readable stub.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setMinimumWidth(40);
            stack->addWidget(label);
        }
        auto* bar = new MenuMeterBar(row.fraction, color.resolve(), std::nullopt, 3, entry);
        bar->setMinimumWidth(40);
        followFillColour(*bar, color);
        stack->addWidget(bar);
        across->addLayout(stack, 1);
        // The layout already puts 7 between neighbouring widgets, so a spacer of 14 - 7 = 7 brings
        // the gap to the grid's 14. Without it the figures would drift from their headings.
        across->addSpacing(kColumnSpacing - across->spacing());
        across->addWidget(figureLabel(row.first, TextStyle::body, Tone::primary, firstWidth, entry));
        across->addSpacing(kColumnSpacing - across->spacing());
        across->addWidget(figureLabel(row.second, TextStyle::body, Tone::primary, secondWidth, entry));
        m_grid->addWidget(entry, line, 0, 1, 3);
        ++line;
    }
}

} // namespace tallyvane
