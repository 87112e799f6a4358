#include "Tallyvane/Weather/Widgets/WeatherDropdownPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

#include "Tallyvane/Kit/MenuFooter.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"

namespace tallyvane {

namespace {

constexpr qreal kIconSide = 44;

} // namespace

WeatherDropdownPage::WeatherDropdownPage(
    AppModel& model, WeatherStore& store, StatusDropdownHooks hooks, QWidget* parent)
    : MenuDropdownPage(parent)
    , m_model(model)
    , m_store(store)
    , m_hooks(std::move(hooks))
    , m_place(new QLabel)
    , m_icon(new QLabel)
    , m_condition(new QLabel)
    , m_status(new QLabel)
{
    QFont heading = m_place->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() + 1);
    m_place->setFont(heading);
    addBlock(m_place);

    auto* current = new QWidget;
    auto* row = new QHBoxLayout(current);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_icon->setFixedSize(int(kIconSide), int(kIconSide));
    QFont large = m_condition->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    m_condition->setFont(large);
    row->addWidget(m_icon);
    row->addWidget(m_condition, 1);
    addBlock(current);

    m_status->setWordWrap(true);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    addBlock(m_status);

    reload();
    connect(&m_store, &WeatherStore::changed, this, &WeatherDropdownPage::reload);
}

QString WeatherDropdownPage::placeText() const
{
    return m_place->text();
}

QString WeatherDropdownPage::conditionText() const
{
    return m_condition->text();
}

QString WeatherDropdownPage::statusText() const
{
    return m_status->text();
}

void WeatherDropdownPage::reload()
{
    const auto& state = m_model.state();
    const auto consensus = m_store.forecast();
    auto settings = m_store.settings();
    settings.showConditionInMenuBar = true;

    m_place->setText(
        state.settings.place ? QString::fromStdString(state.settings.place->name) : QStringLiteral("No place chosen"));

    const auto sky = WeatherConditionIcon::currentSky(consensus, Clock::system().now());
    const qreal ratio = devicePixelRatioF();
    m_icon->setPixmap(QPixmap::fromImage(WeatherConditionIcon::image(
        sky.condition, kIconSide, WeatherConditionIconStyle::rich(), sky.isDaylight, ratio)));
    m_condition->setText(QString::fromStdString(WeatherFormatting::menuBarText(consensus, settings)));

    const auto message = m_store.errorMessage();
    m_status->setText(QString::fromStdString(message ? *message
            : consensus                              ? WeatherFormatting::sourceSummary(*consensus)
                                                     : state.weatherMessage));

    std::optional<Date> updated;
    for (const auto& forecast : state.forecasts)
        updated = std::max(updated.value_or(forecast.fetchedAt), forecast.fetchedAt);
    delete m_footer.data();
    m_footer = new MenuFooter({ .updated = updated,
        .refresh = [store = &m_store] { store->refresh(); },
        .openTitle = QStringLiteral("Tallyvane"),
        .open = m_hooks.openWindow });
    addBlock(m_footer);
    if (m_hooks.contentResized)
        m_hooks.contentResized();
}

} // namespace tallyvane
