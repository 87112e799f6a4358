/*
 * Shows a place search above a set of sections that are thrown away and built anew on each change.
 * The constructor makes the search field and the status row once; rebuild then fills the part
 * below, with results while the trimmed search text is not empty and with the current and saved
 * places otherwise. Clicks go to the search or the store and touch no widgets here: the sections
 * follow when one of the two emits its changed signal.
 */
#include "Tallyvane/Settings/Panes/WeatherLocationsTab.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Settings/Panes/MacLocationRow.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

namespace {

QProgressBar* smallSpinner(QWidget* parent)
{
    auto* spinner = new QProgressBar(parent);
    // A range from 0 to 0 makes QProgressBar a busy bar that shows motion and no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    return spinner;
}

} // namespace

WeatherLocationsTab::WeatherLocationsTab(const Services& services, QWidget* parent)
    : QWidget(parent)
    , m_store(services.store)
    , m_search(services)
    , m_form(SettingsPaneStyle::form(this))
    , m_field(new QLineEdit)
    , m_status(new QLabel)
    , m_busy(nullptr)
{
    setObjectName(QStringLiteral("weatherLocationsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form.scroll);

    auto* searchRows = SettingsPaneStyle::section(m_form, QStringLiteral("Search"));
    m_field->setPlaceholderText(QStringLiteral("Search city or place"));
    m_field->setClearButtonEnabled(true);
    searchRows->addRow(m_field);
    auto* statusRow = new QWidget;
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    m_busy = smallSpinner(statusRow);
    statusLayout->addWidget(m_busy);
    TextStyles::apply(*m_status, TextStyle::caption, Tone::secondary);
    // Plain text keeps QLabel from reading a status line with tags in it as rich text, which its
    // default format would do.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    statusLayout->addWidget(m_status, 1);
    searchRows->addRow(statusRow);
    m_statusRow = statusRow;

    // textEdited fires for the user's typing but not for setText, so the text that rebuild writes
    // back into the field starts no new search.
    connect(m_field, &QLineEdit::textEdited, this,
        [this](const QString& text) { m_search.scheduleLocationSearch(text.toStdString()); });
    connect(&m_search, &LocationSearch::changed, this, &WeatherLocationsTab::rebuild);
    connect(&m_store, &WeatherStore::changed, this, [this] {
        // Search results do not depend on the store; the places do.
        if (m_search.trimmedText().empty())
            rebuild();
    });
    rebuild();
}

QString WeatherLocationsTab::statusText() const
{
    // isHidden tells whether the label itself was hidden, so the text is also reported while the
    // whole tab is off screen; isVisible would give false then.
    return m_status->isHidden() ? QString() : m_status->text();
}

QStringList WeatherLocationsTab::sectionTitles() const
{
    QStringList titles;
    for (const auto& section : m_sections)
        if (section)
            titles << section->title();
    return titles;
}

// Sections that wait for their deletion have already left m_sections, so their old rows are not
// found.
std::vector<MacLocationRow*> WeatherLocationsTab::rows() const
{
    std::vector<MacLocationRow*> found;
    for (const auto& section : m_sections)
        if (section)
            for (auto* row : section->findChildren<MacLocationRow*>())
                found.push_back(row);
    return found;
}

// The object name picks the delete buttons out, since the place rows are push buttons too. The
// list is empty while search results are shown.
std::vector<QPushButton*> WeatherLocationsTab::deleteButtons() const
{
    std::vector<QPushButton*> found;
    for (const auto& section : m_sections)
        if (section)
            for (auto* button : section->findChildren<QPushButton*>(QStringLiteral("deleteLocation")))
                found.push_back(button);
    return found;
}

void WeatherLocationsTab::hideEvent(QHideEvent* event)
{
    m_search.cancel();
    QWidget::hideEvent(event);
}

void WeatherLocationsTab::rebuild()
{
    // Written only when the two differ: setText moves the cursor to the end and drops the undo
    // history, which would disturb typing in the middle of a word.
    if (m_field->text().toStdString() != m_search.locationSearchText())
        m_field->setText(QString::fromStdString(m_search.locationSearchText()));
    showStatus();
    // A row's own click may have caused this rebuild: its section goes once the click is over.
    for (auto& section : m_sections)
        if (section) {
            // deleteLater acts only once control is back in the event loop; hiding keeps the old
            // section from standing beside the new one until then.
            section->hide();
            section->deleteLater();
        }
    m_sections.clear();
    // The old button lives until its section is deleted, so without this updateButton would still
    // hand it out while results are shown.
    m_update = nullptr;
    if (!m_search.trimmedText().empty())
        buildResults();
    else
        buildPlaces();
}

void WeatherLocationsTab::showStatus()
{
    const auto line = m_search.statusLine();
    // The spinner sits inside the status row, so it is seen only when there is a status line as
    // well.
    m_busy->setVisible(m_search.isSearching());
    m_statusRow->setVisible(line.has_value());
    m_status->setVisible(line.has_value());
    m_status->setText(QString::fromStdString(line.value_or(std::string())));
}

QFormLayout* WeatherLocationsTab::placeSection(const QString& title)
{
    auto* rows = SettingsPaneStyle::section(m_form, title);
    // The next rebuild removes just the groups recorded here, so a place section made without this
    // method would stay.
    m_sections.emplace_back(SettingsPaneStyle::groupOf(rows));
    return rows;
}

void WeatherLocationsTab::buildResults()
{
    auto* rows = placeSection(QStringLiteral("Search Results"));
    for (const auto& location : m_search.searchResults()) {
        auto* row = new MacLocationRow(LocationRowContent::searchResult(location));
        // The handler keeps its own copy of the location, because the loop's reference is gone by
        // the time of a click.
        connect(row, &QPushButton::clicked, this, [this, location] { m_search.addSearchResult(location); });
        rows->addRow(row);
    }
}

void WeatherLocationsTab::buildPlaces()
{
    auto* currentRows = placeSection(QStringLiteral("Current Location"));
    const auto current = m_store.currentLocation();
    auto* currentLine = new QWidget;
    auto* line = new QHBoxLayout(currentLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* currentRow = new MacLocationRow(LocationRowContent::current(m_store), currentLine);
    connect(currentRow, &QPushButton::clicked, this, [this, current] {
        m_store.selectLocation(current);
        m_store.refresh();
    });
    line->addWidget(currentRow, 1);
    const bool resolving = m_store.resolvingCurrentLocation();
    if (resolving)
        line->addWidget(smallSpinner(currentLine));
    m_update = new QPushButton(QStringLiteral("Update"), currentLine);
    m_update->setEnabled(!resolving);
    connect(m_update, &QPushButton::clicked, this, &WeatherLocationsTab::updateCurrentLocation);
    line->addWidget(m_update);
    currentRows->addRow(currentLine);

    auto* savedRows = placeSection(QStringLiteral("Saved Locations"));
    const auto saved = m_store.savedLocations();
    if (saved.empty()) {
        auto* empty = TextStyles::plainLabel(QStringLiteral("Search for a city to save it here."), nullptr);
        TextStyles::apply(*empty, TextStyle::body, Tone::secondary);
        savedRows->addRow(empty);
    }
    for (std::size_t offset = 0; offset < saved.size(); ++offset) {
        const auto& location = saved[offset];
        auto* savedLine = new QWidget;
        auto* savedLayout = new QHBoxLayout(savedLine);
        savedLayout->setContentsMargins(0, 4, 0, 4);
        savedLayout->setSpacing(10);
        auto* row = new MacLocationRow(LocationRowContent::saved(location, m_store), savedLine);
        connect(row, &QPushButton::clicked, this, [this, location] {
            m_store.selectLocation(location);
            m_store.selectAndRefresh(location);
        });
        savedLayout->addWidget(row, 1);
        auto* remove = new QPushButton(savedLine);
        remove->setObjectName(QStringLiteral("deleteLocation"));
        remove->setFlat(true);
        Symbols::showIcon(*remove, "trash");
        remove->setToolTip(QStringLiteral("Delete"));
        remove->setAccessibleName(QStringLiteral("Delete"));
        // The offset is the place's index at the time of this build. With A, B and C saved,
        // removing offset 0 leaves C at 1 while its old button still holds 2, so the rows must be
        // rebuilt before the next delete.
        connect(remove, &QPushButton::clicked, this, [this, offset] { deleteSavedLocation(offset); });
        savedLayout->addWidget(remove);
        savedRows->addRow(savedLine);
    }
}

void WeatherLocationsTab::updateCurrentLocation()
{
    m_store.useCurrentLocation();
}

void WeatherLocationsTab::deleteSavedLocation(std::size_t offset)
{
    m_store.removeLocations({ offset });
    m_store.refresh();
}

} // namespace tallyvane
