#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/AppBandwidth.h"
#include "BandwidthCore/BandwidthEvent.h"
#include "BandwidthCore/SpeedTestResult.h"
#include "BandwidthCore/TrafficArchive.h"
#include "BandwidthCore/TrafficHistory.h"
#include "MeterCore/AppSettings.h"
#include "MeterCore/GaugeArchive.h"
#include "MeterCore/InternetCheck.h"
#include "MeterCore/ProcessUsageSnapshot.h"
#include "ModelsCore/LocalUsageHourIndex.h"
#include "SystemCore/SystemReadings.h"
#include "Tallyvane/Model/ForecastList.h"
#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Overview/BriefingTimeText.h"
#include "Tallyvane/Overview/ProbeResults.h"
#include "Tallyvane/Overview/ThermalState.h"
#include "Tallyvane/System/SystemMonitor.h"
#include "WeatherCore/AirQualityReading.h"

namespace tallyvane {

// What the briefing reads of the central model's weather state.
struct BriefingWeatherSource {
    std::optional<Place> place;
    ForecastList forecasts;
    std::optional<AirQualityReading> airQuality;
};

// What it reads of the models: one ModelInsights per kind in ModelKind::all order for the
// briefing's moment, and the hour index of each command-line tool's ledger (none without buckets).
struct BriefingModelsSource {
    std::vector<ModelInsights> insights;
    std::function<const LocalUsageHourIndex*(LocalUsageTool)> ledger;
};

// The name an application's traffic is shown under and the owner of its icon.
struct BriefingAppName {
    std::string name;
    std::string icon;
};

// What it reads of the bandwidth store and the central model's traffic samples. Null pointers
// read as empty.
struct BriefingNetworkSource {
    const TrafficArchive* archive = nullptr;
    const TrafficHistory* history = nullptr;
    const std::vector<BandwidthEvent>* events = nullptr;
    const std::vector<SpeedTestResult>* speedTests = nullptr; // newest first
    std::optional<bool> internetAvailable;
    // The store's stored history is still being read: its totals and rows are this run's alone.
    bool historyLoading = false;
    // The per-application rows since a moment; none: no rows.
    std::function<std::vector<AppBandwidth>(Date since)> appActivity;
    // The application list's name for a row (by its name and the place its process ran in); none:
    // the row's display name.
    std::function<BriefingAppName(const AppBandwidth&)> friendlyName;
};

// What it reads of the system monitor. Null pointers read as empty.
struct BriefingSystemSource {
    const SystemReadings::Values* latest = nullptr;
    const GaugeArchive* archive = nullptr;
    const std::vector<SystemReadings::CPUReading>* recentCPU = nullptr;
    const std::optional<ProcessUsageSnapshot>* processes = nullptr;
    const std::vector<InternetCheck>* internetChecks = nullptr;
    bool enabled = false;
    std::optional<SystemMonitor::PressureLevel> pressure;
    // The shown name of a process group (a desktop id's entry Name); none: the name itself.
    std::function<std::string(const std::string&)> appName;
};

// Every input of one briefing, read on the main thread at one moment.
struct BriefingSources {
    BriefingWeatherSource weather;
    BriefingModelsSource models;
    BriefingNetworkSource network;
    BriefingSystemSource system;
    std::vector<ProviderStatus> providers;
    std::optional<NetworkPath> path;
    ThermalState thermal = ThermalState::unknown;
    BriefingTimeText time;
};

} // namespace tallyvane
