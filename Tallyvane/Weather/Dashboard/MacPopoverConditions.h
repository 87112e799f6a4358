#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Weather/Dashboard/ConditionsContent.h"
#include "Tallyvane/Weather/WeatherSourceDetail.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/WeatherSettings.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tallyvane {

class ConditionIconLabel;
class DisclosureButton;

// The weather dashboard's top panel: the current hour of the selected place, the outdated and
// failed states, the alerts in force and a details box (full), or one conditions row with a
// warning line and an alert count (compact). Its one state, the details box being open, lives as
// long as the widget. A drawing updates the widgets in place: parts are shown or hidden, texts
// set, and rows (alerts, details lines, metric cells) added or removed only when their set
// changes, so an opened alert, the focus and a text selection stay. Main thread only.
class MacPopoverConditions : public QWidget {
    Q_OBJECT
public:
    explicit MacPopoverConditions(bool compact, QWidget* parent = nullptr);

    // A new drawing: the dashboard passes its tick's time with the store's values.
    void setValues(std::optional<ConsensusForecast> forecast, const WeatherSettings& settings,
        std::optional<std::string> error, const std::vector<WeatherSourceDetail>& providers, Date now);

    bool showsDetails() const { return m_showsDetails; }
    void setShowsDetails(bool shows);
    const std::optional<ConditionsContent>& content() const { return m_content; }
    DisclosureButton* detailsButton() const { return m_detailsButton; }

private:
    struct AlertRow {
        std::string id;
        QString title;
        QWidget* group;
        DisclosureButton* toggle;
        QLabel* summary;
        QPushButton* link;
        std::optional<std::string> url;
    };
    struct MetricCell {
        QWidget* cell;
        QLabel* label;
        QLabel* value;
    };
    void update();
    void buildFull();
    void buildCompact();
    void updateFull();
    void updateCompact();
    void updateAlerts();
    void updateDetails();
    void updateMetrics();
    // The row of metric cells in the current part, `spacing` points between cells.
    QWidget* metricRow(int spacing);
    std::unique_ptr<AlertRow> alertRow(const ConditionsContent::Alert& alert);
    void updateIcon(const ConditionsContent::Current& current);

    bool m_compact;
    bool m_showsDetails = false;
    std::optional<ConditionsContent> m_content;
    QVBoxLayout* m_rows;
    DisclosureButton* m_detailsButton = nullptr;
    // The parts, made once; none of them is shown before the first drawing.
    QLabel* m_place = nullptr;
    QWidget* m_warning = nullptr;
    QLabel* m_warningTitle = nullptr;
    QLabel* m_warningMessage = nullptr;
    QWidget* m_alertList = nullptr;
    QVBoxLayout* m_alertColumn = nullptr;
    std::vector<std::unique_ptr<AlertRow>> m_alerts;
    QWidget* m_detailsBox = nullptr;
    QVBoxLayout* m_detailsLines = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_current = nullptr;
    ConditionIconLabel* m_icon = nullptr;
    QLabel* m_temperature = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_highLow = nullptr;
    QHBoxLayout* m_metricCells = nullptr;
    std::vector<MetricCell> m_metrics;
    QLabel* m_compactWarning = nullptr;
    QWidget* m_alertCount = nullptr;
    QLabel* m_alertCountText = nullptr;
};

} // namespace tallyvane
