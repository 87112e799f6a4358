#pragma once

#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Settings/Panes/SkyloamPrivacyFields.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tallyvane {

class AppModel;

// The about pane: version and build, the update check, the launch-at-login switch, the privacy
// fields and the support actions (feedback and feature-request mails, the privacy policy, the
// licences, the web site). `section` chooses the parts: "about" the product and support,
// "privacy" the privacy fields alone, "all" everything, any other text all but the switch.
// Main thread only.
class SkyloamAboutSettings : public QWidget {
    Q_OBJECT
public:
    struct Services {
        AppModel& model;
        std::string section = "about";
        SkyloamPrivacyFields::Services privacy = {};
        // The build system's version and build; none reads "Unavailable".
        std::optional<std::string> version = defaultVersion();
        std::optional<std::string> build = defaultBuild();
        // Hands a link or a file to the desktop; the default opener unless a test catches it.
        std::function<void(const QUrl&)> open = {};
        // Where "PRIVACY.md" and "THIRD_PARTY_NOTICES.md" are looked for, in order.
        std::vector<std::filesystem::path> documentFolders = defaultDocumentFolders();
        // The system's name for the mail body.
        std::function<std::string()> systemName = {};
    };
    static std::optional<std::string> defaultVersion();
    static std::optional<std::string> defaultBuild();
    // Beside the installed program (../share/doc/tallyvane), then the source tree it was built from.
    static std::vector<std::filesystem::path> defaultDocumentFolders();

    explicit SkyloamAboutSettings(const Services& services, QWidget* parent = nullptr);

    // The titles of the sections shown, in order.
    QStringList sectionTitles() const;
    QLabel* versionText() const { return m_version; }
    QLabel* buildText() const { return m_build; }
    QCheckBox* launchAtLogin() const { return m_login; }
    QLabel* generalMessage() const { return m_message; }
    SkyloamPrivacyFields* privacy() const { return m_privacy; }
    QPushButton* button(const QString& title) const;

    // The support actions.
    void openFeedbackMail(const std::string& subject);
    void openDocument(const char* fileName);

private:
    void sync();
    void open(const QUrl& url);

    Services m_services;
    std::vector<QGroupBox*> m_sections;
    QLabel* m_version = nullptr;
    QLabel* m_build = nullptr;
    QCheckBox* m_login = nullptr;
    QLabel* m_message = nullptr;
    SkyloamPrivacyFields* m_privacy = nullptr;
};

} // namespace tallyvane
