/*
 * Answers the window frame from live state and passes its requests on, keeping no copy of its own.
 * Each frameState() call builds a fresh snapshot from the model's state, the stored models page
 * and the weather store. Nothing here signals a change, so what a setter alters reaches the frame
 * when it next asks for a snapshot.
 */
#include "Tallyvane/App/AppFrameHost.h"

#include <algorithm>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

namespace {
const std::string kModelsPageKey = "window.models.page";

// The presentation's weather store, which registers its saved places with the model while it exists.
WeatherStore* presentedWeather(const AppModel& model)
{
    // Null when no places are registered or when they are of another type, so callers must check.
    return dynamic_cast<WeatherStore*>(model.weatherPlaces());
}
} // namespace

AppFrameHost::AppFrameHost(AppModel& model, DefaultsStore& defaults, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_defaults(defaults)
{
}

bool AppFrameHost::presentationReady() const
{
    return m_model.state().presentationReady;
}

FrameState AppFrameHost::frameState() const
{
    const AppModelState& state = m_model.state();
    FrameState frame;
    frame.selection = state.selection;
    frame.settingsSection = state.settingsSection;
    // Before a page has been stored, the frame is told "all".
    frame.modelsPage = m_defaults.text(kModelsPageKey).value_or("all");
    if (state.settings.place)
        frame.placeName = state.settings.place->name;
    // Without a weather store the place list and the selected id keep their defaults, while the
    // providers below are still listed.
    if (const WeatherStore* weather = presentedWeather(m_model)) {
        for (const auto& location : weather->locations())
            frame.places.push_back({ location.id, location.name, location.subtitle, location.isCurrentLocation });
        if (const auto selected = weather->selectedLocation())
            frame.selectedPlaceId = selected->id;
    }
    for (const auto& kind : ModelKind::all())
        frame.providers.push_back({ kind.rawValue, kind.displayName() });
    return frame;
}

void AppFrameHost::setSelection(const std::string& page)
{
    m_model.setSelection(page);
}

void AppFrameHost::openSettings(const std::string& section)
{
    m_model.openSettings(section);
}

void AppFrameHost::setModelsPage(const std::string& page)
{
    m_defaults.set(kModelsPageKey, DefaultsValue { page });
}

void AppFrameHost::selectLocation(const std::string& placeId)
{
    WeatherStore* weather = presentedWeather(m_model);
    if (!weather)
        return;
    const auto& locations = weather->locations();
    const auto found = std::find_if(
        locations.begin(), locations.end(), [&](const WeatherLocation& location) { return location.id == placeId; });
    // An id that matches no place is ignored. The copy stays valid even if selecting changes the
    // list that found points into.
    if (found != locations.end())
        weather->selectLocation(WeatherLocation(*found));
}

void AppFrameHost::setWindowCanRefresh(bool can)
{
    m_model.setWindowCanRefresh(can);
}

void AppFrameHost::setWindowCanExport(bool can)
{
    m_model.setWindowCanExport(can);
}

} // namespace tallyvane
