#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include "MeterCore/Clock.h"
#include "Tallyvane/Overview/ThermalState.h"

namespace tallyvane {

// The machine's thermal state for the briefing, read from sysfs on a pool thread: a zone's file
// can block (a sleeping sensor behind an embedded controller), so the main thread only reads the
// last result. The first read starts at construction, which never waits for it: its answer is
// announced with `changed` like any other, and the briefing takes it then. `state()` starts a new
// read when the last is older than the interval; a result that differs from the one kept is
// announced with `changed`. Main thread only.
class ThermalWatch : public QObject {
    Q_OBJECT
public:
    static constexpr double kInterval = 30;

    using Read = std::function<ThermalState()>;
    // `read` runs on a pool thread, one call at a time; by default the kernel's thermal zones.
    explicit ThermalWatch(const Clock& clock, Read read = {}, QObject* parent = nullptr);

    // The last state read (unknown until the first read ends).
    ThermalState state();

signals:
    void changed();

private:
    void read();

    const Clock& m_clock;
    std::shared_ptr<const Read> m_read;
    ThermalState m_state = ThermalState::unknown;
    std::optional<Date> m_readAt;
    bool m_reading = false;
};

} // namespace tallyvane
