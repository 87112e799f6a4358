#pragma once

#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "MeterCore/Clock.h"
#include "ModelsCore/UsageRecords.h"
#include "Tallyvane/Models/HistoryRange.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tallyvane {

class AllowanceDisplayControl;
class BandwidthDashboardResizeHandle;
class EmptyState;
class ProviderZone;
class UsageHistorySection;
class UsageStore;

// The models dashboard: a header with the meter's name and a refresh button; in a scroll area the
// usage history (above or below, as chosen), the Used/Available switch and one provider zone per
// switched-on kind; a footer with the update time and a settings button; a resize grip in the
// bottom-right corner. It only reads the store, asks it to refresh, and stores the Used/Available
// choice. Its "now" is taken when shown, when the history changes and once a minute. Each of these
// sets the new figures in the widgets on show, so an open zone, the focus, a hover and the scroll
// position stay; a zone is added or taken away only when its account is listed or no longer, and
// moved when the order changes.
class ModelPopoverView : public QWidget {
    Q_OBJECT
public:
    ModelPopoverView(UsageStore& store, std::function<void()> openSettings, std::function<void(QSizeF)> onResizeDrag,
        ModelTimeFormat format = {}, const Clock& clock = Clock::system(), QWidget* parent = nullptr);

    // What the scroll area holds, top to bottom, by object name ("usageHistorySection",
    // "allowanceDisplay", "zone:<account label>", "divider", "emptyState").
    std::vector<std::string> contentNames() const;
    Date now() const { return m_now; }
    HistoryRange historyRange() const { return m_historyRange; }
    const std::vector<ProviderZone*>& zones() const { return m_zones; }
    UsageHistorySection* historySection() const { return m_history; }
    QToolButton* refreshButton() const { return m_refresh; }
    QToolButton* settingsButton() const { return m_settings; }
    BandwidthDashboardResizeHandle* resizeHandle() const { return m_handle; }
    // The minute tick (tests drive it).
    void tick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void storeChanged();
    void reload();
    void updateZones(bool showsAvailable);

    UsageStore& m_store;
    std::function<void()> m_openSettings;
    ModelTimeFormat m_format;
    const Clock& m_clock;
    Date m_now;
    HistoryRange m_historyRange = HistoryRange::week;
    std::vector<UsageHistoryEntry> m_seenHistory;
    std::vector<ProviderZone*> m_zones;
    std::vector<QFrame*> m_dividers;
    QTimer m_minuteTimer;
    QVBoxLayout* m_column;
    UsageHistorySection* m_history;
    AllowanceDisplayControl* m_display;
    EmptyState* m_empty;
    QLabel* m_updated;
    QToolButton* m_refresh;
    QToolButton* m_settings;
    BandwidthDashboardResizeHandle* m_handle;
};

} // namespace tallyvane
