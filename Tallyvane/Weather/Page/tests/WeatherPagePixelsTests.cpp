// The weather page's alert rows and separators as drawn, light and dark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Weather/Page/WeatherWorkspace.h"
#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"

namespace tallyvane {
namespace weather_page_pixels_tests {

using namespace pagefixtures;
using namespace ChartPixels;

class WeatherPagePixelsTest : public WeatherStoreHarness {
protected:
    // Washington's forecast a minute after its fetch, 16:01 in New York, with its two alerts
    // ending at the given times.
    void buildWashington(Date firstEnds, Date secondEnds)
    {
        auto nws = washingtonNWS();
        (*nws.alerts)[0].expires = firstEnds;
        (*nws.alerts)[1].expires = secondEnds;
        clock.set(nws.fetchedAt + Seconds(60));
        build(kWashington);
        model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
    }
    std::unique_ptr<WeatherWorkspace> page()
    {
        auto workspace = std::make_unique<WeatherWorkspace>(WeatherWorkspace::Services { .model = *model,
            .store = *m_store,
            .defaults = *defaults,
            .clock = clock,
            .calendar = *Calendar::named("America/New_York"),
            .hourCycle = ClockText::HourCycle::twentyFourHour });
        workspace->resize(1100, 900);
        workspace->show();
        QApplication::processEvents();
        return workspace;
    }
    static QWidget* section(QWidget& root, const QString& title)
    {
        for (auto* found : root.findChildren<InsightSection*>())
            for (auto* label : found->findChildren<QLabel*>())
                if (label->text() == title)
                    return found;
        return nullptr;
    }
    static int distance(QColor a, QColor b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }
    static QColor over(QColor top, QColor under)
    {
        const double a = top.alphaF();
        return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
            float(top.greenF() * a + under.greenF() * (1 - a)), float(top.blueF() * a + under.blueF() * (1 - a)));
    }
};

// Each alert says until when by its day and time, and carries the filled orange warning triangle
// (not the outline of a text glyph), light and dark.
TEST_F(WeatherPagePixelsTest, AlertRowsNameTheDayAndCarryAFilledWarningMark)
{
    const Date fetched = washingtonNWS().fetchedAt; // 16:00 in New York
    buildWashington(fetched + Seconds(3360), fetched + Seconds(86400 + 3360));
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const AppearanceScope scope(appearance);
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        auto workspace = page();
        auto panels = workspace->widget()->findChildren<QWidget*>(QStringLiteral("alertPanel"));
        ASSERT_EQ(panels.size(), 2u);
        std::vector<QString> ends;
        for (auto* panel : panels)
            ends.push_back(panel->findChild<QLabel*>(QStringLiteral("alertUntil"))->text());
        EXPECT_EQ(ends,
            (std::vector<QString> { QStringLiteral("Until Today 16:56"), QStringLiteral("Until Tomorrow 16:56") }));

        const QColor orange = systemColor(SystemColor::orange);
        for (auto* panel : panels) {
            auto* mark = panel->findChild<QLabel*>(QStringLiteral("alertMark"));
            ASSERT_TRUE(mark);
            const QImage image = render(*mark, 2);
            keep(image, "weather-page-alert-mark " + look);
            // A filled triangle covers close to half of the box around its ink in orange; the
            // outline of a text glyph a small part of it.
            const QRect ink = inkBounds(image, image.rect(), background(appearance));
            ASSERT_FALSE(ink.isEmpty()) << look;
            int orangePixels = 0;
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                for (int x = ink.left(); x <= ink.right(); ++x)
                    if (distance(image.pixelColor(x, y), orange) <= 40)
                        ++orangePixels;
            const double share = double(orangePixels) / (ink.width() * ink.height());
            EXPECT_GT(share, 0.25) << look << " " << share;
            // Inside the triangle, left of the exclamation mark and above its base.
            const QPoint inside(ink.left() + ink.width() * 3 / 10, ink.top() + ink.height() * 8 / 10);
            EXPECT_LE(distance(image.pixelColor(inside), orange), 40)
                << look << " " << image.pixelColor(inside).name().toStdString();
        }
    }
}

// The lines between the sources of "Compare sources" and between the good times are as faint as
// the program's other separators, not lines in the full text colour.
TEST_F(WeatherPagePixelsTest, SourceListAndGoodTimeDividersAreFaint)
{
    const Date fetched = washingtonNWS().fetchedAt;
    buildWashington(fetched + Seconds(3360), fetched + Seconds(7200));
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const AppearanceScope scope(appearance);
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        auto workspace = page();
        // A February week in Washington is never comfortable: every condition off lists times.
        for (auto* chip : workspace->widget()->findChildren<QPushButton*>())
            if (chip->objectName().startsWith(QStringLiteral("criterion.")) && chip->isChecked())
                chip->click();
        QApplication::processEvents();
        const QColor paper = background(appearance);
        const QColor expected = over(secondaryAt(0.25f), paper);
        for (const char* title : { "Compare sources", "Find a good time" }) {
            auto* shown = section(*workspace->widget(), QString::fromUtf8(title));
            ASSERT_TRUE(shown) << title;
            int measured = 0;
            for (auto* line : shown->findChildren<QFrame*>()) {
                if (line->frameShape() != QFrame::HLine || !line->isVisible())
                    continue;
                const QImage image = render(*line, 2);
                const QColor ink = strongestInk(image, image.rect(), paper);
                ASSERT_TRUE(ink.isValid()) << title;
                EXPECT_LE(distance(ink, expected), 12) << look << " " << title << ": " << ink.name().toStdString()
                                                       << " instead of " << expected.name().toStdString();
                ++measured;
            }
            EXPECT_GE(measured, 1) << title;
        }
    }
}

} // namespace weather_page_pixels_tests
} // namespace tallyvane
