/*
 * Builds the "Privacy" group box with a notification button, an outcome line and one fixed
 * statement. A press asks the injected permission function, whose answer comes back through a
 * callback and fills the outcome line. The services are copied, so a function set on the caller's
 * struct later has no effect here.
 */
#include "Tallyvane/Settings/Panes/SkyloamPrivacyFields.h"

#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "Tallyvane/Settings/Panes/PaneControls.h"
#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"

namespace tallyvane {

const char* const SkyloamPrivacyFields::kStatement
    = "Settings, usage and weather history stay on this computer. No packet contents, prompts or transcripts are "
      "collected. This development build sends no app analytics. Requests go directly to the selected providers.";

SkyloamPrivacyFields::SkyloamPrivacyFields(const Services& services, QWidget* parent)
    : QGroupBox(QStringLiteral("Privacy"), parent)
    , m_services(services)
    , m_enable(PaneControls::button(QStringLiteral("Enable Notifications")))
    , m_message(SettingsPaneStyle::footnote(QString()))
{
    setObjectName(QStringLiteral("privacyFields"));
    auto* rows = new QFormLayout(this);
    rows->addRow(m_enable);
    m_message->setObjectName(QStringLiteral("notificationMessage"));
    m_message->hide();
    rows->addRow(m_message);
    rows->addRow(SettingsPaneStyle::footnote(QString::fromUtf8(kStatement)));
    connect(m_enable, &QPushButton::clicked, this, [this] {
        // The function may be left empty, and calling it then would throw; the button stays
        // enabled but does nothing.
        if (!m_services.requestPermission)
            return;
        // Each press asks on its own; the last answer to arrive is what shows.
        m_services.requestPermission([label = QPointer<QLabel>(m_message)](std::string text) {
            // An answer can arrive after the group and its label are destroyed; the QPointer is
            // null then.
            if (!label)
                return;
            label->setText(QString::fromStdString(text));
            // An empty answer also takes away the text of an earlier one and its space.
            label->setVisible(!text.empty());
        });
    });
}

} // namespace tallyvane
