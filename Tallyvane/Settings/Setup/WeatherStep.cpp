/*
 * Lets the user set the forecast place and the temperature unit, and shows whether the forecast
 * arrived. Two paths run through it. Model changes reach sync, which redraws the place card, the
 * location message and the unit from the model's state. Typing reaches startSearch, which waits on
 * m_pause, then searchNow starts runSearch, whose answer is drawn by showResults. m_generation
 * ties an answer to the query text it was asked for, and choose hands the picked place on and
 * resets the search.
 */
#include "Tallyvane/Settings/Setup/WeatherStep.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <set>

#include "MeterCore/CountText.h"
#include "MeterCore/MeterError.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/LocationMessages.h"
#include "Tallyvane/Settings/SettingsForm.h"
#include "Tallyvane/Settings/Setup/SetupParts.h"
#include "Tallyvane/Weather/LocationSearchService.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

WeatherStep::WeatherStep(AppModel& model, WeatherStore* weather, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_weather(weather)
    , m_search(std::make_unique<LocationSearchService>(model.geocoder(), model.workers(), model.clock()))
    , m_placeHolder(new QVBoxLayout)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kSearchPauseMs);
    // A coarse timer may be off by 5 percent, some 17 ms on this 350 ms pause.
    m_pause.setTimerType(Qt::PreciseTimer);
    connect(&m_pause, &QTimer::timeout, this, &WeatherStep::searchNow);

    const StepPage page = makeStepPage(this, QStringLiteral("Where are you?"),
        QStringLiteral("The forecast blends several free weather services for this place. No account or key is "
                       "needed."));
    auto* content = page.content;
    auto* layout = page.layout;
    m_placeHolder->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_placeHolder);

    auto* currentRow = new QHBoxLayout;
    m_current = new QPushButton(QStringLiteral("Use My Current Location"), content);
    Symbols::showIcon(*m_current, "location.fill");
    m_current->setObjectName(QStringLiteral("location.fill"));
    currentRow->addWidget(m_current);
    m_locating = makeSpinner(content);
    currentRow->addWidget(m_locating);
    currentRow->addStretch(1);
    layout->addLayout(currentRow);
    m_locationMessage = SettingsForm::footnote({}, content);
    layout->addWidget(m_locationMessage);
    layout->addWidget(
        SettingsForm::footnote(QStringLiteral("The desktop's location service (GeoClue) may ask once."), content));

    auto* search = new QVBoxLayout;
    search->setSpacing(8);
    QLabel* searchTitle = SettingsForm::text(QStringLiteral("Or search for a city"), content);
    QFont bold = searchTitle->font();
    bold.setWeight(QFont::DemiBold);
    searchTitle->setFont(bold);
    search->addWidget(searchTitle);
    m_query = new QLineEdit(content);
    m_query->setPlaceholderText(QStringLiteral("City or place"));
    search->addWidget(m_query);
    m_searchProgress = makeSpinner(content);
    search->addWidget(m_searchProgress);
    m_searchMessageLabel = SettingsForm::footnote({}, content);
    search->addWidget(m_searchMessageLabel);
    m_resultRows = new QVBoxLayout;
    search->addLayout(m_resultRows);
    layout->addLayout(search);

    // The label and the segments share at most 320 points; the segments keep their own widths.
    auto* units = new QWidget(content);
    units->setMaximumWidth(320);
    auto* unitRow = new QHBoxLayout(units);
    unitRow->setContentsMargins(0, 0, 0, 0);
    unitRow->addWidget(new QLabel(QStringLiteral("Temperature"), units));
    m_units = new SegmentedPicker(
        QStringLiteral("Temperature"), { { "celsius", "Celsius" }, { "fahrenheit", "Fahrenheit" } }, units);
    unitRow->addWidget(m_units, 1);
    layout->addWidget(units, 0, Qt::AlignLeft);
    layout->addStretch(1);

    connect(m_current, &QPushButton::clicked, this, [this] { m_model.useCurrentLocation(); });
    connect(m_query, &QLineEdit::textChanged, this, &WeatherStep::startSearch);
    // Return in the search field looks the place up now; it does not continue to the next step.
    m_query->installEventFilter(this);
    connect(m_units, &SegmentedPicker::picked, this, [this](const std::string& unit) {
        // Copies the settings as they are at the time of the pick, so that handing the whole set
        // back changes nothing but the unit.
        AppSettings settings = m_model.state().settings;
        settings.fahrenheit = unit == "fahrenheit";
        m_model.setSettings(std::move(settings));
    });
    // The fields listed are the ones that sync and forecastLine read. If either starts to read
    // another one, add it here, or the page keeps showing the old value; the rest are left out
    // because sync rebuilds the card each time.
    connect(&m_model, &AppModel::changed, this, [this](AppModelField field) {
        switch (field) {
        case AppModelField::settings:
        case AppModelField::forecasts:
        case AppModelField::weatherBusy:
        case AppModelField::weatherMessage:
        case AppModelField::weatherRefreshFailed:
        case AppModelField::resolvingCurrentLocation:
        case AppModelField::locationMessage:
            sync();
            break;
        default:
            break;
        }
    });
    // Both calls touch widgets made throughout the constructor, so they come last.
    sync();
    showResults();
}

// The search task sees the step's end through its QPointer and drops its answer.
WeatherStep::~WeatherStep() = default;

// The order of the checks decides the line. A failure counts only while no fetch runs, so a retry
// shows "Fetching" if there are no forecasts, or the count of those still held.
std::optional<QString> WeatherStep::forecastLine() const
{
    const auto& state = m_model.state();
    if (!state.settings.place)
        return std::nullopt;
    // "Received" is said only of forecasts that arrived: after a fetch that brought none, its sentence.
    if (state.weatherRefreshFailed && !state.weatherBusy)
        return QString::fromStdString(state.weatherMessage);
    if (state.forecasts.empty())
        return QStringLiteral("Fetching the forecast\u2026");
    // A source may deliver more than one forecast, so distinct sources are counted: three
    // forecasts from two sources count as 2.
    std::set<WeatherSource> sources;
    for (const auto& forecast : state.forecasts)
        sources.insert(forecast.source);
    return QString::fromStdString(
        "Forecast received from " + CountText::of(static_cast<std::int64_t>(sources.size()), "source") + ".");
}

void WeatherStep::sync()
{
    const auto& state = m_model.state();
    // The card cannot change its state, so it is replaced. Deleting it also takes it out of
    // m_placeHolder; on the first call the pointer is null and the delete does nothing.
    delete m_placeCard;
    m_placeCard = nullptr;
    if (state.settings.place) {
        auto* card = new SetupCard(QStringLiteral("Forecast location"), QStringLiteral("mappin.and.ellipse"),
            SetupCard::State::done(state.settings.place->name), this);
        // With a place set forecastLine has a value, so the empty fallback only satisfies the
        // optional.
        card->content()->addWidget(SettingsForm::footnote(forecastLine().value_or(QString()), card));
        m_placeCard = card;
        m_placeHolder->addWidget(card);
    }
    m_current->setEnabled(!state.resolvingCurrentLocation);
    m_locating->setVisible(state.resolvingCurrentLocation);
    // The step's own button is "Use My Current Location", not Update.
    m_locationMessage->setText(QString::fromStdString(LocationMessages::withoutUpdateButton(state.locationMessage)));
    m_locationMessage->setVisible(!state.locationMessage.empty());
    m_units->setCurrent(state.settings.fahrenheit ? "fahrenheit" : "celsius");
}

// Old results vanish at the first keystroke, not when new ones arrive. m_searching is set here
// already, so the spinner covers the pause as well as the lookup. A query of blanks alone ends the
// search: no timer, no spinner, an empty list.
void WeatherStep::startSearch()
{
    m_pause.stop();
    ++m_generation; // a lookup under way no longer counts
    m_results.clear();
    m_searchMessage.reset();
    const QString trimmed = m_query->text().trimmed();
    m_searching = !trimmed.isEmpty();
    if (m_searching)
        m_pause.start();
    showResults();
}

bool WeatherStep::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_query && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            searchNow();
            // The key is consumed even when the query is empty and searchNow does nothing, so it
            // goes no further than the field.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WeatherStep::searchNow()
{
    // Return may come before the pause is over; without this stop the timer would start a second
    // lookup of the same text.
    m_pause.stop();
    const std::string query = m_query->text().trimmed().toStdString();
    if (query.empty())
        return;
    // The generation is passed on, not raised, since the text is still the one startSearch
    // counted. The returned task is dropped: QCoro runs it at once and lets it go on by itself.
    runSearch(QPointer(this), m_generation, query);
}

// Static, with its arguments by value, because the step may be deleted while the lookup is
// awaited: the coroutine keeps its own copies and reaches the step only through the QPointer.
QCoro::Task<> WeatherStep::runSearch(QPointer<WeatherStep> step, std::uint64_t generation, std::string query)
{
    std::vector<WeatherLocation> found;
    std::optional<std::string> failure;
    try {
        found = co_await step->m_search->search(query);
    } catch (const Cancelled&) {
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Must come before any use of the step after the wait. For example, a lookup started at
    // generation 3 is dropped if one more letter has raised the count to 4, so a slow answer
    // cannot replace a newer query's state.
    if (!step || step->m_generation != generation)
        co_return;
    step->m_searching = false;
    if (failure)
        step->m_searchMessage = failure;
    else if (found.empty())
        step->m_searchMessage = "No matching places. Try a city and country.";
    // After a failure found is still empty, so a message and a list of places never show together.
    step->m_results = std::move(found);
    step->showResults();
}

void WeatherStep::choose(const WeatherLocation& location)
{
    // Read location before the query is cleared: it may refer to an element of m_results, which
    // startSearch empties.
    if (m_model.presentation() && m_weather)
        m_weather->addLocation(location);
    m_model.refreshWeather();
    m_query->clear(); // the search handler then empties the list and the message
    // Clearing a field that is already empty emits no textChanged, so the reset is also called
    // directly.
    startSearch();
}

void WeatherStep::showResults()
{
    m_searchProgress->setVisible(m_searching);
    m_searchMessageLabel->setText(QString::fromStdString(m_searchMessage.value_or("")));
    m_searchMessageLabel->setVisible(m_searchMessage.has_value());
    clearLayout(m_resultRows);
    for (const WeatherLocation& location : m_results) {
        // A flat row: the name over its subtitle, both marks of secondary rank (caption type and
        // the secondary tone) beside and below it.
        auto* row = new QPushButton(this);
        row->setFlat(true);
        row->setAccessibleName(QString::fromStdString(location.name));
        row->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 4, 4, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        // Plain text: names come from the geocoding service.
        texts->addWidget(SettingsForm::text(QString::fromStdString(location.name), row));
        if (!location.subtitle.empty()) {
            auto* subtitle = SettingsForm::text(QString::fromStdString(location.subtitle), row);
            TextStyles::apply(*subtitle, TextStyle::caption, Tone::secondary);
            texts->addWidget(subtitle);
        }
        line->addLayout(texts, 1);
        line->addWidget(makeSymbolMark(
            "plus.circle.fill", [] { return TextStyles::color(Tone::secondary); }, 16, row));
        // The labels lie on top of the button and would otherwise be the target of the mouse. This
        // has to follow the creation of all of them, since it reaches only the children that exist
        // by now.
        for (auto* child : row->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button takes its size hint from its own text and icon, both absent here, and not
        // from a layout inside it; without this minimum the row could be too low for two lines.
        row->setMinimumHeight(line->sizeHint().height());
        // The place is captured by copy, because m_results can be cleared while the row still
        // exists.
        connect(row, &QPushButton::clicked, this, [this, location] { choose(location); });
        m_resultRows->addWidget(row);
    }
}

} // namespace tallyvane
