#pragma once

#include <QWidget>

class QPushButton;

namespace tallyvane {

struct SettingsContext;

// The privacy and data settings: the privacy statement and the local histories' exports and clear
// buttons. Linux asks no permission for the Wi-Fi name, so none is shown. The buttons only ask: the workspace confirms
// and clears. Main thread only.
class PrivacyPane : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyPane(const SettingsContext& context, QWidget* parent = nullptr);

    QPushButton* button(const QString& title) const;

signals:
    void exportTrafficAsked();
    void clearTrafficAsked();
    void clearSpeedTestsAsked();
    void exportSystemAsked();
    void clearSystemAsked();
};

} // namespace tallyvane
