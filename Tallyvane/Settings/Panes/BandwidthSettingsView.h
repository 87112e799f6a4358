#pragma once

#include <QWidget>

#include <functional>

#include "BandwidthCore/BandwidthUISettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;

namespace tallyvane {

class BandwidthModel;
class SegmentedPicker;

// The bandwidth meter's settings: the units and the collection choices in two tabs, or only the
// panel readout's look (`menuBarOnly`): the rates it shows and their arrows, the rest of the square
// face being fixed by the slot. Every control is one field of the store's settings record:
// a change reads the record afresh, replaces that field and assigns the whole record back, so
// fields without a control here pass through. Controls are read again on every change the store
// announces. Main thread only.
class BandwidthSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        BandwidthModel& model;
        bool menuBarOnly = false;
    };

    explicit BandwidthSettingsView(const Services& services, QWidget* parent = nullptr);

    // The controls, for tests and the desktop preview; those of the other variant are null.
    QTabWidget* tabs() const { return m_tabs; }
    QComboBox* metric() const { return m_metric; }
    QCheckBox* showArrows() const { return m_showArrows; }
    SegmentedPicker* unit() const { return m_unit; }
    QComboBox* scale() const { return m_scale; }
    QCheckBox* roundValues() const { return m_round; }
    QComboBox* sampling() const { return m_sampling; }
    QComboBox* smoothing() const { return m_smoothing; }
    QCheckBox* groupApps() const { return m_groupApps; }
    QCheckBox* hideSystemServices() const { return m_hideSystem; }
    SegmentedPicker* retention() const { return m_retention; }
    QCheckBox* automaticTests() const { return m_automatic; }
    QComboBox* testInterval() const { return m_interval; }

private:
    void buildMenuBar(QWidget& host);
    void buildFull(QWidget& host);
    void change(const std::function<void(BandwidthUISettings&)>& edit);
    void sync();

    BandwidthModel& m_model;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_metric = nullptr;
    QCheckBox* m_showArrows = nullptr;
    SegmentedPicker* m_unit = nullptr;
    QComboBox* m_scale = nullptr;
    QCheckBox* m_round = nullptr;
    QComboBox* m_sampling = nullptr;
    QComboBox* m_smoothing = nullptr;
    QCheckBox* m_groupApps = nullptr;
    QCheckBox* m_hideSystem = nullptr;
    SegmentedPicker* m_retention = nullptr;
    QCheckBox* m_automatic = nullptr;
    QComboBox* m_interval = nullptr;
};

} // namespace tallyvane
