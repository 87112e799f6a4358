#pragma once

#include <QObject>

#include "Tallyvane/System/SystemMenuStyle.h"

namespace tallyvane {

class AppEvents;
class DefaultsStore;

// The user's choices for the system item, read from the defaults once at construction. Every
// assignment is written at once (also when unchanged) and announced as a presentation change.
// Main thread only.
class SystemMenuPreferences : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinimumFontSize = 10;
    static constexpr double kMaximumFontSize = 14;
    static constexpr double kDefaultFontSize = 12;

    SystemMenuPreferences(DefaultsStore& defaults, AppEvents& events, QObject* parent = nullptr);

    bool visible() const { return m_visible; }
    SystemMenuStyle style() const { return m_style; }
    // As assigned: a size outside 10-14 is stored clamped but drawn until the next launch.
    double fontSize() const { return m_fontSize; }
    bool showsCPU() const { return m_showsCPU; }
    bool showsMemory() const { return m_showsMemory; }

    void setVisible(bool visible);
    void setStyle(SystemMenuStyle style);
    void setFontSize(double points);
    void setShowsCPU(bool shows);
    void setShowsMemory(bool shows);

    // min(max(points, 10), 14); not-a-number gives 10.
    static double clampedFontSize(double points);

signals:
    void changed();

private:
    void stored();

    DefaultsStore& m_defaults;
    AppEvents& m_events;
    bool m_visible = false;
    SystemMenuStyle m_style = SystemMenuStyle::compact;
    double m_fontSize = kDefaultFontSize;
    bool m_showsCPU = true;
    bool m_showsMemory = true;
};

} // namespace tallyvane
