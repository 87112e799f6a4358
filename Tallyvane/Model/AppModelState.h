#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BandwidthCore/ProcessTraffic.h"
#include "BandwidthCore/TrafficHistory.h"
#include "BandwidthCore/TrafficSample.h"
#include "MeterCore/AppSettings.h"
#include "ModelsCore/ClaudeAccounts.h"
#include "ModelsCore/ModelAccountAnalysis.h"
#include "Tallyvane/Model/ForecastList.h"
#include "Tallyvane/Model/ModelReading.h"
#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/AirportObservation.h"
#include "WeatherCore/SourceForecast.h"

namespace tallyvane {

// Names one published member of AppModelState in the central model's change signal.
enum class AppModelField {
    selection,
    settingsSection,
    windowCanRefresh,
    windowCanExport,
    menuBarMeter,
    systemDetail,
    settings,
    forecasts,
    airportObservation,
    airportMessage,
    standaloneAirQuality,
    airQualityMessage,
    weatherIssues,
    weatherBusy,
    weatherMessage,
    traffic,
    history,
    processes,
    processMessage,
    modelReadings,
    modelMessages,
    accountAnalysis,
    connected,
    modelBusy,
    searchText,
    searchBusy,
    locationMessage,
    resolvingCurrentLocation,
    loginAtLaunch,
    generalMessage,
    presentationReady,
    claudeAccountsFound,
    claudeAccountsNeedingSignIn,
    claudeAccountLoginURLs,
    weatherRefreshFailed,
};

// The fields the traffic loops publish every few seconds: only the bandwidth meter shows them, so
// the other meters' stores do not pass them on as changes of their own.
constexpr bool isTrafficField(AppModelField field)
{
    return field == AppModelField::traffic || field == AppModelField::history || field == AppModelField::processes
        || field == AppModelField::processMessage;
}

// Everything of the central model that views read, with its value before anything is loaded.
// Kinds are ModelKind texts.
struct AppModelState {
    std::string selection = "overview"; // the main window's page
    std::string settingsSection = "general"; // stored under "window.settingsSection"
    bool windowCanRefresh = false;
    bool windowCanExport = false;
    std::string menuBarMeter = "weather";
    std::string systemDetail = "memory"; // stored under "window.systemDetail"
    AppSettings settings;
    ForecastList forecasts;
    std::optional<AirportObservation> airportObservation;
    std::string airportMessage = "Not refreshed";
    std::optional<AirQualityReading> standaloneAirQuality;
    std::string airQualityMessage = "Not refreshed";
    std::map<std::string, std::string> weatherIssues;
    bool weatherBusy = false;
    std::string weatherMessage = "Choose a place to see the forecast.";
    // The last weather fetch brought no forecast; `weatherMessage` says why. What is shown then is
    // a saved forecast, never one that just arrived.
    bool weatherRefreshFailed = false;
    std::optional<TrafficSample> traffic;
    TrafficHistory history;
    std::vector<ProcessTraffic> processes;
    std::string processMessage = "Measuring app traffic\u2026";
    ModelReadings modelReadings;
    std::map<std::string, std::string> modelMessages;
    ModelAccountAnalysis accountAnalysis; // "model-analysis.json"
    std::set<std::string> connected;
    std::set<std::string> modelBusy;
    std::string searchText;
    bool searchBusy = false;
    std::string locationMessage;
    bool resolvingCurrentLocation = false;
    bool loginAtLaunch = false;
    std::string generalMessage;
    bool presentationReady = false; // the presentation with the meter stores exists
    std::vector<ClaudeAccount> claudeAccountsFound; // further Claude Code folders on this computer
    std::set<std::string> claudeAccountsNeedingSignIn; // connected accounts found signed out
    std::map<std::string, std::string> claudeAccountLoginURLs; // pending sign-in page per account kind
};

} // namespace tallyvane
