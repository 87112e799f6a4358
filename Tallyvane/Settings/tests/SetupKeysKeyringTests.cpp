// The setup assistant's keys step against a fresh gnome-keyring on a private session bus, and on a
// bus without any keyring (both from run-with-keyring.sh): a key that passes its test is in the
// keyring before the user leaves the step, and without a keyring the step says why and keeps the
// key typed.
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/Settings/Setup/KeysStep.h"
#include "Tallyvane/Settings/Setup/ModelsStep.h"
#include "Tallyvane/Settings/Setup/SetupAssistant.h"
#include "Tallyvane/Weather/Widgets/WeatherKeysSettings.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"
#include "WeatherCore/KeyedWeather.h"
#include "WeatherCore/WeatherKeys.h"

namespace tallyvane {
namespace {

// The moment the Pirate Weather sample was fetched, so its forecast is current.
const Date kSampleFetched = Calendar::utc().instant(2026, 2, 6, 21, 30);
const Place kSydney { "Sydney", -33.86782, 151.20732 };

std::string pirateWeatherSample()
{
    const auto path
        = std::filesystem::path(TALLYVANE_TEST_DATA) / "../../../../WeatherCore/tests/data/pirateweather_nyc.json";
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("missing sample " + path.string());
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

class SetupKeysKeyring : public WeatherStoreHarness {
protected:
    void SetUp() override
    {
        const char* mode = std::getenv("TALLYVANE_TEST_KEYRING");
        m_mode = mode ? mode : "";
        WeatherStoreHarness::SetUp();
        clock.set(kSampleFetched);
        server.get(".*", [this](const httplib::Request&, httplib::Response& response) {
            response.status = 200;
            response.set_content(m_body, "application/json");
        });
    }
    void TearDown() override
    {
        m_assistant.reset();
        WeatherStoreHarness::TearDown();
    }
    static std::vector<std::string> hosts()
    {
        const WeatherServiceConfiguration services;
        return { services.weatherAPIHost, services.pirateWeatherHost, services.visualCrossingHost };
    }
    // The assistant walked to its keys step, as the user would with the navigation buttons.
    WeatherKeysSettings& keysStep()
    {
        auto& store = build(kSydney);
        store.keyTests().setTransport(std::make_shared<BoundedHTTP>(server.clientOptions(hosts())), {});
        SetupFlow::Services services { .model = *model,
            .weather = &store,
            .modelsStep = [this](QWidget* parent) -> QWidget* {
                return new ModelsStep(*model,
                    { .locate = [](InstalledTools::Tool) { return std::optional<std::filesystem::path>(); },
                        .codexSignedIn = [] { return false; },
                        .statusLineInstalled = [] { return false; } },
                    parent);
            } };
        m_assistant = std::make_unique<SetupAssistant>(std::move(services), *defaults, [] {});
        auto& flow = m_assistant->flow();
        while (flow.step() != SetupStep::keys)
            flow.primary();
        auto* step = qobject_cast<KeysStep*>(flow.stepView());
        EXPECT_NE(step, nullptr);
        auto* pane = step ? step->findChild<WeatherKeysSettings*>() : nullptr;
        if (!pane)
            throw std::runtime_error("the keys step holds no keys page");
        EXPECT_TRUE(pumpUntil([pane] { return pane->savedKnown(); }));
        return *pane;
    }
    // Pastes the key into the source's field and presses "Test and save", then waits for the outcome.
    static void testAndSave(WeatherKeysSettings& pane, WeatherSource source, const QString& key)
    {
        const auto name = QString::fromUtf8(rawValue(source).data(), qsizetype(rawValue(source).size()));
        auto* field = pane.findChild<QLineEdit*>(QStringLiteral("keyField.") + name);
        ASSERT_NE(field, nullptr);
        field->setText(key);
        emit field->textEdited(key);
        auto* button = pane.findChild<QPushButton*>(QStringLiteral("testAndSave.") + name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        button->click();
        ASSERT_TRUE(pumpUntil([&pane] { return !pane.testing(); }));
    }

    std::string m_mode;
    std::string m_body = pirateWeatherSample();
    LoopbackHttpsServer server { hosts() };
    std::unique_ptr<SetupAssistant> m_assistant;
};

TEST_F(SetupKeysKeyring, SavesAPassingKeyBeforeTheStepIsLeft)
{
    if (m_mode != "running")
        GTEST_SKIP() << "needs the private keyring of run-with-keyring.sh";
    const std::string key = "setup-keyring-key-7d41b0";
    auto& pane = keysStep();
    const auto source = WeatherSource::pirateWeather;
    testAndSave(pane, source, QString::fromStdString(key));
    EXPECT_EQ(pane.statusLine(source), "Working. 48 hours of forecast received.");
    EXPECT_TRUE(pane.isSaved(source));
    EXPECT_EQ(WeatherKeys::key(*model->weatherKeys(), source), key);

    // Skipping on leaves the saved key where it is.
    m_assistant->flow().skipButton()->click();
    EXPECT_EQ(m_assistant->flow().step(), SetupStep::finish);
    EXPECT_EQ(WeatherKeys::key(*model->weatherKeys(), source), key);
    WeatherKeys::remove(*model->weatherKeys(), source);
}

TEST_F(SetupKeysKeyring, WithoutAKeyringTheStepSaysWhyAndKeepsTheKeyTyped)
{
    if (m_mode != "absent")
        GTEST_SKIP() << "needs the keyring-less bus of run-with-keyring.sh";
    auto& pane = keysStep();
    const auto source = WeatherSource::pirateWeather;
    testAndSave(pane, source, QStringLiteral("setup-keyring-key-7d41b0"));
    ASSERT_TRUE(pane.statusLine(source));
    EXPECT_TRUE(pane.statusLine(source)->startsWith("No keyring is available"))
        << pane.statusLine(source)->toStdString();
    EXPECT_FALSE(pane.isSaved(source));
    EXPECT_EQ(pane.findChild<QLineEdit*>(QStringLiteral("keyField.pirateWeather"))->text(), "setup-keyring-key-7d41b0");
}

} // namespace
} // namespace tallyvane
