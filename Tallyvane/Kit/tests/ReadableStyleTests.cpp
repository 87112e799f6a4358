// The application's style in a dark palette (the preview export's own colours, as a dark desktop
// theme gives them): a checked segment and an unchecked check box stand out from what is around
// them, where the toolkit's own style leaves them a shade or two of grey apart.
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "Tallyvane/Kit/ReadableStyle.h"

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

} // namespace
} // namespace tallyvane
