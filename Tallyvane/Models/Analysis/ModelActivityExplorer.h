#pragma once

#include <QWidget>

#include <functional>

#include "MeterCore/Clock.h"
#include "Tallyvane/Models/Analysis/ActivityExplorerContent.h"

class QLineEdit;
class QVBoxLayout;

namespace tallyvane {

// The activity workspace: Codex's reported days (chart, searchable and sortable list, the chosen
// day's detail) or Claude's weekly product shares, or an empty state. Its choices live in `state`,
// which the page keeps across redraws; a choice here redraws only this view.
class ModelActivityExplorer : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        ModelKind kind;
        ModelAccountAnalysis analysis;
        int days = 7;
        std::function<void(int)> setDays;
        bool wide = false;
        const Clock& clock = Clock::system();
        ModelTimeFormat format = {};
    };

    ModelActivityExplorer(Inputs inputs, ActivityExplorerState& state, QWidget* parent = nullptr);

    const ActivityExplorerContent& content() const { return m_content; }
    QLineEdit* searchField() const { return m_search; }
    // Selecting a day (list row or bar) or a product, and the sort button.
    void selectDay(const std::string& key);
    void selectProduct(const std::string& id);
    void toggleSort();

private:
    void rebuild();
    QWidget* codexList();
    QWidget* codexDetail();
    QWidget* shareList();
    QWidget* shareDetail();
    void place(QVBoxLayout* column, QWidget* list, QWidget* detail);

    Inputs m_inputs;
    ActivityExplorerState& m_state;
    ActivityExplorerContent m_content;
    QLineEdit* m_search;
    QWidget* m_body = nullptr;
};

} // namespace tallyvane
