/*
 * Makes the labels, bars, rows and buttons that analysis views are put together from. Most
 * functions return a new widget without a parent, and the caller owns it until a layout or parent
 * takes it. Larger pieces are built from smaller ones: a note is a restyled text, and a labelled
 * figure is a spread of two texts. Later changes go through styleNote and setBar, which restyle an
 * existing widget instead of making another.
 */
#include "Tallyvane/Models/Analysis/AnalysisPieces.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/MeterBarColour.h"
#include "Tallyvane/Kit/ReadableLinks.h"

namespace tallyvane::AnalysisPieces {

QLabel* text(std::string_view value, TextStyle style, Tone tone, QFont::Weight weight)
{
    auto* label
        = TextStyles::plainLabel(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())), nullptr);
    // On for every text made here; callers that need a single line switch it off afterwards.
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

void styleNote(QLabel& label, bool warning, TextStyle style)
{
    // The secondary tone is applied on every call, so a label that stops being a warning does not
    // depend on its earlier colour.
    TextStyles::apply(label, style, Tone::secondary);
    if (warning)
        TextStyles::applyColor(label, MeterChartStyle::orange());
}

namespace {

double barFraction(double value)
{
    // 42 gives 0.42 and 130 gives 1. NaN has to be caught first because clamp would hand it on;
    // infinity also gives an empty bar, not a full one.
    return std::isfinite(value) ? std::clamp(value, 0.0, 100.0) / 100 : 0;
}

} // namespace

MenuMeterBar* bar(double value, const NamedColor& tint)
{
    // A painted bar, not a styled progress bar: the page shows a dozen and redraws them all at once.
    auto* made = new MenuMeterBar(barFraction(value), tint.resolve(), std::nullopt, 6);
    followFillColour(*made, tint);
    return made;
}

void setBar(MenuMeterBar& bar, double value, const NamedColor& tint)
{
    bar.setFill(barFraction(value), std::nullopt);
    // Repeated here so that a bar kept across updates follows the tint passed last.
    followFillColour(bar, tint);
}

QWidget* spread(QWidget* leading, QWidget* trailing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the leading widget stretches, which pushes the trailing one to the right edge. The
    // layout makes both children of the row.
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

QVBoxLayout* column(QWidget* widget, int spacing)
{
    // Installs the layout on the widget at once, so the widget must not have a layout yet.
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* besides(QWidget* main, QWidget* side, int sideWidth, int spacing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(main, 1, Qt::AlignTop);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::VLine);
    rule->setForegroundRole(QPalette::Mid);
    layout->addWidget(rule);
    // The fixed width leaves all remaining space to `main`, the only item with a stretch.
    side->setFixedWidth(sideWidth);
    layout->addWidget(side, 0, Qt::AlignTop);
    return row;
}

QWidget* emptyState(std::string_view symbol, std::string_view title, std::string_view description)
{
    auto* holder = new QWidget;
    auto* lines = column(holder, 6);
    // Replaces the zero margins that column has just set.
    lines->setContentsMargins(0, 24, 0, 24);
    auto* mark = new QLabel;
    mark->setObjectName(QString::fromUtf8(symbol.data(), qsizetype(symbol.size())));
    Symbols::showIcon(*mark, std::string(symbol), QSize(32, 32));
    mark->setAlignment(Qt::AlignHCenter);
    lines->addWidget(mark);
    auto* heading = text(title, TextStyle::title3, Tone::secondary, QFont::DemiBold);
    heading->setAlignment(Qt::AlignHCenter);
    auto* words = note(description, false, TextStyle::callout);
    words->setAlignment(Qt::AlignHCenter);
    lines->addWidget(heading);
    lines->addWidget(words);
    return holder;
}

QPushButton* linkButton(const QString& title, const std::function<void()>& action)
{
    auto* button = new QPushButton(TextStyles::plainButtonText(title));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
    // The palette's link colour where it reads, asked again when the appearance changes.
    TextStyles::applyColor(*button, [] { return readableLink(QApplication::palette()); });
    // The action is copied, so the caller's function object may go, but whatever it refers to must
    // outlive the button. It must not be empty, as calling an empty function throws. With the
    // button as context, the connection ends when the button does.
    QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    return button;
}

void addInvestigation(QVBoxLayout* column, std::string_view advice)
{
    // Appended at the end of the column, so the moment of the call decides where the advice
    // stands.
    column->addWidget(divider());
    column->addWidget(text("What to investigate", TextStyle::headline));
    column->addWidget(text(advice, TextStyle::callout));
}

} // namespace tallyvane::AnalysisPieces
