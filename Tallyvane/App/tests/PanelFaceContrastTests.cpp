#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Tallyvane/App/tests/FrameFixtures.h"
#include "Tallyvane/TestSupport/Contrast.h"

namespace tallyvane {
namespace {

// The contrast ratio (1 to 21) of the face's figure against the ground it is seen on, once laid over
// the panel: the figure is the face's opaque ink, the ground every other pixel within the ink's
// bounds (the panel, or whatever the face lays under its ink), each by its median luminance.
double figureContrast(const QImage& face, QColor panel)
{
    const QImage ink = face.convertToFormat(QImage::Format_ARGB32);
    QImage seen(ink.size(), QImage::Format_ARGB32);
    seen.fill(panel);
    QPainter(&seen).drawImage(QRect(QPoint(0, 0), ink.size()), ink);
    QRect bounds;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (qAlpha(ink.pixel(x, y)) >= 200)
                bounds |= QRect(x, y, 1, 1);
    std::vector<double> figure;
    std::vector<double> ground;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            (qAlpha(ink.pixel(x, y)) >= 200 ? figure : ground).push_back(relativeLuminance(seen.pixelColor(x, y)));
    if (figure.empty() || ground.empty())
        return 1;
    const auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    return contrastRatio(median(figure), median(ground));
}

// No panel tells its ground: every item's face reads on a light and on a dark panel at the sizes
// panels give, whatever the application's palette.
TEST_F(FrameWithMeters, EveryFaceReadsOnALightAndADarkPanel)
{
    m_system->setEnabled(true);
    m_menu->setVisible(true);
    m_meters->updateStatusItems();
    for (const char* id : { "system", "weather", "bandwidth", "models" }) {
        const auto* icon = m_meters->tray().trayIcon(id);
        ASSERT_NE(icon, nullptr) << id;
        for (const int side : { 22, 24, 48 }) {
            const QImage face = icon->icon().pixmap(QSize(side, side)).toImage();
            for (const QColor panel : { QColor(0xF0, 0xF0, 0xF0), QColor(0x20, 0x20, 0x20) }) {
                const double contrast = figureContrast(face, panel);
                EXPECT_GE(contrast, 4.5) << id << " at " << side << " px on " << panel.name().toStdString();
            }
        }
    }
}

} // namespace
} // namespace tallyvane
