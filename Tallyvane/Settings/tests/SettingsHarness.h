#pragma once

#include <QApplication>
#include <QPalette>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Settings/SettingsContext.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"
#include "Tallyvane/System/Widgets/tests/SystemModelHarness.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/TestSupport/DrawnText.h"

namespace tallyvane {

// The texts `root` shows that read under 4.5:1 once `palette` is the application's, as
// `unreadableTexts` lists them; the picture measured is kept as `name` for a person to look at.
inline std::string unreadableTextsUnder(QWidget& root, const QPalette& palette, const std::string& name)
{
    QApplication::setPalette(palette);
    QApplication::processEvents();
    const QImage drawn = DrawnText::drawnAtTwice(root);
    keepPixelShot(drawn, QString::fromStdString(name));
    return unreadableTexts(root, drawn);
}

// The central model, the system monitor and its preferences on a temporary home, with the
// presentation standing by, empty pane slots the test may fill, the confirmations answered as the test says and
// recorded, and the save panel choosing `saveTo`.
class SettingsHarness : public SystemModelHarness {
protected:
    void SetUp() override
    {
        SystemModelHarness::SetUp();
        model->setPresentation(&presentation);
    }

    SettingsContext context()
    {
        return { .model = *model,
            .defaults = *defaults,
            .events = events,
            .panes = panes,
            .system = monitor.get(),
            .systemMenu = preferences.get(),
            .confirm =
                [this](const SettingsConfirmation& confirmation, QWidget*) {
                    asked.push_back(confirmation);
                    return answer;
                },
            .exportPanels =
                [this](QWidget*) {
                    return AnalysisExport::Panels { .chooseFile = [this](const QString&) { return saveTo; },
                        .showError = [this](const QString& message) { errors.push_back(message); } };
                } };
    }
    QObject presentation; // stands for the status items, which own the meter stores
    SettingsPaneSlots panes;
    std::vector<SettingsConfirmation> asked;
    bool answer = false;
    std::optional<std::filesystem::path> saveTo;
    std::vector<QString> errors;
};

} // namespace tallyvane
