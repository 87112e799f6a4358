#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopTask.h"
#include "Tallyvane/Overview/BriefingKeeper.h"
#include "Tallyvane/Overview/Page/MeterCardContent.h"
#include "Tallyvane/Overview/Page/OverviewLayout.h"
#include "Tallyvane/Overview/Page/OverviewProbes.h"
#include "Tallyvane/Window/MeterPageActions.h"

class QVariantAnimation;
class QVBoxLayout;

namespace tallyvane {

// The main window's overview page: the briefing of every meter as the attention card, the meter
// grid and the coming-up card, in the user's stored order. It reads the briefing from the keeper
// when it appears, 12 s later and every 30 s while shown (and once more when the probes bring
// something new); it never follows the stores by itself. A new briefing updates the cards on show
// in place; the sections are built anew only when the layout, edit mode or the columns change.
// Main thread only.
class OverviewView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        BriefingKeeper& keeper;
        DefaultsStore& defaults;
        QPointer<OverviewProbes> probes; // none: no status pages or path; they end before the application
        // Shows another page of the main window by its key.
        std::function<void(const std::string& page)> select;
        // The stores' live values the cards read when drawn.
        std::function<MeterCardContext()> cardContext;
        MenuAppIcon::IconLookup icons;
        // The shown name of a process group (a desktop id's entry Name); none: the name itself.
        std::function<std::string(const std::string& group)> appName;
        // Asks before an application is asked to quit; true to go ahead.
        std::function<bool(const std::string& title, const std::string& message, const std::string& button)> confirm;
        std::function<void(const std::string& name)> quitApplication;
        std::function<void(const std::string& url)> openLink;
    };

    static constexpr int kTickMilliseconds = 30'000;
    static constexpr int kSettleMilliseconds = 12'000;
    // Edit mode comes in and goes out on a spring of this response and damping.
    static constexpr double kEditSpringResponse = 0.2;
    static constexpr double kEditSpringDamping = 0.85;

    explicit OverviewView(Services services, QWidget* parent = nullptr);

    // Reads the briefing now and asks the probes for what is due.
    void refresh();
    const std::optional<OverviewBriefing>& brief() const { return m_brief; }

    OverviewLayout layout() const;
    void move(OverviewCard card, int step);
    void toggleHidden(OverviewCard card);
    void resetLayout();
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    // The window toolbar's "Edit Overview" / "Done" button, present whatever the briefing.
    MeterPageActions actions();
    // How far edit mode has come in along the spring: at rest 1 while editing, 0 otherwise. Going
    // out, the edit frames stay until it reaches 0.
    double editPresence() const { return m_editPresence; }
    QVariantAnimation* editAnimation() const { return m_editAnimation; }
    // Runs what an attention button stands for; a quit asks first.
    void act(const OverviewBriefing::Attention::Action& action);

    // The sections as drawn now, for tests and the preview export.
    QWidget* sectionsWidget() const { return m_sections; }
    int columns() const { return m_columns; }

signals:
    void actionsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<> awaitProbes(LoopGuard<OverviewView> guard);
    void readBriefing();
    // The stored layout as it stands; empty when none is stored.
    std::string layoutData() const;
    void storeLayout(const OverviewLayout& layout);
    // What the sections are built from apart from the briefing; a change means a rebuild.
    struct Structure {
        bool briefed = false;
        bool editing = false;
        int columns = 0;
        std::vector<OverviewLayout::Section> sections;
        std::set<OverviewCard> hidden;
        bool operator==(const Structure&) const = default;
    };
    Structure structure() const;
    void rebuildSections();
    void updateCards();
    void applyEditPresence(double presence);
    // The panel of a meter card; any card but the first three is the weather's.
    static MeterCardContent meterPanel(
        OverviewCard card, const OverviewBriefing& brief, const MeterCardContext& context);
    void editAnimationEnded();
    QWidget* sectionWidget(OverviewCard card, const MeterCardContext& context);
    QWidget* meterGrid(const std::vector<OverviewCard>& cards, const MeterCardContext& context);
    QWidget* wrapped(QWidget* card, OverviewCard which);

    Services m_services;
    std::optional<OverviewBriefing> m_brief;
    bool m_editing = false;
    // The sections are built with the edit frames: while editing and while edit mode goes out.
    bool m_framed = false;
    double m_width = 1000; // until the first layout
    int m_columns = 2;
    QTimer m_tick;
    QTimer m_settle;
    LoopTask m_probeTask;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_sections = nullptr;
    QPointer<QWidget> m_editBar;
    Structure m_built;
    std::vector<std::pair<OverviewCard, QPointer<QWidget>>> m_cards;
    double m_editPresence = 0;
    // The spring's run: the presence goes from the first to the second.
    double m_editFrom = 0;
    double m_editTo = 0;
    QVariantAnimation* m_editAnimation = nullptr;
};

} // namespace tallyvane
