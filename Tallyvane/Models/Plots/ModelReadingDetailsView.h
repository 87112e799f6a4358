#pragma once

#include <QWidget>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Models/Plots/ModelReadingDetails.h"

class QLabel;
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
    // "current", "readings" or "status". Shown again with new figures, a page keeps its widgets
    // where it can, so its table keeps its scroll position and the focus stays.
    void showPage(const std::string& page);
    // Shows the page again from the sources, after they changed.
    void refresh();
    QTableWidget* table() const { return m_table; }

private:
    struct Shown {
        std::string page;
        std::vector<ModelReadingDetails::Line> lines;
        std::string summary;
        ModelReadingDetails::Table table;
        bool operator==(const Shown&) const = default;
    };

    // A page shown again with as many limits, or as a table again, takes the new texts in place.
    bool showInPlace(const Shown& shown);

    ModelReadingDetails m_details;
    Sources m_sources;
    SegmentedPicker* m_picker;
    QWidget* m_content;
    QTableWidget* m_table = nullptr;
    QLabel* m_summary = nullptr;
    // The current limits' label and value labels, in turn.
    std::vector<QLabel*> m_lineLabels;
    std::optional<Shown> m_shown;
};

} // namespace tallyvane
