#include "Tallyvane/Models/Analysis/AnalysisPieces.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/MeterChartStyle.h"

namespace tallyvane::AnalysisPieces {

QLabel* text(std::string_view value, TextStyle style, Tone tone, QFont::Weight weight)
{
    auto* label = TextStyles::plainLabel(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())), nullptr);
    label->setWordWrap(true);
    TextStyles::apply(*label, style, tone, weight);
    return label;
}

QLabel* note(std::string_view value, bool warning, TextStyle style)
{
    auto* label = text(value, style, Tone::secondary);
    if (warning)
        TextStyles::applyColor(*label, MeterChartStyle::orange());
    return label;
}

QProgressBar* bar(double value, const QColor& tint)
{
    auto* progress = new QProgressBar;
    progress->setRange(0, 1000);
    progress->setValue(std::isfinite(value) ? static_cast<int>(std::lround(std::clamp(value, 0.0, 100.0) * 10)) : 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(6);
    QPalette palette = progress->palette();
    palette.setColor(QPalette::Highlight, tint);
    progress->setPalette(palette);
    return progress;
}

QWidget* spread(QWidget* leading, QWidget* trailing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(leading, 1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

QWidget* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QWidget* labelled(std::string_view title, std::string_view value)
{
    auto* figure = text(value, TextStyle::callout);
    figure->setWordWrap(false);
    return spread(text(title, TextStyle::callout, Tone::secondary), figure);
}

} // namespace tallyvane::AnalysisPieces
