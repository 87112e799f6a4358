/*
 * Builds the widget that RootView sets on the list item of each sidebar row. The constructor lays
 * out an optional icon tile, an optional provider dot, the title and an optional location symbol,
 * then a stretch that keeps them together at the leading edge. The tile and the dot are painted
 * into pixmaps inside palette callbacks, so their colours are resolved afresh each time a callback
 * runs.
 */
#include "Tallyvane/Window/SidebarRowWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"

namespace tallyvane {

namespace {

QColor rowColor(const std::string& key)
{
    if (const NamedColor* named = MeterChartStyle::byKey(key))
        return named->resolve();
    return QColor(142, 142, 147);
}

} // namespace

QPixmap SidebarRowWidget::iconTile(const std::string& symbol, const std::string& colorKey, qreal pixelRatio)
{
    // Sized in device pixels but painted in logical ones: at a ratio of 2 the pixmap holds 40 x 40
    // pixels, and the drawing below still works on 20 x 20.
    QPixmap tile(QSize(20, 20) * pixelRatio);
    tile.setDevicePixelRatio(pixelRatio);
    // A new pixmap starts with undefined contents, and the rounded rectangle leaves the corners
    // unpainted.
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = rowColor(colorKey);
    QLinearGradient gradient(0, 0, 0, 20);
    gradient.setColorAt(0, color.lighter(115));
    gradient.setColorAt(1, color);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, 20, 20), 5, 5);
    const QImage glyph = Symbols::tinted(symbol, QSizeF(11, 11), pixelRatio, Qt::white);
    // Centred by (20 - 11) / 2 = 4.5 on each side; a null glyph leaves the bare gradient tile.
    if (!glyph.isNull())
        painter.drawImage(QRectF(4.5, 4.5, 11, 11), glyph);
    return tile;
}

SidebarRowWidget::SidebarRowWidget(const SidebarRow& row, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(row.indented ? 30 : 4, 2, 4, 2);
    layout->setSpacing(row.indented ? 4 : 8);
    // The tile's and the dot's colours have a light and a dark variant: drawn again whenever the
    // palette changes, as the rows outlive a switch of the desktop's scheme.
    if (!row.symbol.empty()) {
        auto* tile = new QLabel(this);
        // Captures copies of the strings, as the callback can run long after the caller's row is
        // gone.
        PaletteFollower::follow(
            *tile, PaletteFollower::Aspect::symbol, [tile, symbol = row.symbol, colorKey = row.colorKey] {
                tile->setPixmap(iconTile(symbol, colorKey, tile->devicePixelRatioF()));
            });
        tile->setFixedSize(20, 20);
        layout->addWidget(tile);
    }
    if (row.providerDot) {
        auto* dot = new QLabel(this);
        // The provider is the id without its seven-character prefix: "models.claude.work" gives
        // "claude.work". A row with a dot must have that prefix, since substr throws on an id
        // shorter than it.
        PaletteFollower::follow(
            *dot, PaletteFollower::Aspect::symbol, [dot, provider = row.id.substr(std::string("models.").size())] {
                QPixmap pixmap(QSize(7, 7) * dot->devicePixelRatioF());
                pixmap.setDevicePixelRatio(dot->devicePixelRatioF());
                pixmap.fill(Qt::transparent);
                QPainter painter(&pixmap);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(MeterChartStyle::providerColor(provider).resolve());
                painter.drawEllipse(QRectF(0, 0, 7, 7));
                painter.end();
                dot->setPixmap(pixmap);
            });
        dot->setFixedSize(7, 7);
        layout->addWidget(dot);
    }
    layout->addWidget(TextStyles::plainLabel(QString::fromStdString(row.title), this));
    if (row.currentLocation) {
        auto* location = new QLabel(this);
        const int side = QFontMetrics(TextStyles::font(TextStyle::caption2)).height();
        Symbols::showTinted(
            *location, "location.fill", QSizeF(side, side), [] { return TextStyles::color(Tone::secondary); });
        location->setAccessibleName(QStringLiteral("Current location"));
        layout->addWidget(location);
    }
    layout->addStretch(1);
    if (!row.tooltip.empty())
        setToolTip(TextStyles::plainToolTip(QString::fromStdString(row.tooltip)));
}

} // namespace tallyvane
