#pragma once

#include <QPointer>

#include <vector>

#include "MeterCore/Clock.h"
#include "SystemCore/SystemReadings.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/RefreshWhenShown.h"
#include "Tallyvane/StatusItems/StatusItem.h"

class QLabel;
class QVBoxLayout;

namespace tallyvane {

class DefaultsStore;
class SystemAppIcons;
class SystemMonitor;

// The system item's dropdown: CPU and memory tiles, the top six applications by CPU or memory
// ("system.menu.topList"), the battery and disk chips and the footer. Rebuilt from the monitors'
// published values whenever either announces a change while it is shown, and as it is shown after
// one came while it was hidden; it runs no timer. Main thread only.
class SystemMenuPopover : public MenuDropdownPage {
    Q_OBJECT
public:
    static constexpr std::size_t kTopApps = 6;
    static constexpr std::size_t kSparklineReadings = 120;

    struct Services {
        SystemMonitor& monitor;
        DefaultsStore& defaults;
        SystemAppIcons& icons;
        const Clock& clock = Clock::system();
        // The machine's memory size, drawn when the monitor has none; 0: this machine's.
        double physicalMemory = 0;
    };

    SystemMenuPopover(Services services, StatusDropdownHooks hooks, QWidget* parent = nullptr);

    // Reads the monitors again and rebuilds the figures.
    void refresh();
    // "cpu" or "memory" as stored; any other stored text shows the memory list.
    bool listsByCPU() const;
    const std::vector<SystemReadings::AppRow>& rows() const { return m_rows; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeTiles();
    QWidget* makeList();
    QWidget* makeChips();
    QWidget* makeFooter();
    void replace(QPointer<QWidget>& slot, QWidget* fresh);

    Services m_services;
    StatusDropdownHooks m_hooks;
    std::vector<SystemReadings::AppRow> m_rows;
    // Lines of the list while this dropdown is open: as many as its first list with rows had.
    std::size_t m_rowSlots = 0;
    QPointer<QWidget> m_tiles;
    QPointer<QWidget> m_list;
    QPointer<QWidget> m_chips;
    QPointer<QWidget> m_footer;
    RefreshWhenShown m_refreshWhenShown { *this, [this] { refresh(); } };
};

} // namespace tallyvane
