// The monitoring pane on a system monitor that reads a fake machine with a Wi-Fi link, beside a
// central model whose settings say whether the bandwidth module collects.

#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

#include "Tallyvane/System/Widgets/SystemMonitoringSettings.h"
#include "Tallyvane/System/Widgets/tests/SystemModelHarness.h"

namespace tallyvane {
namespace {

class MonitoringPane : public SystemModelHarness {
protected:
    void SetUp() override
    {
        SystemModelHarness::SetUp();
        machine->setRadio(RadioReading { -58, -91, 866.7, 44 });
    }
    // The pane holds references to the model and the monitor, so it must go before they do.
    void dropViews() override { pane.reset(); }
    void collectBandwidth(bool collect)
    {
        // Works on a copy of the whole settings, so that only the collection flag changes.
        AppSettings settings = model->state().settings;
        settings.bandwidth.collect = collect;
        model->setSettings(settings);
    }
    bool reads(std::string_view key) const { return monitor->latest().contains(key); }

    std::unique_ptr<SystemMonitoringSettings> pane;
};

TEST_F(MonitoringPane, SwitchingOffKeepsOnlyTheWiFiReadings)
{
    // The pane's restart takes the Wi-Fi choice from this setting, while the flag given to start
    // covers only the run before the click; both say yes here.
    collectBandwidth(true);
    makeMonitor().start(true);
    run(11);
    ASSERT_TRUE(reads("cpu.total") && reads("memory.active") && reads("wifi.rssi"));
    pane = std::make_unique<SystemMonitoringSettings>(*model, *monitor);
    ASSERT_TRUE(pane->monitoringSwitch()->isChecked());

    pane->monitoringSwitch()->click();
    EXPECT_FALSE(monitor->enabled());
    EXPECT_EQ(defaults->boolean("system.enabled"), std::optional<bool>(false));
    // The restart empties the current readings at once ...
    EXPECT_TRUE(monitor->latest().empty());
    // Sampling goes on although monitoring is off, because the Wi-Fi readings are still wanted for
    // the bandwidth module.
    EXPECT_TRUE(monitor->running());
    // ... and the next passes bring back the Wi-Fi figures alone.
    run(11);
    EXPECT_TRUE(reads("wifi.rssi"));
    EXPECT_TRUE(reads("wifi.snr"));
    EXPECT_FALSE(reads("cpu.total"));
    EXPECT_FALSE(reads("memory.active"));
    EXPECT_FALSE(reads("storage.total"));
    EXPECT_FALSE(pane->monitoringSwitch()->isChecked());
}

TEST_F(MonitoringPane, SwitchingOnWithoutBandwidthCollectionReadsNoWiFi)
{
    // Stored before the monitor is made, so the pane opens on a monitor already switched off.
    defaults->set("system.enabled", { false });
    collectBandwidth(false);
    makeMonitor().start(false);
    // Six seconds take in the pass at 5 s, so a missing memory reading means the switch held it
    // back.
    run(6);
    EXPECT_FALSE(reads("memory.active"));
    pane = std::make_unique<SystemMonitoringSettings>(*model, *monitor);
    ASSERT_FALSE(pane->monitoringSwitch()->isChecked());

    pane->monitoringSwitch()->click();
    EXPECT_TRUE(monitor->enabled());
    // CPU needs two passes to form a difference, and passes come every 5 s, so 11 s leave room for
    // both.
    run(11);
    EXPECT_TRUE(reads("cpu.total"));
    EXPECT_TRUE(reads("memory.active"));
    // The fake machine has had a link since SetUp, so the missing reading comes from the
    // collection setting and not from a missing radio.
    EXPECT_FALSE(reads("wifi.rssi"));
}

// The switch follows a change made elsewhere; the texts stand whatever the switch says.
TEST_F(MonitoringPane, SwitchFollowsTheMonitorAndTextsAreFixed)
{
    makeMonitor();
    pane = std::make_unique<SystemMonitoringSettings>(*model, *monitor);
    const auto labelTexts = [&] {
        QStringList texts;
        for (const auto* label : pane->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    const QStringList before = labelTexts();
    // The change goes to the monitor directly and no time is run afterwards, so the switch has to
    // follow within the call itself.
    monitor->setEnabled(false);
    EXPECT_FALSE(pane->monitoringSwitch()->isChecked());
    EXPECT_EQ(labelTexts(), before);
    EXPECT_TRUE(before.contains(QString::fromUtf8(SystemMonitoringSettings::kCadence)));
    EXPECT_TRUE(before.contains(QString::fromUtf8(SystemMonitoringSettings::kRetention)));
    EXPECT_TRUE(before.contains(QString::fromUtf8(SystemMonitoringSettings::kHistoryFootnote)));
    QStringList headers;
    for (const auto* box : pane->findChildren<QGroupBox*>())
        headers << box->title();
    EXPECT_EQ(headers, (QStringList { "Local measurements", "History" }));
    monitor->setEnabled(true);
    EXPECT_TRUE(pane->monitoringSwitch()->isChecked());
}

} // namespace
} // namespace tallyvane
