#pragma once

#include <QGroupBox>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace tallyvane {

// The "Privacy" section: asks whether notifications can be shown and says the outcome, and states
// what stays on the computer. The hosts each request may reach and what it sends them are listed in
// the README, which a test holds to the program's host table. It has no form of its own: the host
// places the section in its pane. Main thread only.
class SkyloamPrivacyFields : public QGroupBox {
    Q_OBJECT
public:
    struct Services {
        // Asks for notification permission and hands back the sentence to show.
        std::function<void(std::function<void(std::string)>)> requestPermission;
    };
    static const char* const kStatement;

    explicit SkyloamPrivacyFields(const Services& services, QWidget* parent = nullptr);

    QPushButton* enableNotifications() const { return m_enable; }
    // The outcome of the last request made here; hidden while empty.
    QLabel* message() const { return m_message; }

private:
    Services m_services;
    QPushButton* m_enable;
    QLabel* m_message;
};

} // namespace tallyvane
