#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/StatusItems/MenuBarCanvas.h"
#include "Tallyvane/StatusItems/StatusDropdown.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/StatusItems/TrayFaceIcon.h"
#include "Tallyvane/TestSupport/PlatedFace.h"
#include "Tallyvane/Weather/ConsensusBuilder.h"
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
        item = std::make_unique<WeatherStatusItem>(*model, *store);
    }

    // A panel's square slot, 22 points unless another is given.
    StatusItemContext context(double now = kNoon, QSizeF slot = { 22, 22 }) const
    {
        return { .pixelRatio = 2, .foreground = QColor(Qt::white), .nowUnixSeconds = now, .slot = slot };
    }
    // Every face the panel is sent from screens at 1x and 2x, in black.
    std::vector<QImage> panelFaces() const
    {
        std::vector<QImage> faces;
        for (const qreal ratio : { 1.0, 2.0 }) {
            auto panel = context();
            panel.pixelRatio = ratio;
            panel.foreground = Qt::black;
            for (const auto& face : trayFaceContexts(panel))
                faces.push_back(item->render(face).image);
        }
        return faces;
    }
    // The faces for embedded icons whose places are lower than a StatusNotifier panel's least (a
    // 16-pixel tray gives each icon 22 x 14), 1x and 2x, as the place shows them: a face drawn
    // larger than its place is shrunk into it.
    std::vector<QImage> smallPlaceFaces() const
    {
        std::vector<QImage> faces;
        for (const qreal ratio : { 1.0, 2.0 })
            for (const QSize size : { QSize(22, 14), QSize(22, 12) }) {
                auto place = context();
                place.slot = size;
                place.pixelRatio = ratio;
                place.foreground = Qt::black;
                const QSize pixels = size * ratio;
                faces.push_back(
                    item->render(place).image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            }
        return faces;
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

// The part of an image drawn on, in pixels, within `rows` (all rows by default).
QRect inked(const QImage& image, int fromRow = 0, int toRow = -1)
{
    QRect box;
    const int last = toRow < 0 ? image.height() : toRow;
    for (int y = fromRow; y < last; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(WeatherStatusItemTest, WithoutAConsensusThePlaceholderTitleAndTheMeterNameAsTooltip)
{
    model->applyWeatherResult({}, kOslo);
    const auto face = item->render(context());
    EXPECT_EQ(item->title(kNoon), "Weather --\u00b0");
    EXPECT_EQ(face.toolTip, "Cloudwick");
    ASSERT_FALSE(face.image.isNull());
    EXPECT_EQ(face.image.devicePixelRatio(), 2);
    EXPECT_EQ(face.image.deviceIndependentSize(), QSizeF(22, 22));
    EXPECT_FALSE(inked(face.image).isEmpty()) << "the symbol and \"--°\" are drawn";
}

// The square face shows no words, so the tooltip carries the whole title: temperature, condition
// and agreement, then the next-precipitation line.
TEST_F(WeatherStatusItemTest, TheTooltipCarriesTheWholeTitleAndTheNextPrecipitation)
{
    publish({ { WeatherSource::metNorway, 21.4 } });
    EXPECT_EQ(item->title(kNoon), "21\u00b0 Rain \u00b7 1 source");
    const auto summary = store->forecast()->nextPrecipitationSummary;
    EXPECT_EQ(item->render(context()).toolTip.toStdString(), "21\u00b0 Rain \u00b7 1 source\n" + summary);
    EXPECT_NE(summary.find("1 forecast feed"), std::string::npos);

    publish({ { WeatherSource::metNorway, 20 }, { WeatherSource::openMeteo, 24 } });
    EXPECT_EQ(item->title(kNoon), "22\u00b0 Rain \u00b7 Mixed");
    // The stored choices of a wide face change nothing any more.
    defaults->set("weatherMenuCondition", { false });
    defaults->set("weatherShowAgreement", { false });
    EXPECT_EQ(item->title(kNoon), "22\u00b0 Rain \u00b7 Mixed");

    setCollect(false);
    EXPECT_EQ(item->title(kNoon), "Paused");
}

TEST_F(WeatherStatusItemTest, RenderKeyFollowsForecastsMinuteUnitAndCollectionOnly)
{
    const auto first = item->renderKey(context());
    EXPECT_EQ(item->renderKey(context(kNoon + 29)), first);
    EXPECT_NE(item->renderKey(context(kNoon + 30)), first);

    const auto changes = [&](const std::function<void()>& change) {
        const auto before = item->renderKey(context());
        const auto image = item->render(context()).image;
        change();
        const bool keyChanged = item->renderKey(context()) != before;
        EXPECT_EQ(keyChanged, item->render(context()).image != image) << "a key that changes without the face";
        return keyChanged;
    };
    EXPECT_TRUE(changes([&] { publish({ { WeatherSource::metNorway, 20 } }); }));
    EXPECT_TRUE(changes([&] { setCollect(false); }));
    EXPECT_TRUE(changes([&] { setCollect(true); }));
    EXPECT_TRUE(changes([&] {
        auto settings = model->state().settings;
        settings.fahrenheit = true;
        model->setSettings(settings);
    }));
    // What only a wide face could show: neither the key nor the face changes.
    EXPECT_FALSE(changes([&] { defaults->set("weatherMenuFontSize", { 14.0 }); }));
    EXPECT_FALSE(changes([&] { defaults->set("weatherMenuIconSize", { 20.0 }); }));
    EXPECT_FALSE(changes([&] { defaults->set("weatherShowAgreement", { true }); }));
    EXPECT_FALSE(changes([&] { defaults->set("weatherMenuCondition", { true }); }));
}

// The store keeps its consensus and the item its current hour while the moment is alike; through a
// run of minutes, hours, an expiry and changes of content, both always equal what is made afresh
// at that moment (the consensus dated the read's own time).
TEST_F(WeatherStatusItemTest, KeptConsensusAndTitleEqualFreshOnesAtEveryMoment)
{
    const auto publishWithExpiry = [&](double metNorway, double openMeteo, double expiresIn) {
        std::vector<SourceForecast> list;
        const Date hour = dateFromUnixSeconds(std::floor(unixSeconds(clock.now()) / 3600) * 3600);
        for (const auto& [source, celsius] :
            { std::pair { WeatherSource::metNorway, metNorway }, std::pair { WeatherSource::openMeteo, openMeteo } }) {
            std::vector<ForecastPoint> points;
            for (int h = 0; h < 24; ++h)
                points.push_back(fixtures::point(hour + Seconds(3600.0 * h), celsius + h, "Rain"));
            list.push_back(fixtures::forecast(source, clock.now(), std::move(points)));
        }
        list.back().validUntil = clock.now() + Seconds(expiresIn);
        model->applyWeatherResult({ .forecasts = list }, kOslo);
    };
    const auto later = [&](double seconds) { return [&, seconds] { clock.advance(Seconds(seconds)); }; };
    struct Step {
        const char* what;
        std::function<void()> change;
        int feeds;
    };
    const std::vector<Step> steps {
        { "two sources", [&] { publishWithExpiry(20, 24, 40 * 60); }, 2 },
        { "a minute on", later(60), 2 },
        { "one source expired", later(40 * 60), 1 },
        { "the next hour", later(30 * 60), 1 },
        { "fahrenheit",
            [&] {
                auto settings = model->state().settings;
                settings.fahrenheit = true;
                model->setSettings(settings);
            },
            1 },
        { "new forecasts", [&] { publishWithExpiry(10, 11, 3'600); }, 2 },
        { "half a minute before the hour", later(48 * 60), 2 },
        { "on the hour", later(30), 2 },
    };
    for (const auto& step : steps) {
        step.change();
        const auto now = unixSeconds(clock.now());
        const auto& state = model->state();
        const auto selected = store->selectedLocation();
        SolarMemo memo;
        const auto fresh = ConsensusBuilder::build(
            { .place = state.settings.place,
                .forecasts = state.forecasts,
                .hasIssues = !state.weatherIssues.empty(),
                .temperatureText = [&](double celsius) { return model->temperatureText(celsius); },
                .locationID = selected ? selected->id : store->fallbackLocationID(),
                .now = clock.now(),
                .calendar = Calendar::utc() },
            memo);
        WeatherStatusItem freshItem(*model, *store);
        const auto kept = store->forecast();
        ASSERT_TRUE(kept) << step.what;
        EXPECT_EQ(kept, fresh) << step.what;
        EXPECT_EQ(kept->location.updatedAt, clock.now()) << step.what;
        EXPECT_NE(kept->nextPrecipitationSummary.find(fmt::format("{} forecast feed", step.feeds)), std::string::npos)
            << step.what << ": " << kept->nextPrecipitationSummary;
        EXPECT_EQ(item->title(now), freshItem.title(now)) << step.what;
        EXPECT_EQ(item->render(context(now)).toolTip, freshItem.render(context(now)).toolTip) << step.what;
    }
}

// Every panel size a host uses: the face is exactly the slot, the condition symbol in its upper
// part and the temperature below it, each legible and not clipped.
TEST_F(WeatherStatusItemTest, TheSquareFaceShowsTheConditionSymbolOverTheTemperature)
{
    struct Slot {
        double side;
        qreal pixelRatio;
    };
    for (const auto& [side, ratio] : std::vector<Slot> { { 22, 1 }, { 24, 1 }, { 32, 1 }, { 48, 1 }, { 22, 2 } }) {
        SCOPED_TRACE(QString("%1@%2").arg(side).arg(ratio).toStdString());
        const int pixels = int(side * ratio);
        auto square = context(kNoon, { side, side });
        square.pixelRatio = ratio;
        publish({ { WeatherSource::metNorway, 21.4 } }, "Rain");
        const auto rain = item->render(square);
        ASSERT_EQ(rain.image.size(), QSize(pixels, pixels));
        EXPECT_EQ(rain.image.devicePixelRatio(), ratio);
        const QRect ink = inked(rain.image);
        EXPECT_GE(ink.height(), 0.8 * pixels) << "symbol and temperature fill the square";
        EXPECT_FALSE(ink.left() == 0 && ink.right() == pixels - 1) << "a clipped temperature touches both sides";
        // "21°" in the lower half, at least 40 % of the width and a third of the height.
        const QRect lower = inked(rain.image, pixels / 2);
        EXPECT_GE(lower.width(), 0.4 * pixels);
        EXPECT_GE(lower.height(), pixels / 3 - 1);

        // The symbol follows the condition, the lower line the temperature.
        publish({ { WeatherSource::metNorway, 21.4 } }, "Clear");
        const auto clear = item->render(square).image;
        EXPECT_NE(clear.copy(0, 0, pixels, pixels / 3), rain.image.copy(0, 0, pixels, pixels / 3));
        publish({ { WeatherSource::metNorway, 8 } }, "Rain");
        const auto colder = item->render(square).image;
        EXPECT_EQ(colder.copy(0, 0, pixels, pixels / 3), rain.image.copy(0, 0, pixels, pixels / 3));
        EXPECT_NE(colder, rain.image);
    }

    setCollect(false);
    const auto paused = item->render(context(kNoon, { 22, 22 })).image;
    EXPECT_GE(inked(paused).height(), 0.5 * 22 * 2);
    EXPECT_LT(inked(paused).width(), 0.6 * 22 * 2);
}

bool solid(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 128;
}

// The solidly inked part of an image's rows from `fromRow` up to `toRow`.
QRect solidInk(const QImage& image, int fromRow, int toRow)
{
    QRect box;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (solid(image, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The rows of the symbol: from the face's first solidly inked row to the row without solid ink
// over the temperature, the face's lowest band of ink.
std::pair<int, int> symbolRows(const QImage& image)
{
    const auto rowInked = [&](int y) {
        for (int x = 0; x < image.width(); ++x)
            if (solid(image, x, y))
                return true;
        return false;
    };
    int top = 0;
    while (top < image.height() && !rowInked(top))
        ++top;
    int bottom = image.height();
    while (bottom > top && !rowInked(bottom - 1))
        --bottom;
    while (bottom > top && rowInked(bottom - 1))
        --bottom;
    while (bottom > top && !rowInked(bottom - 1))
        --bottom;
    return { top, bottom };
}

// The solid ink of the symbol as the count of its separate, edge-connected patches.
int patchesOfTheSymbol(const QImage& image)
{
    const auto [top, bottom] = symbolRows(image);
    std::vector<bool> seen(std::size_t(image.width() * image.height()));
    int patches = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!solid(image, x, y) || seen[std::size_t(y * image.width() + x)])
                continue;
            ++patches;
            std::vector<QPoint> open { { x, y } };
            seen[std::size_t(y * image.width() + x)] = true;
            while (!open.empty()) {
                const QPoint at = open.back();
                open.pop_back();
                for (const QPoint step : { QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1) }) {
                    const QPoint next = at + step;
                    if (next.x() < 0 || next.x() >= image.width() || next.y() < top || next.y() >= bottom)
                        continue;
                    auto&& mark = seen[std::size_t(next.y() * image.width() + next.x())];
                    if (!mark && solid(image, next.x(), next.y())) {
                        mark = true;
                        open.push_back(next);
                    }
                }
            }
        }
    return patches;
}

// The panel draws the face in one colour, so a symbol made of a sun behind a cloud, or a cloud over
// rain, reads only if its parts stay apart: run together they are one blob. Every face a panel is
// sent, at 1x and 2x, without a forecast (a partly cloudy day) and with one.
TEST_F(WeatherStatusItemTest, TheFaceSymbolKeepsItsPartsApartAtEveryPanelSize)
{
    struct Case {
        const char* condition; // none: no forecast, a partly cloudy day
        int parts; // at least
    };
    for (const auto& [condition, parts] : std::vector<Case> { { nullptr, 2 }, { "Rain", 2 } }) {
        if (condition)
            publish({ { WeatherSource::metNorway, 8 } }, condition);
        for (const auto& image : panelFaces())
            EXPECT_GE(patchesOfTheSymbol(image), parts)
                << (condition ? condition : "no forecast") << " at " << image.width() << " px";
    }
}

// On the smallest panels the symbol is what tells the condition at a glance: at every face a panel
// is sent, 1x and 2x, it fills the band above the temperature, and the temperature under it is
// drawn whole, clear of the face's sides.
TEST_F(WeatherStatusItemTest, TheFaceSymbolFillsItsBandAndTheTemperatureStaysWholeAtEveryPanelSize)
{
    struct Case {
        const char* condition;
        double width; // of the symbol's solid ink, at least, as a share of the face's side
        double height;
    };
    for (const auto& [condition, width, height] :
        std::vector<Case> { { "Partly Cloudy", 0.55, 0.4 }, { "Rain", 0.55, 0.4 }, { "Clear", 0.4, 0.4 } }) {
        publish({ { WeatherSource::metNorway, 20 } }, condition);
        for (const auto& image : panelFaces()) {
            const int side = image.width();
            SCOPED_TRACE(fmt::format("{} at {} px", condition, side));
            const auto [top, bottom] = symbolRows(image);
            const QRect symbol = solidInk(image, top, bottom);
            EXPECT_GE(symbol.width(), width * side) << symbol.width() << "x" << symbol.height();
            EXPECT_GE(symbol.height(), height * side) << symbol.width() << "x" << symbol.height();

            const QRect temperature = solidInk(image, bottom, side);
            EXPECT_GE(temperature.height(), 0.3 * side);
            EXPECT_GE(temperature.width(), 0.5 * side);
            EXPECT_GT(temperature.left(), 0) << "cut at the left";
            EXPECT_LT(temperature.right(), side - 1) << "cut at the right";
        }
    }
}

// In an embedded icon's place lower than 16 points, a symbol and a temperature under it would each
// be a few pixels, the figure a smudge: the temperature alone fills the face, drawn for the place
// rather than shrunk from a larger face, whole, and tall enough to read.
// The cloud is the symbol's top and a figure's stem its bottom: in the panel the plate still rings
// all of their ink, at every slot, ratio and ink.
TEST_F(WeatherStatusItemTest, ThePlateRingsAllOfTheFacesInkInThePanel)
{
    for (const auto& [condition, celsius] : std::vector<std::pair<const char*, double>> {
             { "Partly Cloudy", 7 }, { "Cloudy", -12 }, { "Rain", 21.4 }, { "Clear", -3 } }) {
        publish({ { WeatherSource::metNorway, celsius } }, condition);
        expectThePlateRingsAllInk(*item, fmt::format("{} {}", condition, celsius), context());
    }
}

TEST_F(WeatherStatusItemTest, InPlacesLowerThanSixteenPointsTheTemperatureAloneFillsTheFace)
{
    for (const double celsius : { 7.0, 20.0, -12.0 }) {
        publish({ { WeatherSource::metNorway, celsius } });
        for (const auto& image : smallPlaceFaces()) {
            const int height = image.height();
            SCOPED_TRACE(fmt::format("{}° at {}x{} px", celsius, image.width(), height));
            ChartPixels::keep(image, fmt::format("weather-face-small {} {}x{}", celsius, image.width(), height));
            // The face's lowest band of ink: the temperature, under a symbol or alone.
            const QRect ink = solidInk(image, symbolRows(image).second, height);
            EXPECT_GE(ink.height(), 0.4 * height) << ink.width() << "x" << ink.height();
            EXPECT_TRUE(QRect(1, 1, image.width() - 2, height - 2).contains(ink)) << "cut at a side";
        }
    }
}

TEST_F(WeatherStatusItemTest, InTheTrayDrawnOnceAMinuteAndHiddenWithItsModule)
{
    StatusItemTray tray({ .openSettings = {}, .openWindow = {}, .quit = {}, .dropdownPlaced = {}, .clock = clock });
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
    EXPECT_EQ(tray.trayIcon("weather")->toolTip().toStdString(),
        item->title(unixSeconds(clock.now())) + "\n" + store->forecast()->nextPrecipitationSummary);

    auto settings = model->state().settings;
    settings.weather.visible = false;
    model->setSettings(settings);
    tray.update();
    EXPECT_EQ(tray.trayIcon("weather"), nullptr);
    tray.tearDown();
}

} // namespace
} // namespace tallyvane
