#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>

#include "Tallyvane/StatusItems/MenuBarCanvas.h"
#include "Tallyvane/StatusItems/StatusDropdown.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "Tallyvane/Weather/WeatherStore.h"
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

    // A panel with room for the icon and the whole title, unless a slot is given.
    StatusItemContext context(double now = kNoon, QSizeF slot = { WeatherStatusItem::kMaximumLength, 22 }) const
    {
        return { .pixelRatio = 2, .foreground = QColor(Qt::white), .nowUnixSeconds = now, .slot = slot };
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

// The part of an image drawn on, in pixels.
QRect inked(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

// A tray gives a square (or a little taller): the face is exactly that slot, and the temperature
// fills it at a readable size instead of a wide image shrunk to fit. A title too long for the slot
// gives way to the temperature alone; "Paused" to the pause sign.
TEST_F(WeatherStatusItemTest, InATraysSquareTheTemperatureAloneFillsTheSlot)
{
    publish({ { WeatherSource::metNorway, 21.4 } });
    struct Slot {
        QSizeF size;
        qreal pixelRatio;
    };
    for (const auto& [size, ratio] : std::vector<Slot> {
             { { 22, 22 }, 1 }, { { 22, 26 }, 1 }, { { 24, 24 }, 2 }, { { 16, 16 }, 1 }, { { 32, 32 }, 1 } }) {
        SCOPED_TRACE(QString("%1x%2@%3").arg(size.width()).arg(size.height()).arg(ratio).toStdString());
        auto square = context(kNoon, size);
        square.pixelRatio = ratio;
        defaults->set("weatherMenuCondition", { false });
        const auto face = item->render(square);
        EXPECT_EQ(face.image.size(), (size * ratio).toSize());
        EXPECT_EQ(face.image.devicePixelRatio(), ratio);
        // "21°" reads across most of the slot at a third of its height or more, not clipped.
        const QRect ink = inked(face.image);
        EXPECT_GE(ink.width(), 0.6 * size.width() * ratio);
        EXPECT_GE(ink.height(), 0.3 * size.height() * ratio);
        EXPECT_LE(ink.width(), face.image.width() - 2); // a clipped text would fill the width

        defaults->set("weatherMenuCondition", { true }); // "21° Rain" does not fit
        EXPECT_EQ(item->render(square).image, face.image);
    }

    setCollect(false);
    const auto paused = item->render(context(kNoon, { 22, 22 })).image;
    EXPECT_GE(inked(paused).height(), 0.5 * 22 * 2);
    EXPECT_LT(inked(paused).width(), 0.6 * 22 * 2);
    // Wide enough, the word itself with the icon.
    EXPECT_EQ(item->render(context()).image.deviceIndependentSize().height(), 22);
    EXPECT_GT(item->render(context()).image.deviceIndependentSize().width(), 34);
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

} // namespace
} // namespace tallyvane
