#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "MeterCore/AppSettings.h"

class QCheckBox;
class QComboBox;
class QVBoxLayout;

namespace tallyvane {

struct SettingsContext;

// The settings of one meter category ("weather", "bandwidth", "models" or "system"): for the first
// three a switch for the meter's background collection with what stays when it is off, the
// settings that belong to collection, then the meter's full settings and companions; for the
// system its monitoring switch and, while a helper version is reported, the helper's status.
// Every switch assigns the whole settings record with one field changed. Main thread only.
class MeterPane : public QWidget {
    Q_OBJECT
public:
    // The "Usage refresh" items, by their seconds.
    static constexpr std::array<int, 3> kIntervals { 180, 300, 600 };

    MeterPane(const SettingsContext& context, const std::string& category, QWidget* parent = nullptr);

    // None where the category has no such control.
    QCheckBox* collectSwitch() const { return m_collect; }
    QCheckBox* perAppSwitch() const { return m_perApp; }
    QComboBox* intervalPicker() const { return m_interval; }
    // The helper's status; none while no helper version is reported.
    QWidget* helperSettings() const { return m_helper; }

private:
    void addCollectionBlock(Module module, const QString& title, const QString& help);
    void addSlot(int slot);
    void sync();
    void syncHelper();
    void change(const std::function<void(AppSettings&)>& edit);

    const SettingsContext& m_context;
    QVBoxLayout* m_layout;
    std::optional<Module> m_module;
    QCheckBox* m_collect = nullptr;
    QCheckBox* m_perApp = nullptr;
    QComboBox* m_interval = nullptr;
    QPointer<QWidget> m_helper;
};

} // namespace tallyvane
