#include <gtest/gtest.h>

#include <QTest>

#include "Tallyvane/Weather/Page/WeatherPageRefresh.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"

namespace tallyvane {
namespace weather_page_refresh_tests {

class WeatherPageRefreshTest : public WeatherStoreHarness {
protected:
    // A page stand-in: its redraw ends, as the pages' do, by telling the helper what it offers.
    void make(std::vector<AppModelField> redrawFields)
    {
        refresh = std::make_unique<WeatherPageRefresh>(
            *model, *m_store, std::move(redrawFields), [this] { ++reloads; },
            [this] {
                ++redraws;
                refresh->drew(refresh->actions([] {}, true));
            },
            nullptr);
        QObject::connect(refresh.get(), &WeatherPageRefresh::actionsChanged, [this] { ++announced; });
        refresh->drew(refresh->actions([] {}, true));
        reloads = redraws = announced = 0;
    }

    std::unique_ptr<WeatherPageRefresh> refresh;
    int reloads = 0;
    int redraws = 0;
    int announced = 0;
};

TEST_F(WeatherPageRefreshTest, ForecastsReloadNamedFieldsAndUnitsRedrawOtherChangesDoNot)
{
    build(Place { "Lucerne", 47.05, 8.31 });
    make({ AppModelField::weatherMessage });

    model->setForecasts({});
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(redraws, 1);

    // The window's own flags reach the page only through the store's re-announcement.
    model->setWindowCanRefresh(false);
    EXPECT_EQ(redraws, 1);

    m_store->updateSettings([](WeatherSettings& settings) { settings.temperatureUnit = TemperatureUnit::fahrenheit; });
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(reloads, 1);
}

TEST_F(WeatherPageRefreshTest, CommandsFollowTheFetchAndChangesAreAnnouncedOnce)
{
    build(Place { "Lucerne", 47.05, 8.31 });
    // The model's own first fetch fails at once, offline; let it end before looking.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->state().weatherBusy; }, 10'000));
    make({ AppModelField::weatherBusy });
    int exported = 0;
    auto actions = refresh->actions([&] { ++exported; }, true);
    EXPECT_TRUE(actions.windowCanRefresh());
    ASSERT_TRUE(actions.windowCanExport());
    actions.exportCSV();
    EXPECT_EQ(exported, 1);
    EXPECT_FALSE(refresh->actions([] {}, false).windowCanExport());

    // A fetch starts: Refresh is withheld, and the page hears of it once however often it redraws.
    actions.refresh();
    ASSERT_TRUE(model->state().weatherBusy);
    EXPECT_FALSE(refresh->actions([] {}, true).windowCanRefresh());
    EXPECT_GE(redraws, 1); // the busy flag is a named field
    EXPECT_EQ(announced, 1);
    refresh->drew(refresh->actions([] {}, true));
    EXPECT_EQ(announced, 1);
}

} // namespace weather_page_refresh_tests
} // namespace tallyvane
