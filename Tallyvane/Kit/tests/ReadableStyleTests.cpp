// The application's style in a dark palette (the preview export's own colours, as a dark desktop
// theme gives them): a checked segment and an unchecked check box stand out from what is around
// them, where the toolkit's own style leaves them a shade or two of grey apart.
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/ReadableStyle.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/TestSupport/PixelShots.h"

namespace tallyvane {
namespace {

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 240));
    palette.setColor(QPalette::Base, QColor(40, 40, 43));
    palette.setColor(QPalette::Text, QColor(235, 235, 240));
    palette.setColor(QPalette::Button, QColor(52, 52, 56));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, QColor(70, 70, 75));
    palette.setColor(QPalette::Midlight, QColor(60, 60, 64));
    palette.setColor(QPalette::Mid, QColor(45, 45, 48));
    palette.setColor(QPalette::Dark, QColor(20, 20, 22));
    return palette;
}

QImage grab(QWidget& widget, QStyle& style)
{
    widget.setStyle(&style);
    widget.setPalette(darkPalette());
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(darkPalette().color(QPalette::Window));
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The largest difference of any pixel's grey from the window's.
int strongestContrast(const QImage& image)
{
    const int window = qGray(darkPalette().color(QPalette::Window).rgb());
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, std::abs(qGray(image.pixel(x, y)) - window));
    return strongest;
}

// The mean colour distance between two pictures of one size.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

TEST(ReadableStyle, AnUncheckedBoxShowsOnADarkWindow)
{
    ReadableStyle readable;
    const std::unique_ptr<QStyle> toolkit(QStyleFactory::create(QStringLiteral("Fusion")));
    QCheckBox box; // no text: the square alone
    const int ours = strongestContrast(grab(box, readable));
    const int theirs = strongestContrast(grab(box, *toolkit));
    EXPECT_GE(ours, 80) << "the toolkit's own: " << theirs;
}

TEST(ReadableStyle, ACheckedSegmentStandsApartFromTheOthers)
{
    ReadableStyle readable;
    const auto apart = [&readable](QAbstractButton& button) {
        button.setCheckable(true);
        button.setChecked(false);
        const QImage off = grab(button, readable);
        button.setChecked(true);
        const QImage on = grab(button, readable);
        return meanDifference(off, on);
    };
    QPushButton push(QStringLiteral("Bottom"));
    QToolButton tool;
    tool.setText(QStringLiteral("Celsius"));
    // Grey 55 against 65 is a mean difference of about 10; the accent fill is several times that.
    EXPECT_GE(apart(push), 40);
    EXPECT_GE(apart(tool), 40);
}

struct Appearance {
    const char* name;
    QPalette palette;
};

std::vector<Appearance> appearances(QStyle& style)
{
    return { { "light", style.standardPalette() }, { "dark", darkPalette() } };
}

QImage drawn(QWidget& widget, QStyle& style, const QPalette& palette)
{
    widget.setStyle(&style);
    for (auto* child : widget.findChildren<QWidget*>())
        child->setStyle(&style);
    widget.setPalette(palette);
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(palette.color(QPalette::Window));
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The colour most pixels of the area have: a button's fill, whatever its label covers.
QColor commonestColour(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    return QColor(std::ranges::max_element(counts, {}, &std::pair<const QRgb, int>::second)->first);
}

// The strongest contrast of any drawn pixel against the window's colour.
double strongestRatio(const QImage& image, const QColor& window)
{
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), window));
    return strongest;
}

// A dark palette that states no placeholder colour keeps the toolkit's light one, near black on a
// dark field; the style gives it the palette's own secondary tone, which reads there at 4.5:1.
TEST(ReadableStyle, APlaceholderReadsOnADarkField)
{
    ReadableStyle readable;
    QPalette palette = darkPalette();
    readable.polish(palette);
    QLineEdit field;
    field.setPlaceholderText(QStringLiteral("Search city or place"));
    field.setStyle(&readable);
    field.setPalette(palette);
    field.resize(240, field.sizeHint().height());
    QImage image(field.size() * 2, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    image.fill(palette.color(QPalette::Base));
    field.render(&image, {}, {}, QWidget::DrawChildren);
    keepPixelShot(image, QStringLiteral("placeholder-dark-field"));
    // Inside the frame, where only the placeholder's strokes differ from the field.
    QImage inside = image.copy(QRect(QPoint(6, 5) * 2, (field.size() - QSize(12, 10)) * 2));
    inside.setDevicePixelRatio(1);
    EXPECT_GE(strongestRatio(inside, palette.color(QPalette::Base)), 4.5);
}

// In both appearances an unchecked radio button's ring stands out from the window as a control's
// edge must (3:1), and a picker's chosen segment is filled unlike the others and labelled so that
// its title reads (4.5:1).
TEST(ReadableStyle, ControlStatesReadInLightAndDark)
{
    ReadableStyle readable;
    for (const auto& [name, palette] : appearances(readable)) {
        SCOPED_TRACE(name);
        QRadioButton radio; // no text: the circle alone
        const QImage ring = drawn(radio, readable, palette);
        EXPECT_GE(strongestRatio(ring, palette.color(QPalette::Window)), 3.0);

        SegmentedPicker picker(
            QStringLiteral("Period"), { { "now", "Now" }, { "today", "Today" }, { "week", "7 days" } });
        picker.setCurrent("today");
        const QImage segments = drawn(picker, readable, palette);
        keepPixelShot(segments, QStringLiteral("segments-%1").arg(name));
        const auto fill = [&](const std::string& value) {
            const QRect area = picker.button(value)->geometry().adjusted(3, 3, -3, -3);
            return commonestColour(segments, area);
        };
        const QColor chosen = fill("today");
        for (const char* other : { "now", "week" })
            EXPECT_GE(contrastRatio(chosen, fill(other)), 2.5)
                << other << " " << fill(other).name().toStdString() << " against " << chosen.name().toStdString();
        const QImage label = segments.copy(picker.button("today")->geometry().adjusted(3, 3, -3, -3));
        EXPECT_GE(strongestRatio(label, chosen), 4.5)
            << "the chosen segment's title on " << chosen.name().toStdString();
    }
}

// In both appearances a scroll bar's groove keeps close to the window's colour and its handle
// stands out from the groove, where the toolkit's own draws both in button greys a step apart.
TEST(ReadableStyle, AScrollBarsHandleStandsOutFromItsGroove)
{
    ReadableStyle readable;
    for (const auto& [name, palette] : appearances(readable)) {
        SCOPED_TRACE(name);
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 300);
        bar.setPageStep(100);
        bar.setValue(0);
        bar.setStyle(&readable);
        bar.setPalette(palette);
        bar.resize(bar.sizeHint().width(), 240);
        QImage image(bar.size(), QImage::Format_ARGB32);
        image.fill(palette.color(QPalette::Window));
        bar.render(&image);
        ChartPixels::keep(image, std::string("readable-scroll-bar ") + name);
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = option.sliderValue = bar.value();
        option.pageStep = bar.pageStep();
        option.subControls = QStyle::SC_All;
        const QRect handle = readable.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        const QRect groove = readable.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar);
        ASSERT_GT(groove.bottom() - handle.bottom(), 20);
        const QColor handleFill = image.pixelColor(handle.center());
        const QColor grooveFill
            = image.pixelColor(QPoint(handle.center().x(), (handle.bottom() + groove.bottom()) / 2));
        const QColor window = palette.color(QPalette::Window);
        EXPECT_GE(contrastRatio(handleFill, grooveFill), 1.8)
            << handleFill.name().toStdString() << " on " << grooveFill.name().toStdString();
        EXPECT_LE(contrastRatio(grooveFill, window), 1.15)
            << grooveFill.name().toStdString() << " in " << window.name().toStdString();
    }
}

// A table header's sort arrow points up for ascending order and down for descending, light and dark:
// the drawn triangle is widest at its top row when it points down.
TEST(ReadableStyle, TheSortArrowPointsTheWayTheOrderRuns)
{
    ReadableStyle readable;
    for (const auto& [name, palette] : appearances(readable))
        for (const auto order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
            SCOPED_TRACE(std::string(name) + (order == Qt::AscendingOrder ? " ascending" : " descending"));
            QHeaderView header(Qt::Horizontal);
            QStandardItemModel model(0, 1);
            model.setHorizontalHeaderLabels({ QString() }); // no label: the arrow is the only ink
            header.setModel(&model);
            header.setStyle(&readable);
            header.setPalette(palette);
            header.setSortIndicatorShown(true);
            header.setSortIndicator(0, order);
            header.resize(120, 28);
            header.resizeSection(0, 120);
            QImage image(header.size(), QImage::Format_ARGB32);
            image.fill(palette.color(QPalette::Window));
            header.render(&image);
            ChartPixels::keep(image,
                std::string("readable-sort-arrow ") + name
                    + (order == Qt::AscendingOrder ? " ascending" : " descending"));
            // Ink: far from the section's fill, inside its edges.
            const QColor fill = image.pixelColor(10, header.height() / 2);
            std::vector<int> widths;
            for (int y = 3; y < header.height() - 3; ++y) {
                int width = 0;
                for (int x = 3; x < header.width() - 3; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    width += std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green())
                            + std::abs(c.blue() - fill.blue())
                        > 120;
                }
                if (width > 0)
                    widths.push_back(width);
            }
            ASSERT_GE(widths.size(), 3u) << "an arrow is drawn";
            if (order == Qt::DescendingOrder)
                EXPECT_GT(widths.front(), widths.back() + 2) << "points down";
            else
                EXPECT_GT(widths.back(), widths.front() + 2) << "points up";
        }
}


// The toolkit's style answering for the tool bar's overflow icon with a plain red one, counting the
// times it is asked.
class OverflowIconCount : public QProxyStyle {
public:
    OverflowIconCount()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon != SP_ToolBarHorizontalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        ++asks;
        QPixmap red(16, 16);
        red.fill(Qt::red);
        return QIcon(red);
    }
    mutable int asks = 0;
};

TEST(ReadableStyle, TheToolBarOverflowIconIsReadWhenFirstDrawn)
{
    ReadableStyle style;
    auto* toolkit = new OverflowIconCount;
    style.setBaseStyle(toolkit);
    const QIcon icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_EQ(toolkit->asks, 0) << "asked as the icon was made";
    const QImage drawn = icon.pixmap(QSize(16, 16)).toImage();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(Qt::red)) << "the toolkit's picture";
    EXPECT_FALSE(icon.isNull());
    icon.pixmap(QSize(32, 32));
    EXPECT_EQ(toolkit->asks, 1) << "read once, when first drawn";
}
} // namespace
} // namespace tallyvane
