#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "Tallyvane/Settings/Setup/SetupStep.h"
#include "WeatherCore/WeatherSource.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tallyvane {

class AppModel;
class SystemMenuPreferences;
class WeatherStore;

// The setup assistant's content: the step indicator (not on the welcome page), the current step,
// and the button bar. The step views are made anew on every change of step; what they change
// lives in the central model, and the keys typed but not yet saved here. Main thread only.
class SetupFlow : public QWidget {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        WeatherStore* weather = nullptr;
        SystemMenuPreferences* systemMenu = nullptr;
        // Builds the AI-tools step; none: the step over this computer's tools.
        std::function<QWidget*(QWidget* parent)> modelsStep = {};
    };

    SetupFlow(
        Services services, std::function<void()> done, SetupStep step = SetupStep::welcome, QWidget* parent = nullptr);

    SetupStep step() const { return m_step; }
    QWidget* stepView() const { return m_view; }
    QWidget* indicator() const { return m_indicator; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* primaryButton() const { return m_primary; }

    // The indicator's segments, "models" to "finish": whether each capsule is lit.
    std::vector<bool> litSegments() const;
    QString indicatorLabel() const;

    void goBack();
    void goForward();
    void primary();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show(SetupStep step);
    QWidget* makeStep(SetupStep step);
    void rebuildIndicator();

    Services m_services;
    std::function<void()> m_done;
    SetupStep m_step;
    QVBoxLayout* m_layout;
    QWidget* m_indicator;
    QHBoxLayout* m_segments;
    QPointer<QWidget> m_view;
    QPushButton* m_back;
    QPushButton* m_skip;
    QPushButton* m_primary;
    // Keys typed in the keys step and not yet saved, kept while the user walks the other steps.
    std::map<WeatherSource, std::string> m_keyDrafts;
    QString m_placeQuery; // the weather step's search text, kept while another step shows
};

} // namespace tallyvane
