#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MeterCore/Clock.h"
#include "ModelsCore/QuotaObservation.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisSettings.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/Plots/ModelAllowanceSeries.h"
#include "Tallyvane/Models/UsageRecorder.h"

namespace tallyvane {

class AppModel;
class DefaultsStore;
class UsageStore;

// The state of the models analysis page and the helpers every section reads: the stored choices,
// the reference time, the retained rows of the day range with their series, and the inspected
// position of the consumption chart. Rebuilding happens only on the page's events (appearing, new
// rows, another day range); the helpers are cheap scans at each use. Main thread only.
class ModelAnalysisFrame {
public:
    struct Services {
        AppModel& model;
        UsageStore& store;
        DefaultsStore& defaults;
        const Clock& clock = Clock::system();
        ModelTimeFormat format = {};
    };

    explicit ModelAnalysisFrame(Services services);

    AppModel& model() const { return m_services.model; }
    UsageStore& store() const { return m_services.store; }
    const Clock& clock() const { return m_services.clock; }
    const ModelTimeFormat& format() const { return m_services.format; }
    ModelAnalysisSettings& settings() { return m_settings; }
    const ModelAnalysisSettings& settings() const { return m_settings; }

    // ---- Events of the page
    // The appear-time check of the stored choices, then a rebuild from the store.
    void appear();
    // Keeps the rows of the day range as of the clock's time and builds their series.
    void reload();
    void reload(const std::vector<QuotaObservation>& rows);
    // The same rebuild in two steps, so the work can run on another thread: `rebuildJob` takes a
    // copy of the store's rows (shared chunks: a pointer per 512 rows) with the range and gap
    // as of now, the job returns the kept rows and their series and touches nothing else, and
    // `adopt` puts them in place on this thread. A rebuild here after the job was made wins:
    // `adopt` then refuses the job's result (false). What it replaced is left in `rebuilt`.
    using RowRefs = std::vector<const QuotaObservation*>;
    struct Rebuilt {
        std::uint64_t base = 0; // the revision the job was made at
        Date now;
        double gap = 0;
        std::vector<QuotaObservation> retained;
        std::vector<std::shared_ptr<const ModelAllowanceSeries>> series;
        // The rows of the provider shown when the job was made, gathered there too (none: gathered
        // when asked for): scanning the whole list on this thread costs every new reading
        // milliseconds.
        std::string provider;
        RowRefs rowsOfProvider;
    };
    std::function<Rebuilt()> rebuildJob(UsageRecorder::RowList rows) const;
    bool adopt(Rebuilt& rebuilt);
    // The minute timer: moves `now` only.
    void tick(Date firing) { m_now = firing; }
    // Picker changes with the effects they carry.
    void chooseDays(int days);
    void chooseProvider(const std::string& displayName);
    void chooseWindow(const std::string& title);
    void chooseAlignment(const std::string& alignment);
    void clearInspection();

    // ---- State
    Date now() const { return m_now; }
    const std::vector<QuotaObservation>& retained() const { return m_retained; }
    // Built once per rebuild and shared with the plots, which keep them while they are shown.
    using SharedSeries = std::shared_ptr<const ModelAllowanceSeries>;
    const std::vector<SharedSeries>& series() const { return m_series; }
    // The gap tolerance the series were built with.
    double seriesGap() const { return m_seriesGap; }
    // Counts the rebuilds: a view keeps what it built from the rows while this holds.
    std::uint64_t revision() const { return m_revision; }
    std::optional<Date> inspection;
    std::optional<double> elapsedSelection; // hours since the cycle's start

    // ---- Helpers
    ModelKind selectedKind() const;
    std::pair<Date, Date> domain() const;
    std::vector<QuotaObservation> visibleRows() const;
    // The same rows without copying them (valid until the next rebuild); the ledger and the export
    // flag use it on every redraw, so each provider's list is gathered once per rebuild.
    const std::vector<const QuotaObservation*>& visibleRowRefs() const;
    std::vector<SharedSeries> series(const ModelKind& kind) const;
    SharedSeries selectedSeries() const;
    std::vector<QuotaObservation> currentRows(const ModelKind& kind) const;
    std::vector<QuotaObservation> currentLimitRows() const;
    std::string readingStatus(const ModelKind& kind) const;
    // Three models intervals, at least 600 s.
    double gapTolerance() const;

    static constexpr double kDaySeconds = 86'400;

private:
    // Keeps the rows of the day range (the store's list or a vector) and builds their series.
    template <typename Rows> void retain(const Rows& rows);
    template <typename Rows> static void keep(const Rows& rows, std::pair<Date, Date> range, Rebuilt& into);
    static RowRefs rowsOf(const std::vector<QuotaObservation>& retained, std::string_view provider);

    Services m_services;
    ModelAnalysisSettings m_settings;
    Date m_now;
    std::vector<QuotaObservation> m_retained;
    std::vector<SharedSeries> m_series;
    double m_seriesGap = 0;
    std::uint64_t m_revision = 0;
    // The retained rows' addresses by provider display name, and all of them, filled on first use.
    mutable std::map<std::string, RowRefs, std::less<>> m_rowsOfProvider;
    mutable std::optional<RowRefs> m_everyRow;
};

} // namespace tallyvane
