#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/Settings/Setup/SetupFlow.h"

namespace tallyvane {

class DefaultsStore;
struct AppSettings;

// The first-launch guide: its own window, 640 x 600 and not resizable, over the setup flow.
// However the window closes ("Done", its close button, Ctrl+W) the assistant is completed:
// "setup.completed.v1" becomes true and `onFinish` runs. Main thread only.
class SetupAssistant : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCompletedKey = "setup.completed.v1";

    // Whether the assistant opens at launch: never completed, and no forecast place yet. A stored
    // value that is not a Boolean reads as not completed.
    static bool shouldShow(const DefaultsStore& defaults, const AppSettings& settings);

    SetupAssistant(SetupFlow::Services services, DefaultsStore& defaults, std::function<void()> onFinish,
        QWidget* parent = nullptr);

    SetupFlow& flow() const { return *m_flow; }
    // Brings the window to the front and gives it the keyboard.
    void present();

    // The pages the preview capture renders, "setup-0-welcome" to "setup-4-menu-bar", each a flow
    // at its step whose "Done" does nothing. The caller owns the widgets.
    static std::vector<std::pair<std::string, QWidget*>> previewPages(const SetupFlow::Services& services);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DefaultsStore& m_defaults;
    std::function<void()> m_onFinish;
    SetupFlow* m_flow;
    bool m_finished = false;
};

} // namespace tallyvane
