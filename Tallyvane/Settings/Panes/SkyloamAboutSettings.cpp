/*
 * Builds the about pane from the parts that `section` selects and carries out its support actions.
 * The switch writes to the model, and the model's change signal leads back to sync(), which shows
 * the stored state without writing it again. Mails, documents and the web site all leave through
 * open(), so a replacement opener in the services catches every one. The model is held by
 * reference and has to outlive the pane.
 */
#include "Tallyvane/Settings/Panes/SkyloamAboutSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <system_error>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Settings/Panes/FeedbackMail.h"
#include "Tallyvane/Settings/Panes/PaneControls.h"
#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"

namespace tallyvane {

namespace {

// Turns both a null pointer and "" into no value, so a blank build setting reads "Unavailable" in
// the pane.
std::optional<std::string> nonEmpty(const char* text)
{
    return text && *text ? std::optional<std::string>(text) : std::nullopt;
}

// The label is made without a parent; the form layout gives it one when the row is added.
QLabel* valueText(const std::optional<std::string>& value)
{
    return TextStyles::plainLabel(QString::fromStdString(value.value_or("Unavailable")), nullptr);
}

} // namespace

std::optional<std::string> SkyloamAboutSettings::defaultVersion()
{
    return nonEmpty(TALLYVANE_VERSION);
}

std::optional<std::string> SkyloamAboutSettings::defaultBuild()
{
    return nonEmpty(TALLYVANE_BUILD);
}

std::vector<std::filesystem::path> SkyloamAboutSettings::defaultDocumentFolders()
{
    std::vector<std::filesystem::path> folders;
    // applicationDirPath() needs an application object. Services calls this function as a default
    // member value, possibly before there is one, and then only the source folder is listed.
    if (QCoreApplication::instance()) {
        const std::filesystem::path program = QCoreApplication::applicationDirPath().toStdString();
        // A program in /usr/bin gives /usr/share/doc/tallyvane.
        folders.push_back(program.parent_path() / "share" / "doc" / "tallyvane");
    }
    folders.emplace_back(TALLYVANE_SOURCE_DOCUMENTS);
    return folders;
}

SkyloamAboutSettings::SkyloamAboutSettings(const Services& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("aboutPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto pane = SettingsPaneStyle::form(this);
    layout->addWidget(pane.scroll);
    const auto& section = m_services.section;
    // "about" gives product and support, and "privacy" turns off all but the privacy part. A text
    // with no meaning here, such as "other", passes both `!=` tests and so shows product, privacy
    // and support, but not startup.
    const bool product = section != "privacy";
    const bool startup = section == "all";
    const bool privacy = section != "about";
    const bool support = section != "privacy";

    if (product) {
        auto* rows = SettingsPaneStyle::section(pane, QStringLiteral("Tallyvane"));
        m_sections.push_back(SettingsPaneStyle::groupOf(rows));
        m_version = valueText(m_services.version);
        rows->addRow(QStringLiteral("Version"), m_version);
        m_build = valueText(m_services.build);
        rows->addRow(QStringLiteral("Build"), m_build);
    }
    if (startup) {
        auto* rows = SettingsPaneStyle::section(pane, QStringLiteral("Startup"));
        m_sections.push_back(SettingsPaneStyle::groupOf(rows));
        m_login = PaneControls::toggle(QStringLiteral("Launch at login"), rows);
        connect(m_login, &QCheckBox::toggled, this, [this](bool on) { m_services.model.setLoginAtLaunch(on); });
        m_message = SettingsPaneStyle::footnote(QString());
        rows->addRow(m_message);
        // Only the two fields shown here cause a refresh. With `this` as the context, the
        // connection ends with the pane, even though the model lives on.
        connect(&m_services.model, &AppModel::changed, this, [this](AppModelField field) {
            if (field == AppModelField::loginAtLaunch || field == AppModelField::generalMessage)
                sync();
        });
    }
    if (privacy) {
        m_privacy = new SkyloamPrivacyFields(m_services.privacy, pane.content);
        // This group builds itself instead of coming from section(), so it has to be put before
        // the closing stretch here in the same way.
        pane.column->insertWidget(pane.column->count() - 1, m_privacy);
        m_sections.push_back(m_privacy);
    }
    if (support) {
        auto* rows = SettingsPaneStyle::section(pane, QStringLiteral("Support"));
        m_sections.push_back(SettingsPaneStyle::groupOf(rows));
        // The lambda borrows `rows` and is used only inside this block; what the connection keeps
        // is the action, which captures nothing but `this`.
        const auto addButton = [&](const QString& title, std::function<void()> action) {
            auto* button = PaneControls::button(title);
            connect(button, &QPushButton::clicked, this, std::move(action));
            rows->addRow(button);
        };
        addButton(QStringLiteral("Send Feedback"), [this] { openFeedbackMail("Tallyvane feedback"); });
        addButton(QStringLiteral("Request Feature"), [this] { openFeedbackMail("Tallyvane feature request"); });
        addButton(QStringLiteral("Privacy Policy"), [this] { openDocument("PRIVACY.md"); });
        auto* website = PaneControls::link(QStringLiteral("Website and Support"));
        connect(
            website, &QPushButton::clicked, this, [this] { open(QUrl(QString::fromUtf8(FeedbackMail::kWebsite))); });
        rows->addRow(website);
        addButton(QStringLiteral("Licenses"), [this] { openDocument("THIRD_PARTY_NOTICES.md"); });
        rows->addRow(SettingsPaneStyle::footnote(
            QStringLiteral("Feedback opens your mail app. Nothing is sent automatically.")));
    }
    // Fills the switch and its message from the model once both exist; without the startup part it
    // returns at once.
    sync();
}

QStringList SkyloamAboutSettings::sectionTitles() const
{
    QStringList titles;
    for (auto* section : m_sections)
        titles << section->title();
    return titles;
}

QPushButton* SkyloamAboutSettings::button(const QString& title) const
{
    // The search goes through all descendants, so the button inside the privacy fields is found
    // too. The title has to match the button's text exactly; the first match wins, and without one
    // the result is null.
    for (auto* button : findChildren<QPushButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

void SkyloamAboutSettings::openFeedbackMail(const std::string& subject)
{
    // An empty function in the services means the built-in system name is used.
    const auto system = m_services.systemName ? m_services.systemName() : FeedbackMail::systemName();
    const auto url = FeedbackMail::url(subject, FeedbackMail::body(m_services.version, m_services.build, system));
    if (url.isValid())
        open(url);
}

void SkyloamAboutSettings::openDocument(const char* fileName)
{
    // The first folder that holds the file wins, which puts the installed copy before the source
    // tree by default. If no folder has it, nothing opens.
    for (const auto& folder : m_services.documentFolders) {
        std::error_code error;
        const auto path = folder / fileName;
        // With the error code passed in, a folder that is missing or cannot be read counts as "not
        // here" and the search goes on, where the other overload could throw.
        if (std::filesystem::is_regular_file(path, error)) {
            open(QUrl::fromLocalFile(QString::fromStdString(path.string())));
            return;
        }
    }
}

void SkyloamAboutSettings::open(const QUrl& url)
{
    if (m_services.open)
        m_services.open(url);
    else
        QDesktopServices::openUrl(url);
}

void SkyloamAboutSettings::sync()
{
    // The switch and the message are created together, so this one test covers both pointers.
    if (!m_login)
        return;
    const auto& state = m_services.model.state();
    // A plain setChecked() would emit toggled and send the model's own value back to it as if the
    // user had chosen it.
    PaneControls::setChecked(*m_login, state.loginAtLaunch);
    m_message->setText(QString::fromStdString(state.generalMessage));
    m_message->setVisible(!state.generalMessage.empty());
}

} // namespace tallyvane
