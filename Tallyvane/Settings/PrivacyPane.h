#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tallyvane {

struct SettingsContext;

// The privacy and data settings: the privacy statement, the Wi-Fi name permission, and the local
// histories' exports and clear buttons. The buttons only ask: the workspace confirms and clears.
// Main thread only.
class PrivacyPane : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyPane(const SettingsContext& context, QWidget* parent = nullptr);

    QLabel* wifiAccess() const { return m_wifiAccess; }
    QPushButton* button(const QString& title) const;

signals:
    void exportTrafficAsked();
    void clearTrafficAsked();
    void clearSpeedTestsAsked();
    void exportSystemAsked();
    void clearSystemAsked();

private:
    QLabel* m_wifiAccess;
};

} // namespace tallyvane
