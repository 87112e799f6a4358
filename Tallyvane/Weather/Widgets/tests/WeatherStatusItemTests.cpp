#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>

#include "Tallyvane/StatusItems/MenuBarCanvas.h"
#include "Tallyvane/StatusItems/StatusDropdown.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WeatherDropdownPage.h"
#include "Tallyvane/Weather/Widgets/WeatherStatusItem.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"
#include "WeatherCore/tests/ForecastFixtures.h"

namespace tallyvane {
namespace {

const Place kOslo { "Oslo", 59.9139, 10.7522 };
// 2024-06-21 12:00:30 UTC: midsummer noon in Oslo.
constexpr double kNoon = 1718971230;

class WeatherStatusItemTest : public WeatherStoreHarness {
protected:
    void SetUp() override
    {
        WeatherStoreHarness::SetUp();
        clock.set(dateFromUnixSeconds(kNoon));
        store = &build(kOslo);
        item = std::make_unique<WeatherStatusItem>(*model, *store, *defaults);
    }

    StatusItemContext context(double now = kNoon) const
    {
        return { .pixelRatio = 2, .foreground = QColor(Qt::white), .nowUnixSeconds = now };
    }
    // Sources agreeing within `spread` degrees on the current hour.
    void publish(std::vector<std::pair<WeatherSource, double>> temperatures, const std::string& condition = "Rain")
    {
        std::vector<SourceForecast> forecasts;
        const Date hour = dateFromUnixSeconds(std::floor(kNoon / 3600) * 3600);
        for (const auto& [source, celsius] : temperatures) {
            std::vector<ForecastPoint> points;
            for (int h = 0; h < 24; ++h)
                points.push_back(fixtures::point(hour + Seconds(3600.0 * h), celsius, condition));
            forecasts.push_back(fixtures::forecast(source, clock.now(), std::move(points)));
        }
        model->applyWeatherResult({ .forecasts = forecasts }, kOslo);
    }
    void setCollect(bool collect)
    {
        auto settings = model->state().settings;
        settings.weather.collect = collect;
        model->setSettings(settings);
    }

    WeatherStore* store = nullptr;
    std::unique_ptr<WeatherStatusItem> item;
};

TEST_F(WeatherStatusItemTest, WithoutAConsensusThePlaceholderTitleAndTheMeterNameAsTooltip)
{
    model->applyWeatherResult({}, kOslo);
    const auto face = item->render(context());
    EXPECT_EQ(item->title(kNoon), "Weather --\u00b0");
    EXPECT_EQ(face.toolTip, "Cloudwick");
    ASSERT_FALSE(face.image.isNull());
    EXPECT_EQ(face.image.devicePixelRatio(), 2);
    const double text = MenuBarCanvas::metrics(MenuBarCanvas::systemFont(12, QFont::Medium))
                            .horizontalAdvance(QStringLiteral("Weather --\u00b0"));
    EXPECT_EQ(face.image.deviceIndependentSize().width(), std::ceil(std::max(34.0, text + 16 + 4)));
}

TEST_F(WeatherStatusItemTest, WithAConsensusTheTemperatureAndTheAgreementLineAsTooltip)
{
    publish({ { WeatherSource::metNorway, 21.4 } });
    EXPECT_EQ(item->title(kNoon), "21\u00b0");
    EXPECT_EQ(item->render(context()).toolTip.toStdString(), store->forecast()->nextPrecipitationSummary);
    EXPECT_TRUE(item->render(context()).toolTip.startsWith("1 forecast feed"));

    publish({ { WeatherSource::metNorway, 20 }, { WeatherSource::openMeteo, 24 } });
    EXPECT_EQ(item->render(context()).toolTip.toStdString(), store->forecast()->nextPrecipitationSummary);
    EXPECT_NE(item->render(context()).toolTip, "Cloudwick");
}

TEST_F(WeatherStatusItemTest, AgreementWordOnlyWhenAskedForAndCollecting)
{
    defaults->set("weatherShowAgreement", { true });
    EXPECT_EQ(item->title(kNoon), "Weather --\u00b0");
    publish({ { WeatherSource::metNorway, 20 } });
    EXPECT_EQ(item->title(kNoon), "20\u00b0 \u00b7 1 source");
    publish({ { WeatherSource::metNorway, 20 }, { WeatherSource::openMeteo, 24 } });
    EXPECT_EQ(item->title(kNoon), "22\u00b0 \u00b7 Mixed");
    defaults->set("weatherShowAgreement", { false });
    EXPECT_EQ(item->title(kNoon), "22\u00b0");
    defaults->set("weatherShowAgreement", { true });

    setCollect(false);
    EXPECT_EQ(item->title(kNoon), "Paused");
}

TEST_F(WeatherStatusItemTest, RenderKeyFollowsForecastsMinuteSettingsAndCollection)
{
    const auto first = item->renderKey(context());
    EXPECT_EQ(item->renderKey(context(kNoon + 29)), first);
    EXPECT_NE(item->renderKey(context(kNoon + 30)), first);

    const auto changes = [&](const std::function<void()>& change) {
        const auto before = item->renderKey(context());
        change();
        return item->renderKey(context()) != before;
    };
    EXPECT_TRUE(changes([&] { publish({ { WeatherSource::metNorway, 20 } }); }));
    EXPECT_TRUE(changes([&] { defaults->set("weatherMenuFontSize", { 14.0 }); }));
    EXPECT_TRUE(changes([&] { defaults->set("weatherMenuIconSize", { 20.0 }); }));
    EXPECT_TRUE(changes([&] { defaults->set("weatherShowAgreement", { true }); }));
    EXPECT_TRUE(changes([&] { setCollect(false); }));
    EXPECT_TRUE(changes([&] {
        auto settings = model->state().settings;
        settings.fahrenheit = true;
        model->setSettings(settings);
    }));
    // Not part of the key: reaches the title at the next minute.
    EXPECT_FALSE(changes([&] { defaults->set("weatherMenuCondition", { true }); }));
}

TEST_F(WeatherStatusItemTest, SizesAreClampedAndTheLengthCapped)
{
    publish({ { WeatherSource::metNorway, 20 }, { WeatherSource::openMeteo, 30 } }, "Thunderstorm");
    defaults->set("weatherMenuIconSize", { 30.0 });
    defaults->set("weatherMenuFontSize", { 40.0 });
    defaults->set("weatherMenuCondition", { true });
    defaults->set("weatherShowAgreement", { true });
    const auto face = item->render(context());
    EXPECT_EQ(face.image.deviceIndependentSize().width(), WeatherStatusItem::kMaximumLength);
    EXPECT_EQ(face.image.deviceIndependentSize().height(), 22);

    defaults->set("weatherMenuIconSize", { 4.0 });
    defaults->set("weatherMenuFontSize", { 4.0 });
    defaults->set("weatherMenuCondition", { false });
    defaults->set("weatherShowAgreement", { false });
    const double text = MenuBarCanvas::metrics(MenuBarCanvas::systemFont(10, QFont::Medium))
                            .horizontalAdvance(QStringLiteral("25\u00b0"));
    // Icon 12 (from 4), font 10 (from 4): the length is at least 34.
    EXPECT_EQ(item->render(context()).image.deviceIndependentSize().width(), std::ceil(std::max(34.0, text + 16)));
}

TEST_F(WeatherStatusItemTest, InTheTrayDrawnOnceAMinuteAndHiddenWithItsModule)
{
    StatusItemTray tray({ .openSettings = {}, .openWindow = {}, .quit = {}, .clock = clock });
    tray.add(*item);
    tray.update();
    ASSERT_NE(tray.trayIcon("weather"), nullptr);
    EXPECT_EQ(tray.trayIcon("weather")->toolTip(), "Cloudwick");
    const int drawn = tray.drawCount();
    tray.update();
    EXPECT_EQ(tray.drawCount(), drawn);
    clock.advance(Seconds(60));
    tray.update();
    EXPECT_EQ(tray.drawCount(), drawn + 1);

    publish({ { WeatherSource::metNorway, 21.4 } });
    tray.update();
    EXPECT_EQ(tray.trayIcon("weather")->toolTip().toStdString(), store->forecast()->nextPrecipitationSummary);

    auto settings = model->state().settings;
    settings.weather.visible = false;
    model->setSettings(settings);
    tray.update();
    EXPECT_EQ(tray.trayIcon("weather"), nullptr);
    tray.tearDown();
}

TEST_F(WeatherStatusItemTest, DropdownShowsTheConditionAndTheStatusLineAndFollowsTheStore)
{
    StatusItemTray tray({ .openSettings = {}, .openWindow = {}, .quit = {}, .clock = clock });
    tray.add(*item);
    tray.update();
    tray.togglePopup("weather");
    ASSERT_NE(tray.popup("weather"), nullptr);
    EXPECT_EQ(tray.popup("weather")->width(), 320);
    auto* page = qobject_cast<WeatherDropdownPage*>(tray.popup("weather")->content());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->placeText(), "Oslo");
    EXPECT_EQ(page->conditionText(), "Weather --\u00b0");
    EXPECT_EQ(page->statusText().toStdString(), model->state().weatherMessage);

    publish({ { WeatherSource::metNorway, 21.4 } });
    EXPECT_EQ(page->conditionText(), "21\u00b0 Rain");
    EXPECT_EQ(page->statusText().toStdString(), WeatherFormatting::sourceSummary(*store->forecast()));
    EXPECT_TRUE(page->statusText().contains("1 forecast feed"));
    tray.tearDown();
}

} // namespace
} // namespace tallyvane
