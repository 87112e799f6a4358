#include "Tallyvane/Overview/Page/TopList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

namespace {

// A name hidden behind a rounded bar about as wide as the text it stands for.
class RedactedName : public QWidget {
public:
    RedactedName(const QString& name, QWidget* parent)
        : QWidget(parent)
    {
        const QFontMetrics metrics(TextStyles::font(TextStyle::body));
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
        painter.drawRoundedRect(QRectF(0, height() * 0.2, width(), height() * 0.6), 3, 3);
    }
};

// An application icon at 85 % of its size, centred in a 16-point square.
class ScaledAppIcon : public QWidget {
public:
    ScaledAppIcon(const QString& name, const MenuAppIcon::IconLookup& lookup, QColor fallback, QWidget* parent)
        : QWidget(parent)
        , m_icon(name, lookup, fallback)
    {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        constexpr double scale = 0.85;
        QPainter painter(this);
        const double side = m_icon.width() * scale;
        painter.translate((width() - side) / 2, (height() - side) / 2);
        painter.scale(scale, scale);
        m_icon.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }

private:
    MenuAppIcon m_icon;
};

QLabel* figureLabel(const std::string& text, TextStyle style, Tone tone, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*label, style, tone);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

std::string TopList::spokenLabel(const std::array<std::string, 3>& header, const Row& row)
{
    return row.name + ": " + header[1] + " " + row.first + ", " + header[2] + " " + row.second;
}

TopList::TopList(std::array<std::string, 3> header, bool redactNames, std::vector<Row> rows, QColor color,
    MenuAppIcon::IconLookup iconLookup, QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(14);
    m_grid->setVerticalSpacing(7);
    m_grid->setColumnStretch(0, 1);

    auto* nameHeading = TextStyles::plainLabel(QString::fromStdString(header[0]), this);
    TextStyles::apply(*nameHeading, TextStyle::callout, Tone::secondary);
    m_grid->addWidget(nameHeading, 0, 0, Qt::AlignLeft);
    m_grid->addWidget(figureLabel(header[1], TextStyle::callout, Tone::secondary, this), 0, 1, Qt::AlignRight);
    m_grid->addWidget(figureLabel(header[2], TextStyle::callout, Tone::secondary, this), 0, 2, Qt::AlignRight);

    int line = 1;
    for (const auto& row : rows) {
        auto* cell = new QWidget(this);
        cell->setAccessibleName(QString::fromStdString(spokenLabel(header, row)));
        auto* across = new QHBoxLayout(cell);
        across->setContentsMargins(0, 0, 0, 0);
        across->setSpacing(7);
        if (row.icon)
            across->addWidget(
                new ScaledAppIcon(QString::fromStdString(*row.icon), iconLookup, color, cell), 0, Qt::AlignVCenter);
        auto* stack = new QVBoxLayout;
        stack->setSpacing(3);
        const QString name = QString::fromStdString(row.name);
        if (redactNames) {
            stack->addWidget(new RedactedName(name, cell), 0, Qt::AlignLeft);
        } else {
            auto* label = TextStyles::plainLabel(name, cell);
            TextStyles::apply(*label, TextStyle::body);
            // The name gives way to the figures: cut at the cell's edge, never wrapped.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setMinimumWidth(40);
            stack->addWidget(label);
        }
        auto* bar = new MenuMeterBar(row.fraction, color, std::nullopt, 3, cell);
        bar->setMinimumWidth(40);
        stack->addWidget(bar);
        across->addLayout(stack, 1);
        m_grid->addWidget(cell, line, 0);
        m_grid->addWidget(figureLabel(row.first, TextStyle::body, Tone::primary, this), line, 1);
        m_grid->addWidget(figureLabel(row.second, TextStyle::body, Tone::primary, this), line, 2);
        ++line;
    }
}

} // namespace tallyvane
