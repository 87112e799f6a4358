#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "ModelsCore/LocalUsageLedger.h"
#include "Tallyvane/Kit/ElidedLabel.h"

namespace tallyvane {

class LocalUsageStore;

// The settings section "Local usage logs": per tool its granted folder with "Stop Reading", or
// "Not connected" with a button that asks for the folder; the store's message under the row and
// the read-only footnote. Keeps no state of its own. Main thread only.
class LocalUsageSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFootnote
        = "Read-only. Tallyvane reads token counts, model, project folder and time from each tool’s own log on this "
          "computer to show where usage went. Message text is never stored. Stop Reading removes access and the "
          "derived totals.";

    // Asks the user for the tool's log folder; none when cancelled.
    using FolderChooser = std::function<std::optional<std::filesystem::path>(LocalUsageTool, QWidget* parent)>;

    // Without a chooser, the folder dialog of LocalUsageFolderPicker.
    explicit LocalUsageSettings(LocalUsageStore& store, FolderChooser chooser = {}, QWidget* parent = nullptr);

    struct Row {
        QProgressBar* spinner;
        ElidedLabel* folder;
        QPushButton* stop;
        QLabel* notConnected;
        QPushButton* choose;
        QLabel* message;
    };
    const Row& row(LocalUsageTool tool) const { return m_rows.at(tool); }

    // "Choose ~/.codex/sessions…".
    static QString chooseTitle(LocalUsageTool tool);

private:
    void sync();

    LocalUsageStore& m_store;
    FolderChooser m_chooser;
    std::map<LocalUsageTool, Row> m_rows;
};

} // namespace tallyvane
