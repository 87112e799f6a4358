#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "Tallyvane/Models/Analysis/UsageDriversContent.h"

class QLabel;
class QVBoxLayout;

namespace tallyvane {

class ChartView;
class MenuMeterBar;

// "What contributed to usage?" laid out from its content: the Codex totals with their bars (full
// form), the Claude product shares, or the fallback note; "Explore activity" calls `openActivity`.
class ModelUsageDrivers : public QWidget {
    Q_OBJECT
public:
    ModelUsageDrivers(const UsageDriversContent& content, const ModelKind& kind, bool compact,
        std::function<void()> openActivity, QWidget* parent = nullptr);

    // Takes newer content (the minute ages the reported days and notes, a new report changes the
    // figures) or another provider's into the widgets shown: a share keeps its row, moved when the
    // order changes; rows and notes are added or removed only when their number changes.
    void setContent(UsageDriversContent content, const ModelKind& kind);

private:
    struct ShareRow {
        std::string id;
        QWidget* line = nullptr;
        QLabel* name = nullptr;
        MenuMeterBar* bar = nullptr;
        QLabel* percent = nullptr;
    };
    struct NoteLine {
        QLabel* label = nullptr;
        UsageDriversContent::Note note;
    };

    void fill(const UsageDriversContent& content);
    void showCodex(const UsageDriversContent& content);
    void showShares(const std::vector<UsageDriversContent::Share>& shares);
    void showNotes(const std::vector<UsageDriversContent::Note>& notes);
    ShareRow shareRow(const std::string& id);

    UsageDriversContent m_content;
    ModelKind m_kind;
    bool m_compact;
    std::function<void()> m_openActivity;
    QVBoxLayout* m_column;
    // The Codex totals, chart and largest day: made when first shown, hidden for other content.
    QWidget* m_codex = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_totalCaption = nullptr;
    ChartView* m_chart = nullptr;
    QLabel* m_largest = nullptr;
    QVBoxLayout* m_shareColumn;
    std::vector<ShareRow> m_shares;
    QVBoxLayout* m_noteColumn;
    std::vector<NoteLine> m_notes;
};

} // namespace tallyvane
