#include "Tallyvane/System/Widgets/SystemMenuImage.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/StatusItems/MenuBarCanvas.h"
#include "Tallyvane/StatusItems/RecentAnswers.h"

// The symbols are compiled into this static library, whose resources register only when asked.
static void registerSymbols()
{
    Q_INIT_RESOURCE(SystemSymbols);
}

namespace tallyvane::SystemMenuImage {

namespace {

constexpr double kSymbolGap = 3;
constexpr double kCompactGap = 8;
constexpr double kGraphCPUWidth = 40;
constexpr double kGraphGap = 5;
constexpr double kGraphMemoryWidth = 5;
constexpr double kNumbersGap = 10;
constexpr double kDot = 7;
constexpr double kBarStep = 2.5;
constexpr double kBarWidth = 1.8;
constexpr double kBarBottom = 3;
constexpr double kBarMaxHeight = 16;
constexpr double kBarMinHeight = 1.5;

QSvgRenderer& symbol(bool cpu)
{
    static const bool registered = (registerSymbols(), true);
    (void)registered;
    static QSvgRenderer cpuSymbol(QStringLiteral(":/system-symbols/cpu.svg"));
    static QSvgRenderer memorySymbol(QStringLiteral(":/system-symbols/memorychip.svg"));
    return cpu ? cpuSymbol : memorySymbol;
}

struct Layout {
    QFont font;
    QFontMetricsF metrics;
    double symbolSide;

    explicit Layout(const SystemMenuFigures& figures)
        : font(MenuBarCanvas::systemFont(figures.fontSize, QFont::Medium))
        , metrics(MenuBarCanvas::metrics(font))
        , symbolSide(figures.fontSize + 1)
    {
    }
    // Measured once per text and font: each redraw measures its figures for the width and again
    // for the drawing, and the figures come back to texts they had. Main thread only.
    double textWidth(const std::string& text) const
    {
        struct Key {
            std::string text;
            QFont font;
            bool operator==(const Key&) const = default;
        };
        static RecentAnswers<Key, double, 32> kept;
        return kept.answer(
            Key { text, font }, [&] { return std::ceil(metrics.horizontalAdvance(QString::fromStdString(text))); });
    }
    // Top of a text line centred on the panel's height (the canvas draws downwards).
    double textTop() const { return std::floor((kHeight - metrics.height()) / 2); }
};

struct Parts {
    double cpu = 0;
    double gap = 0;
    double memory = 0;
};

Parts parts(const SystemMenuFigures& figures, const Layout& layout)
{
    switch (figures.style) {
    case SystemMenuStyle::graph:
        return { kGraphCPUWidth, kGraphGap, kGraphMemoryWidth };
    case SystemMenuStyle::numbers:
        return { layout.textWidth("CPU " + figures.cpuText()), kNumbersGap,
            layout.textWidth("MEM") + 4 + kDot + 10 + layout.textWidth(figures.swapText()) };
    case SystemMenuStyle::compact:
        break;
    }
    return { layout.symbolSide + kSymbolGap + layout.textWidth(figures.cpuText()), kCompactGap,
        layout.symbolSide + kSymbolGap + layout.textWidth(figures.memoryText()) };
}

void drawText(QPainter& painter, const Layout& layout, double x, const std::string& text, QColor color)
{
    painter.setPen(color);
    painter.drawText(QPointF(x, layout.textTop() + layout.metrics.ascent()), QString::fromStdString(text));
}

// The symbol drawn in its own layer, then tinted: only its own pixels take the colour. Kept for
// the next images, which change with the figures beside the symbols far more often than with the
// colours or sizes, and rendering the SVG costs more than the rest of an image. Main thread only.
QImage symbolImage(bool cpu, QColor tint, double side, qreal pixelRatio)
{
    struct Key {
        bool cpu;
        quint64 tint;
        double side;
        qreal pixelRatio;
        bool operator==(const Key&) const = default;
    };
    static RecentAnswers<Key, QImage, 8> kept;
    return kept.answer(Key { cpu, quint64(tint.rgba64()), side, pixelRatio }, [&] {
        QImage layer(QSize(int(std::ceil(side * pixelRatio)), int(std::ceil(side * pixelRatio))),
            QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(pixelRatio);
        layer.fill(Qt::transparent);
        QPainter inner(&layer);
        inner.setRenderHint(QPainter::Antialiasing);
        if (auto& renderer = symbol(cpu); renderer.isValid())
            renderer.render(&inner, QRectF(0, 0, side, side));
        inner.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        inner.fillRect(QRectF(0, 0, side, side), tint);
        inner.end();
        return layer;
    });
}

void drawSymbol(QPainter& painter, const Layout& layout, double x, bool cpu, QColor tint, qreal pixelRatio)
{
    const double side = layout.symbolSide;
    painter.drawImage(QPointF(x, (kHeight - side) / 2), symbolImage(cpu, tint, side, pixelRatio));
}

double barHeight(double value)
{
    if (std::isnan(value))
        return kBarMinHeight;
    const double h = value >= 0 ? std::min(value, 100.0) * kBarMaxHeight / 100 : 0;
    return std::max(h, kBarMinHeight);
}

void drawRounded(QPainter& painter, const QRectF& rect, double radius, QColor color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

void drawCompact(QPainter& painter, const SystemMenuFigures& figures, const Layout& layout, const Parts& widths,
    QColor foreground, qreal pixelRatio)
{
    double x = 0;
    if (figures.showsCPU) {
        drawSymbol(painter, layout, 0, true, foreground, pixelRatio);
        drawText(painter, layout, layout.symbolSide + kSymbolGap, figures.cpuText(), foreground);
        x = widths.cpu + widths.gap;
    }
    if (figures.showsMemory) {
        const QColor color = figures.pressured() ? pressureColor(figures.pressure, foreground) : foreground;
        drawSymbol(painter, layout, x, false, color, pixelRatio);
        drawText(painter, layout, x + layout.symbolSide + kSymbolGap, figures.memoryText(), color);
    }
}

void drawGraph(QPainter& painter, const SystemMenuFigures& figures, const Parts& widths, QColor foreground)
{
    double x = 0;
    if (figures.showsCPU) {
        const auto& history = figures.cpuHistory;
        const std::size_t count = SystemMenuFigures::kHistoryLength;
        const std::size_t padding = history.size() < count ? count - history.size() : 0;
        const std::size_t skip = history.size() > count ? history.size() - count : 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double value = i < padding ? 0 : history[skip + i - padding];
            const double h = barHeight(value);
            drawRounded(painter, QRectF(kBarStep * double(i), kHeight - kBarBottom - h, kBarWidth, h), 0.6, foreground);
        }
        x = widths.cpu + widths.gap;
    }
    if (figures.showsMemory)
        drawRounded(painter, QRectF(x, kHeight - kBarBottom - kBarMaxHeight, kGraphMemoryWidth, kBarMaxHeight), 2,
            pressureColor(figures.pressure, foreground));
}

void drawNumbers(
    QPainter& painter, const SystemMenuFigures& figures, const Layout& layout, const Parts& widths, QColor foreground)
{
    double x = 0;
    if (figures.showsCPU) {
        drawText(painter, layout, 0, "CPU " + figures.cpuText(), foreground);
        x = widths.cpu + widths.gap;
    }
    if (figures.showsMemory) {
        drawText(painter, layout, x, "MEM", foreground);
        const double dotX = x + layout.textWidth("MEM") + 4;
        painter.setPen(Qt::NoPen);
        painter.setBrush(pressureColor(figures.pressure, foreground));
        painter.drawEllipse(QRectF(dotX, (kHeight - kDot) / 2, kDot, kDot));
        drawText(painter, layout, dotX + kDot + 10, figures.swapText(), foreground);
    }
}

// The first of `texts` that fits at a size near the largest, else the last one as large as it fits:
// a word, sign or unit may cost the figure a fifth of its size, never a size below the largest of a
// 22-px slot. Even three quarters of that leave its digits some 4 px high, too small to read; a
// larger slot shows what a smaller one does.
std::pair<QString, QFont> largeLine(std::initializer_list<QString> texts, double largest, double room)
{
    const double least = std::min(largest, std::max(MenuBarCanvas::stackedFontSize(22), 0.8 * largest));
    for (const auto& text : texts)
        if (auto font = MenuBarCanvas::fittedFont(text, largest, least, room))
            return { text, *font };
    return MenuBarCanvas::fittedLine({ *std::prev(texts.end()) }, largest, room);
}

QString withoutSign(const QString& percent)
{
    return percent.endsWith(QLatin1Char('%')) ? percent.chopped(1) : percent;
}

// The percent, its sign dropped where that keeps it large.
std::pair<QString, QFont> percentLine(const std::string& percent, const QString& word, double largest, double room)
{
    const auto text = QString::fromStdString(percent);
    if (word.isEmpty())
        return largeLine({ text, withoutSign(text) }, largest, room);
    return largeLine({ word + text, text, withoutSign(text) }, largest, room);
}

// The numbers style in a square: the CPU figure over the pressure dot and the swap, each without
// its word, sign or unit where that would shrink it.
void drawStackedNumbers(QPainter& painter, const SystemMenuFigures& figures, QColor foreground, QSizeF slot)
{
    const int lines = int(figures.showsCPU) + int(figures.showsMemory);
    const double room = slot.width() - 2;
    const double lineHeight = slot.height() / lines;
    const double largest = MenuBarCanvas::stackedFontSize(slot.height());
    double top = 0;
    if (figures.showsCPU) {
        const auto [text, font] = percentLine(figures.cpuText(), QStringLiteral("CPU "), largest, room);
        MenuBarCanvas::drawCentred(painter, QRectF(0, top, slot.width(), lineHeight), text, font, foreground);
        top += lineHeight;
    }
    if (figures.showsMemory) {
        // A narrow slot (a tray's icons can be taller than wide) keeps its width for the figure.
        const double dot = std::min({ kDot, lineHeight * 0.35, slot.width() * 0.18 });
        // A third of the dot apart: at 22 px the point saved keeps "0.0" at its full size.
        const double gap = std::max(1.0, std::round(dot / 3));
        const auto swap = QString::fromStdString(figures.swapText());
        const auto figure = swap.endsWith(QStringLiteral(" swap")) ? swap.chopped(5) : swap;
        const auto bare = figure.endsWith(QLatin1Char('G')) ? figure.chopped(1) : figure;
        const auto [text, font] = largeLine({ swap, figure, bare }, largest, room - dot - gap);
        const double inkWidth = MenuBarCanvas::metrics(font).tightBoundingRect(text).width();
        const double left = std::max(0.0, (slot.width() - dot - gap - inkWidth) / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pressureColor(figures.pressure, foreground));
        painter.drawEllipse(QRectF(left, top + (lineHeight - dot) / 2, dot, dot));
        MenuBarCanvas::drawCentred(
            painter, QRectF(left + dot + gap, top, inkWidth, lineHeight), text, font, foreground);
    }
}

// The compact style in a square: the CPU percent over the memory percent, the latter in the
// pressure colour under pressure, as in the wide image. The chip symbols would take the room the
// figures need; a percent sign that would shrink its figure past reading is left out.
void drawStackedCompact(QPainter& painter, const SystemMenuFigures& figures, QColor foreground, QSizeF slot)
{
    struct Line {
        QString percent;
        QColor colour;
        std::pair<QString, QFont> shown;
    };
    std::vector<Line> lines;
    if (figures.showsCPU)
        lines.push_back({ QString::fromStdString(figures.cpuText()), foreground, {} });
    if (figures.showsMemory)
        lines.push_back({ QString::fromStdString(figures.memoryText()),
            figures.pressured() ? pressureColor(figures.pressure, foreground) : foreground, {} });
    const double lineHeight = slot.height() / double(lines.size());
    const double largest = MenuBarCanvas::stackedFontSize(slot.height());
    const double room = slot.width() - 2;
    for (auto& line : lines)
        line.shown = percentLine(line.percent.toStdString(), QString(), largest, room);
    // Both lines are percents and read as such alike: a figure without its sign over one with it
    // reads as another kind of number. So either both keep their signs or neither does, at one size.
    const bool signDropped
        = std::any_of(lines.begin(), lines.end(), [](const Line& line) { return line.shown.first != line.percent; });
    if (signDropped)
        for (auto& line : lines)
            line.shown = largeLine({ withoutSign(line.percent) }, largest, room);
    const QFont font = std::min_element(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.shown.second.pointSizeF() < b.shown.second.pointSizeF();
    })->shown.second;
    double top = 0;
    for (const auto& line : lines) {
        MenuBarCanvas::drawCentred(
            painter, QRectF(0, top, slot.width(), lineHeight), line.shown.first, font, line.colour);
        top += lineHeight;
    }
}

// The graph style in a square: the latest CPU readings as bars as tall as the square, as many as
// fit at a width that stays legible, and the pressure bar at the right.
void drawSquareGraph(
    QPainter& painter, const SystemMenuFigures& figures, QColor foreground, qreal pixelRatio, QSizeF slot)
{
    const double side = std::min(slot.width(), slot.height());
    const double margin = std::max(2.0, std::round(side * 0.1));
    const double height = slot.height() - 2 * margin;
    // A point clear at either side: the plate behind the ink reaches a pixel beyond it, and a bar
    // at the slot's edge would lose its rounded end and its plate there.
    const double inset = 1;
    const double memoryWidth = std::max(3.0, std::round(side * 0.18));
    const double gap = std::max(2.0, std::round(side * 0.08));
    const double area = slot.width() - 2 * inset - (figures.showsMemory ? memoryWidth + gap : 0);
    if (figures.showsCPU) {
        const double bar = std::max(2.0, std::round(side / 14));
        const double spacing = std::max(1.0, std::round(side / 32));
        const std::size_t count = std::min(SystemMenuFigures::kHistoryLength,
            std::size_t(std::max(1.0, std::floor((area + spacing) / (bar + spacing)))));
        const auto& history = figures.cpuHistory;
        const std::size_t padding = history.size() < count ? count - history.size() : 0;
        const std::size_t skip = history.size() > count ? history.size() - count : 0;
        const double left = inset + std::floor((area - (double(count) * (bar + spacing) - spacing)) / 2);
        for (std::size_t i = 0; i < count; ++i) {
            const double value = i < padding ? 0 : history[skip + i - padding];
            // Whole device pixels: a fractional top would draw a faint cap on every bar.
            const double h
                = std::max(1.0, std::round(barHeight(value) * height / kBarMaxHeight * pixelRatio)) / pixelRatio;
            drawRounded(
                painter, QRectF(left + double(i) * (bar + spacing), margin + height - h, bar, h), 0.6, foreground);
        }
    }
    if (figures.showsMemory) {
        // Alone, the pressure bar stands in the middle, wider.
        const double width = figures.showsCPU ? memoryWidth : std::round(side * 0.3);
        const double x = figures.showsCPU ? slot.width() - inset - memoryWidth : std::round((slot.width() - width) / 2);
        drawRounded(painter, QRectF(x, margin, width, height), std::min(2.0, width / 2),
            pressureColor(figures.pressure, foreground));
    }
}

} // namespace

QImage drawSquare(const SystemMenuFigures& figures, QColor foreground, qreal pixelRatio, QSizeF slot)
{
    auto image = MenuBarCanvas::make(slot, pixelRatio);
    if (!figures.showsCPU && !figures.showsMemory)
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    switch (figures.style) {
    case SystemMenuStyle::compact:
        drawStackedCompact(painter, figures, foreground, slot);
        break;
    case SystemMenuStyle::graph:
        drawSquareGraph(painter, figures, foreground, pixelRatio, slot);
        break;
    case SystemMenuStyle::numbers:
        drawStackedNumbers(painter, figures, foreground, slot);
        break;
    }
    return image;
}

SystemColor pressureHue(SystemMonitor::PressureLevel level)
{
    switch (level) {
    case SystemMonitor::PressureLevel::warning:
        return SystemColor::orange;
    case SystemMonitor::PressureLevel::critical:
        return SystemColor::red;
    case SystemMonitor::PressureLevel::normal:
        break;
    }
    return SystemColor::green;
}

QColor pressureColor(std::optional<SystemMonitor::PressureLevel> level, QColor foreground)
{
    if (!level) {
        foreground.setAlphaF(0.3f);
        return foreground;
    }
    return systemColor(pressureHue(*level));
}

double width(const SystemMenuFigures& figures)
{
    const Layout layout(figures);
    const auto widths = parts(figures, layout);
    double total = 0;
    if (figures.showsCPU)
        total += widths.cpu;
    if (figures.showsCPU && figures.showsMemory)
        total += widths.gap;
    if (figures.showsMemory)
        total += widths.memory;
    return std::ceil(total);
}

QImage draw(const SystemMenuFigures& figures, QColor foreground, qreal pixelRatio)
{
    const Layout layout(figures);
    const auto widths = parts(figures, layout);
    auto image = MenuBarCanvas::make(QSizeF(width(figures), kHeight), pixelRatio);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(layout.font);
    switch (figures.style) {
    case SystemMenuStyle::compact:
        drawCompact(painter, figures, layout, widths, foreground, pixelRatio);
        break;
    case SystemMenuStyle::graph:
        drawGraph(painter, figures, widths, foreground);
        break;
    case SystemMenuStyle::numbers:
        drawNumbers(painter, figures, layout, widths, foreground);
        break;
    }
    return image;
}

} // namespace tallyvane::SystemMenuImage
