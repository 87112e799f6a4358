/*
 * Builds the small widgets the system page is put together from: labels, fixed-width cells, colour
 * swatches, tags, dividers and the period picker. Each builder returns a new widget under the
 * given parent, which deletes it. Cells and swatches can be changed after they are made, and their
 * setters rely on how they were built: `setWrappedText` reads the cell's width limit, and
 * `setSwatchColor` needs the label that `swatch` creates.
 */
#include "Tallyvane/System/Page/SystemPageBlocks.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QStringList>

#include <utility>

#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Kit/Hairline.h"
#include "Tallyvane/Kit/SegmentedPicker.h"

namespace tallyvane::SystemPageBlocks {

QLabel* label(const std::string& text, QWidget* parent, TextStyle style, Tone tone, QFont::Weight weight)
{
    auto* result = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*result, style, tone, weight);
    return result;
}

QLabel* cell(const std::string& text, int width, Qt::Alignment alignment, QWidget* parent, TextStyle style, Tone tone,
    QFont::Weight weight)
{
    auto* result = label(text, parent, style, tone, weight);
    // A fixed width also sets the maximum width, which `setWrappedText` later fits its text to.
    result->setFixedWidth(width);
    result->setAlignment(alignment | Qt::AlignVCenter);
    return result;
}

namespace {

// How many trailing words of a process's cell stay whole: its share ("742%"); none for a text
// that explains a row.
qsizetype shareWords(const QStringList& words)
{
    // "clang 742%" keeps one word; "742%" alone keeps none, as there is no name in front of it to
    // cut.
    return words.size() >= 2 && words.back().endsWith(QLatin1Char('%')) ? 1 : 0;
}

} // namespace

// The cell needs a width limit first: without one, Qt's huge default maximum applies and nothing
// is ever cut.
void setWrappedText(QLabel& cell, const QString& text)
{
    const QMargins margins = cell.contentsMargins();
    // Two points spare, so a fitted word still fits once its fractional advance is rounded.
    const int width = cell.maximumWidth() - margins.left() - margins.right() - 2;
    const QFontMetrics metrics = cell.fontMetrics();
    // Splitting at single spaces keeps empty parts, so joining the words gives back the exact text
    // when nothing was cut. The comparison for the tooltip depends on that.
    auto words = text.split(QLatin1Char(' '));
    QString shown;
    if (const qsizetype kept = shareWords(words); kept > 0) {
        // A process keeps one line: its name is cut, its share stays.
        const QString tail = QStringList(words.mid(words.size() - kept)).join(QLatin1Char(' ')).prepend(' ');
        const QString name = QStringList(words.mid(0, words.size() - kept)).join(QLatin1Char(' '));
        // The share is measured with its leading space and the name gets the rest: of 118 points,
        // a tail of 40 leaves 78 for the name.
        shown = metrics.elidedText(name, Qt::ElideRight, width - metrics.horizontalAdvance(tail)) + tail;
    } else {
        for (qsizetype i = 0; i < words.size(); ++i) {
            // Wrapping breaks lines between words, so a word wider than the cell has to be
            // shortened by itself.
            if (metrics.horizontalAdvance(words[i]) > width)
                words[i] = metrics.elidedText(words[i], Qt::ElideRight, width);
        }
        shown = words.join(QLatin1Char(' '));
    }
    if (cell.text() != shown)
        cell.setText(shown);
    // The full text is offered only when something was cut; otherwise the empty string clears a
    // tooltip left by an earlier text.
    cell.setToolTip(shown == text ? QString() : TextStyles::plainToolTip(text));
}

QWidget* swatch(SwatchColor color, QWidget* parent)
{
    auto* box = new QLabel(parent);
    box->setFixedSize(9, 9);
    setSwatchColor(*box, std::move(color));
    return box;
}

// Adding the two widgets to the row's layout makes them children of the entry, so they are deleted
// with it.
QWidget* legendEntry(QWidget* swatch, QWidget* name, int spacing, QWidget* parent)
{
    auto* entry = new QWidget(parent);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(swatch);
    row->addWidget(name);
    return entry;
}

namespace {

void paintSwatch(QLabel& box, const QColor& color)
{
    // A page shows a few dozen swatches of a dozen colours: each colour is painted once and kept
    // in the application's pixmap cache for the next redraw.
    const QString key = QStringLiteral("system-swatch-") + QString::number(color.rgba(), 16);
    QPixmap pixmap;
    // The cache may drop an entry at any time, so a miss simply paints the colour again.
    if (!QPixmapCache::find(key, &pixmap)) {
        // 18 pixels at a ratio of 2 make 9 points, the size of the box. With the ratio set before
        // painting, the rectangle below is given in points.
        pixmap = QPixmap(18, 18);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(0, 0, 9, 9), 2, 2);
        // Painting must end before the pixmap is shared with the cache.
        painter.end();
        QPixmapCache::insert(key, pixmap);
    }
    // Copies of one cached pixmap have the same key, so a box that already shows this colour is
    // left alone.
    if (box.pixmap().cacheKey() != pixmap.cacheKey())
        box.setPixmap(pixmap);
}

} // namespace

// Accepts only widgets made by `swatch`, since the cast to a label is not checked. The colour is
// kept as a function and asked again at each repaint. That repaint refers to the box itself and
// must not run once the box is gone.
void setSwatchColor(QWidget& swatch, SwatchColor color)
{
    auto& box = static_cast<QLabel&>(swatch);
    PaletteFollower::follow(box, PaletteFollower::Aspect::content, [&box, color = std::move(color)] {
        paintSwatch(box, color());
    });
}

QWidget* tag(const std::string& text, const QColor& color, const QColor& outline, QWidget* parent)
{
    auto* result = label(text, parent, TextStyle::caption2);
    TextStyles::applyColor(*result, color);
    result->setContentsMargins(6, 1, 6, 1);
    // Read after the margins are set, because they add to the height. Half of it, rounded up,
    // gives round ends: a height of 17 gives a radius of 9.
    const int radius = (result->sizeHint().height() + 1) / 2;
    result->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: %2px; }")
                              .arg(outline.name(QColor::HexArgb))
                              .arg(radius));
    return result;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new Hairline(parent);
    QPalette palette = line->palette();
    QColor faint = TextStyles::color(Tone::secondary);
    // Replaces the colour's own alpha instead of multiplying it.
    faint.setAlphaF(0.25f);
    palette.setColor(QPalette::WindowText, faint);
    line->setPalette(palette);
    return line;
}

QWidget* periodPicker(SystemPeriod chosen, std::function<void(SystemPeriod)> pick, QWidget* parent)
{
    SegmentedPicker::Choices choices;
    for (const auto period : { SystemPeriod::now, SystemPeriod::today, SystemPeriod::week })
        choices.emplace_back(SystemPeriods::rawValue(period), SystemPeriods::title(period));
    auto* picker = new SegmentedPicker(QStringLiteral("Period"), choices, parent);
    // The three segments share 220 points; the style's least button width alone made it 240.
    picker->allowNarrowButtons();
    picker->setWidth(220);
    // Set before the signal is connected, so the initial choice cannot reach `pick`.
    picker->setCurrent(std::string(SystemPeriods::rawValue(chosen)));
    // The picker is also the context of the connection, so `pick` is released with it.
    QObject::connect(picker, &SegmentedPicker::picked, picker,
        [pick = std::move(pick)](const std::string& raw) { pick(SystemPeriods::fromRawValue(raw)); });
    return picker;
}

} // namespace tallyvane::SystemPageBlocks
