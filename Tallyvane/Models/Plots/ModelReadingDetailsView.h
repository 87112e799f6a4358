#pragma once

#include <QWidget>

#include <deque>
#include <string>

#include "Tallyvane/Models/Plots/ModelReadingDetails.h"

class QTableWidget;
class QVBoxLayout;

namespace tallyvane {

class SegmentedPicker;

// The reading details of one provider: a picker between its current limits, its recorded readings
// and its refresh attempts. The sources belong to the central model, the store and the journal,
// which outlive every page; a segment is built when it is picked.
class ModelReadingDetailsView : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        const ModelReadings& readings;
        const UsageRecorder::RowList& recorded;
        const std::deque<RefreshObservation>& journal;
    };

    ModelReadingDetailsView(ModelReadingDetails details, Sources sources, QWidget* parent = nullptr);

    SegmentedPicker* picker() const { return m_picker; }
    // "current", "readings" or "status".
    void showPage(const std::string& page);
    QTableWidget* table() const { return m_table; }

private:
    ModelReadingDetails m_details;
    Sources m_sources;
    SegmentedPicker* m_picker;
    QWidget* m_content;
    QTableWidget* m_table = nullptr;
};

} // namespace tallyvane
