#include "Tallyvane/App/AppFrameHost.h"

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ModelKind.h"

namespace tallyvane {

namespace {
const std::string kModelsPageKey = "window.models.page";
}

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
    frame.modelsPage = m_defaults.text(kModelsPageKey).value_or("all");
    if (state.settings.place)
        frame.placeName = state.settings.place->name;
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

void AppFrameHost::selectLocation(const std::string&)
{
    // Saved places come with the weather store; until then the sidebar lists none to pick.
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
