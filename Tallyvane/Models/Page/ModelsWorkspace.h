#pragma once

#include <QScrollArea>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Kit/AnalysisExport.h"
#include "Tallyvane/Kit/NextTurnCall.h"
#include "Tallyvane/Models/Page/ModelPageContext.h"
#include "Tallyvane/Models/Page/ModelsSummaryPage.h"
#include "Tallyvane/Models/Page/ProviderPageFoot.h"
#include "Tallyvane/Models/Page/SectionColumn.h"
#include "Tallyvane/Window/MeterPageActions.h"

class QTimer;

namespace tallyvane {

class AppModel;
class DefaultsStore;
class LocalUsageStore;
class UsageStore;

// The models page of the main window: the summary of every provider or one provider's page, chosen
// by "window.models.page" ("all" or a kind's text). It keeps a reference time that moves every
// minute and on every new reading, builds every provider's insights at each redraw, and writes the
// allowance readings as CSV. It only reads the stores and calls their operations. Main thread only.
class ModelsWorkspace : public QScrollArea {
    Q_OBJECT
public:
    static constexpr const char* kPageKey = "window.models.page";

    struct Services {
        AppModel& model;
        UsageStore& store;
        LocalUsageStore& local;
        DefaultsStore& defaults;
        const Clock& clock = Clock::system();
        std::optional<Calendar> calendar = {};
        ModelTimeFormat format = {};
        // The save panels; none: the desktop's.
        std::optional<AnalysisExport::Panels> panels = {};
    };

    explicit ModelsWorkspace(Services services, QWidget* parent = nullptr);

    // Refresh while models are collected; export while any reading is recorded.
    MeterPageActions actions() const;
    void exportCSV();

    // The shown provider; none for the summary (also for a key that names no current provider).
    std::optional<ModelKind> shownKind() const;
    // Shows the provider's page and keeps the choice.
    void open(const ModelKind& kind);
    // Steps of the page's life, public for tests and benchmarks.
    void tick(); // the minute step
    void redraw();
    ModelPageContext context() const;
    Date now() const { return m_now; }
    QWidget* shownPage() const { return m_page; }

    Q_SIGNAL void actionsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Puts a newly built page in the scrolled frame at the same scroll position.
    void present(QWidget* page);
    ProviderPageFoot::Sources footSources() const;

    Services m_services;
    Calendar m_calendar;
    Date m_now;
    QTimer* m_minute;
    QWidget* m_page = nullptr;
    // The shown provider page and its kind, filled again at the next redraw of the same provider.
    SectionColumn* m_providerPage = nullptr;
    std::optional<ModelKind> m_pageKind;
    // The shown summary, filled again likewise.
    ModelsSummaryPage::Page* m_summary = nullptr;
    NextTurnCall m_redraw { this, [this] { redraw(); } };
    int m_builtWidth = -1;
    // The open project rows of "Where it went", kept across rebuilds.
    std::set<std::string> m_expanded;
    // The shown provider page's reading details, open or not and on which segment: kept while the
    // page is filled again, closed on the first segment when a page is built anew.
    ProviderPageFoot::State m_foot;
};

} // namespace tallyvane
