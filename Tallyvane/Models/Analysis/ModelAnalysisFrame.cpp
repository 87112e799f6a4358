/*
 * Keeps the recorded readings of the chosen day range, with the series built from them, and
 * answers the analysis page's questions about them. New rows arrive either directly through reload
 * or from a rebuildJob whose result is handed to adopt; both filter and build in keep, and adopt
 * is where the result replaces the old rows. Lists of row addresses are gathered on demand and
 * cached, and they hold only until the next adopt, which clears them. Current readings are not
 * kept here but read from the model's state at each call.
 */
#include "Tallyvane/Models/Analysis/ModelAnalysisFrame.h"

#include <algorithm>
#include <iterator>

#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RefreshIntervals.h"
#include "Tallyvane/Models/UsageStore.h"

namespace tallyvane {

ModelAnalysisFrame::ModelAnalysisFrame(Services services)
    : m_services(std::move(services))
    , m_settings(m_services.defaults)
    , m_now(m_services.clock.now())
{
}

void ModelAnalysisFrame::appear()
{
    // The settings are checked before the reload, because the day count decides which rows are
    // kept.
    m_settings.validateSettings();
    reload();
}

void ModelAnalysisFrame::reload()
{
    retain(m_services.store.detailed());
}

void ModelAnalysisFrame::reload(const std::vector<QuotaObservation>& rows)
{
    retain(rows);
}

template <typename Rows> void ModelAnalysisFrame::keep(const Rows& rows, std::pair<Date, Date> range, Rebuilt& into)
{
    const auto [from, to] = range;
    into.retained.clear();
    // Room for all the rows avoids regrowing while they are copied. Afterwards it is given back if
    // less than half is used: with room for 1000, keeping 300 shrinks it and keeping 600 does not.
    into.retained.reserve(rows.size());
    for (const auto& row : rows) {
        const Date time = row.time();
        // Both ends of the range belong to it, so a row read exactly at `now` is kept.
        if (time >= from && time <= to)
            into.retained.push_back(row);
    }
    // A short day range keeps a small part of the rows: the room for all of them goes back.
    if (into.retained.capacity() > 2 * into.retained.size())
        into.retained.shrink_to_fit();
    into.series.clear();
    // Each series is shared and constant, so a caller that still holds one can go on reading it
    // after a later rebuild has replaced the list.
    for (auto& built : ModelAllowanceSeries::build(into.retained, into.gap))
        into.series.push_back(std::make_shared<const ModelAllowanceSeries>(std::move(built)));
}

template <typename Rows> void ModelAnalysisFrame::retain(const Rows& rows)
{
    // The time is set first because domain() counts back from m_now.
    m_now = m_services.clock.now();
    Rebuilt rebuilt { m_revision, m_now, gapTolerance(), {}, {}, {}, {} }; // the rows gathered when asked for
    // From here until adopt runs, m_retained is empty and the cached row addresses no longer hold,
    // so nothing may read them in between. The base is the current revision, so adopt accepts this
    // result.
    rebuilt.retained.swap(m_retained); // its room is used again
    keep(rows, domain(), rebuilt);
    adopt(rebuilt);
}

std::function<ModelAnalysisFrame::Rebuilt()> ModelAnalysisFrame::rebuildJob(UsageRecorder::RowList rows) const
{
    // Everything the job needs is read here and captured by value, without `this`, so running it
    // neither reads nor changes the frame. The range is worked out from this `now` instead of
    // domain(), whose m_now is that of the last rebuild.
    const Date now = m_services.clock.now();
    const int days = std::max(0, m_settings.days());
    const std::pair range(now - Seconds(days * kDaySeconds), now);
    return [rows = std::move(rows), range, base = m_revision, now, gap = gapTolerance(),
               provider = m_settings.provider()] {
        Rebuilt rebuilt { base, now, gap, {}, {}, provider, {} };
        keep(rows, range, rebuilt);
        // The addresses are gathered after keep has finished, since growing or shrinking the
        // vector would move the rows.
        rebuilt.rowsOfProvider = rowsOf(rebuilt.retained, provider);
        return rebuilt;
    };
}

bool ModelAnalysisFrame::adopt(Rebuilt& rebuilt)
{
    // A job started at revision 4 is refused once a reload has made it 5: its rows or range may be
    // older than what is kept. The frame then stays as it was, and the caller learns it from the
    // false.
    if (rebuilt.base != m_revision)
        return false;
    ++m_revision;
    m_now = rebuilt.now;
    m_seriesGap = rebuilt.gap;
    // The swap hands over the buffers, so the gathered addresses stay those of the kept rows.
    m_retained.swap(rebuilt.retained);
    m_series.swap(rebuilt.series);
    m_rowsOfProvider.clear();
    // An empty provider marks a result without gathered rows, as retain makes it; visibleRowRefs
    // then collects them when first asked.
    if (!rebuilt.provider.empty())
        m_rowsOfProvider.emplace(rebuilt.provider, std::move(rebuilt.rowsOfProvider));
    m_everyRow.reset();
    return true;
}

ModelAnalysisFrame::RowRefs ModelAnalysisFrame::rowsOf(
    const std::vector<QuotaObservation>& retained, std::string_view provider)
{
    RowRefs rows;
    for (const auto& row : retained)
        if (row.provider == provider)
            rows.push_back(&row);
    return rows;
}

void ModelAnalysisFrame::chooseDays(int days)
{
    // A longer range needs rows that were dropped at the last rebuild, so this choice reloads. The
    // other choices only pick among what is already kept.
    m_settings.setDays(days);
    reload();
    clearInspection();
}

void ModelAnalysisFrame::chooseProvider(const std::string& displayName)
{
    m_settings.setProviderAndWindow(displayName, "");
    clearInspection();
}

void ModelAnalysisFrame::chooseWindow(const std::string& title)
{
    m_settings.setSelectedWindow(title);
    clearInspection();
}

void ModelAnalysisFrame::chooseAlignment(const std::string& alignment)
{
    m_settings.setAlignment(alignment);
    clearInspection();
}

void ModelAnalysisFrame::clearInspection()
{
    inspection.reset();
    elapsedSelection.reset();
}

ModelKind ModelAnalysisFrame::selectedKind() const
{
    const std::string provider = m_settings.provider();
    for (auto& kind : ModelKind::all())
        if (kind.displayName() == provider)
            return kind;
    // A stored name that matches no kind falls back to Codex.
    return ModelKind::codex();
}

std::pair<Date, Date> ModelAnalysisFrame::domain() const
{
    // A negative count stored before the appear-time check reads as an empty range, never an inverted one.
    const int days = std::max(0, m_settings.days());
    return { m_now - Seconds(days * kDaySeconds), m_now };
}

const std::vector<const QuotaObservation*>& ModelAnalysisFrame::visibleRowRefs() const
{
    if (m_settings.workspace() == "compare") {
        // Gathered at the first request after a rebuild and reused until adopt resets it, so
        // repeated redraws do not walk all the rows again.
        if (!m_everyRow) {
            m_everyRow.emplace();
            m_everyRow->reserve(m_retained.size());
            for (const auto& row : m_retained)
                m_everyRow->push_back(&row);
        }
        return *m_everyRow;
    }
    const std::string provider = m_settings.provider();
    if (const auto kept = m_rowsOfProvider.find(provider); kept != m_rowsOfProvider.end())
        return kept->second;
    return m_rowsOfProvider.emplace(provider, rowsOf(m_retained, provider)).first->second;
}

std::vector<QuotaObservation> ModelAnalysisFrame::visibleRows() const
{
    // Copies the rows, so the result stays valid after a reload, unlike the references.
    std::vector<QuotaObservation> result;
    for (const auto* row : visibleRowRefs())
        result.push_back(*row);
    return result;
}

std::vector<ModelAnalysisFrame::SharedSeries> ModelAnalysisFrame::series(const ModelKind& kind) const
{
    std::vector<SharedSeries> ofKind;
    for (const auto& entry : m_series)
        if (entry->kind == kind)
            ofKind.push_back(entry);
    const auto current = currentRows(kind);
    // Windows that the current reading still reports hide older ones: with history for A and B and
    // a reading of B alone, only B is given. If the reading names none of them, or there is no
    // reading, the whole history of the kind is shown.
    std::vector<SharedSeries> reported;
    std::copy_if(ofKind.begin(), ofKind.end(), std::back_inserter(reported), [&](const SharedSeries& entry) {
        return std::any_of(
            current.begin(), current.end(), [&](const auto& row) { return row.window == entry->window; });
    });
    return reported.empty() ? ofKind : reported;
}

ModelAnalysisFrame::SharedSeries ModelAnalysisFrame::selectedSeries() const
{
    const auto list = series(selectedKind());
    if (list.empty())
        return nullptr;
    const std::string chosen = m_settings.selectedWindow();
    const auto match
        = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->window == chosen; });
    // A stored window that this provider does not have falls back to its first series, so a
    // selection exists whenever there is any series.
    return match != list.end() ? *match : list.front();
}

std::vector<QuotaObservation> ModelAnalysisFrame::currentRows(const ModelKind& kind) const
{
    const auto& readings = m_services.model.state().modelReadings;
    const auto reading = readings.find(kind.rawValue);
    if (reading == readings.end())
        return {};
    std::vector<QuotaObservation> rows;
    const std::string name = kind.displayName();
    // The fields are filled by position, so their order must match QuotaObservation. The times and
    // the confirmed flag belong to the whole reading and are repeated for each of its windows.
    for (const auto& window : reading->second.windows)
        rows.push_back({ name, window.title, window.used, reading->second.observed, reading->second.readAt,
            window.reset, window.resetText, reading->second.confirmed });
    return rows;
}

std::vector<QuotaObservation> ModelAnalysisFrame::currentLimitRows() const
{
    if (m_settings.workspace() != "compare")
        return currentRows(selectedKind());
    std::vector<QuotaObservation> rows;
    for (const auto& kind : ModelKind::all()) {
        auto more = currentRows(kind);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

std::string ModelAnalysisFrame::readingStatus(const ModelKind& kind) const
{
    // The order matters: a provider that is switched off says so even if it is also not connected,
    // and the quality badge is looked up only when neither applies.
    if (!m_services.model.isProviderEnabled(kind.rawValue))
        return "Updates off \u00b7 retained history";
    if (!m_services.model.state().connected.contains(kind.rawValue))
        return "Not connected \u00b7 retained history";
    const std::string name = kind.displayName();
    for (const auto& card : m_services.store.providerCards(m_now))
        if (card.name == name)
            return card.readingQuality.badgeText();
    return "No current reading";
}

double ModelAnalysisFrame::gapTolerance() const
{
    const auto interval = RefreshIntervals::models(m_services.model.state().settings).count();
    // Three missed refreshes are allowed before a gap counts, but never less than 600: an interval
    // of 300 gives 900, and one of 100 gives 600.
    return std::max(600.0, 3.0 * static_cast<double>(interval));
}

} // namespace tallyvane
