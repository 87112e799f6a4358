/*
 * Ties the panel's provider switches and its two menus to the models preferences and previews the
 * resulting text. The menus are made once, by helpers that turn an enum's cases into raw values
 * and titles and turn a chosen raw value back into a typed setter call. The switches are remade
 * when the list of kinds changes. sync refreshes it all, at construction and on the store's and
 * the application's signals.
 */
#include "Tallyvane/Settings/Panes/ModelsMenuBarDisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Models/UsageStore.h"
#include "Tallyvane/Settings/Panes/PaneControls.h"

namespace tallyvane {

namespace {

// Pairs each case's raw value with its title, in that order. The raw value is what a menu hands to
// the setter and what sync selects by, while the title is the text to show.
template <class Choice> std::vector<std::pair<std::string, std::string>> choiceOptions()
{
    std::vector<std::pair<std::string, std::string>> options;
    for (const auto value : allCases<Choice>())
        options.emplace_back(rawValue(value), title(value));
    return options;
}

std::vector<std::string> kindTexts()
{
    std::vector<std::string> kinds;
    for (const auto& kind : ModelKind::all())
        kinds.push_back(kind.rawValue);
    return kinds;
}

} // namespace

// Members are initialised in the order the class declares them. m_providers is a section made
// inside m_form, so m_form has to stay declared before it.
ModelsMenuBarDisplay::ModelsMenuBarDisplay(const ModelsPaneServices& services, QWidget* parent)
    : QWidget(parent)
    , m_store(services.store)
    , m_form(SettingsPaneStyle::form(this))
    , m_providers(SettingsPaneStyle::section(m_form, QStringLiteral("Panel Providers")))
{
    setObjectName(QStringLiteral("modelsMenuBarDisplay"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form.scroll);

    auto& preferences = m_store.preferences();
    auto* display = SettingsPaneStyle::section(m_form, QStringLiteral("Panel Display"));
    const auto addMenu = [&](const char* key, const QString& label, auto options, auto store) {
        auto* picker = SettingsPaneStyle::menuPicker(options);
        display->addRow(label, picker);
        // Qt emits activated only for a choice the user makes, not when sync selects a value in
        // code, so no signal blocker is needed. The picker and the store function are copied
        // because addMenu has returned by the time the handler runs.
        connect(picker, &QComboBox::activated, this,
            [picker, store](int index) { store(SettingsPaneStyle::valueAt(*picker, index)); });
        m_pickers[key] = picker;
    };
    // Deduces the enum from the setter's parameter, so passing setMenuMode yields a handler that
    // reads the text as a MenuBarDisplayMode. Text that matches no case is ignored and the
    // preference stays.
    const auto setter = [&preferences]<class Choice>(void (ModelsPreferences::*set)(Choice)) {
        return [&preferences, set](const std::string& raw) {
            if (const auto value = choiceFromRawValue<Choice>(raw))
                (preferences.*set)(*value);
        };
    };
    addMenu("modelMenuMode", QStringLiteral("Mode"), choiceOptions<MenuBarDisplayMode>(),
        setter(&ModelsPreferences::setMenuMode));
    addMenu("modelMenuMetric", QStringLiteral("Metric"), choiceOptions<MenuBarMetric>(),
        setter(&ModelsPreferences::setMenuMetric));
    // The panel gives the item a square of its own size: a font size, the status icon beside the
    // figures or logos in place of the providers' letters have nothing to change there, so none is
    // offered.
    display->addRow(SettingsPaneStyle::note(QStringLiteral(
        "The panel gives the models item a square of its own size, so it stacks two providers' figures as large "
        "as the square takes, warnings first, or shows the status symbol alone in icon-only mode. Point at it "
        "for every figure.")));

    auto* preview = SettingsPaneStyle::section(m_form, QStringLiteral("Preview"));
    m_preview = TextStyles::plainLabel(QString(), nullptr);
    m_preview->setObjectName(QStringLiteral("menuBarPreview"));
    preview->addRow(QStringLiteral("Current panel"), m_preview);

    connect(&m_store, &UsageStore::changed, this, &ModelsMenuBarDisplay::sync);
    // A provider switch changes nothing the store publishes; the announcement says it changed.
    connect(&services.events, &AppEvents::meterPresentationChanged, this, &ModelsMenuBarDisplay::sync);
    sync();
}

QCheckBox* ModelsMenuBarDisplay::providerSwitch(const std::string& kind) const
{
    const auto found = m_switches.find(kind);
    return found == m_switches.end() ? nullptr : found->second;
}

void ModelsMenuBarDisplay::rebuildProviders()
{
    // removeRow deletes the row's widgets too, so the pointers in m_switches dangle until the map
    // is cleared below. Removing row 0 until none is left also takes the footnote, which is added
    // again at the end.
    while (m_providers->rowCount() > 0)
        m_providers->removeRow(0);
    m_switches.clear();
    m_shownKinds = kindTexts();
    for (const auto& kind : ModelKind::all()) {
        auto* toggle = PaneControls::toggle(QString::fromStdString(kind.displayName()), m_providers);
        toggle->setObjectName(QString::fromStdString(kind.rawValue));
        // Qt stores its own copy of the setter, so the binding it comes from can be a temporary.
        connect(toggle, &QCheckBox::toggled, this, m_store.preferences().boolBinding(kind).set);
        m_switches[kind.rawValue] = toggle;
    }
    m_providers->addRow(SettingsPaneStyle::footnote(QStringLiteral(
        "Only visible providers appear in the panel. Collection is controlled in Settings \u2192 Models.")));
}

void ModelsMenuBarDisplay::sync()
{
    // This has to run before the loop, whose at() throws for a kind without a switch. On the first
    // run m_shownKinds is empty, so this is also what makes the initial switches.
    if (m_shownKinds != kindTexts())
        rebuildProviders();
    const auto& preferences = m_store.preferences();
    for (const auto& kind : ModelKind::all()) {
        auto* toggle = m_switches.at(kind.rawValue);
        PaneControls::setChecked(*toggle, preferences.menuShows(kind));
        // A provider that is off still shows its stored tick; only clicking is disabled.
        toggle->setEnabled(m_store.isEnabled(kind));
    }
    const auto show = [this]<class Choice>(const char* key, Choice value) {
        SettingsPaneStyle::selectValue(*m_pickers.at(key), std::string(rawValue(value)));
    };
    show("modelMenuMode", preferences.menuMode());
    show("modelMenuMetric", preferences.menuMetric());
    // The store composes this text, so the preview needs no formatting rules of its own.
    m_preview->setText(QString::fromStdString(m_store.menuBarItems()));
}

} // namespace tallyvane
