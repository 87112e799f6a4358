/*
 * Builds the "Privacy" group box with a notification button, an outcome line that starts hidden,
 * and two fixed footnotes, the second naming the hosts requests go to. A press on the button hands
 * a callback to the permission function in the services, and the text that comes back is written
 * to the outcome line.
 */
#include "Tallyvane/Settings/Panes/PrivacyFields.h"

#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "Tallyvane/Settings/Panes/PaneControls.h"
#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"

namespace tallyvane {

const char* const PrivacyFields::kStatement
    = "Settings, usage and weather history stay on this computer. No packet contents, prompts or transcripts are "
      "collected. This development build sends no app analytics. Requests go directly to these services and no "
      "others:";
// The list is a plain literal that nothing here derives from the requests, so a host added or
// dropped elsewhere has to be changed here by hand.
const char* const PrivacyFields::kHosts
    = "Forecasts, with the coordinates of your place: api.met.no, api.brightsky.dev, opendata.dwd.de, "
      "nomads.ncep.noaa.gov, api.open-meteo.com, air-quality-api.open-meteo.com, api.weather.gov and "
      "aviationweather.gov; with a key of your own also api.weatherapi.com, api.pirateweather.net or "
      "weather.visualcrossing.com. Place search, with the text you type: geocoding-api.open-meteo.com. The current "
      "location's name, with rounded coordinates: nominatim.openstreetmap.org. Internet check, with nothing but the "
      "request: www.apple.com. Public address: ipapi.co. Speed tests: the servers speedtest-cli chooses. AI "
      "allowances, with your own sign-in: api.anthropic.com, chatgpt.com and gemini.google.com. Provider status: "
      "status.openai.com and status.claude.com.";

PrivacyFields::PrivacyFields(const Services& services, QWidget* parent)
    : QGroupBox(QStringLiteral("Privacy"), parent)
    , m_services(services)
    , m_enable(PaneControls::button(QStringLiteral("Enable Notifications")))
    , m_message(SettingsPaneStyle::footnote(QString()))
{
    setObjectName(QStringLiteral("privacyFields"));
    auto* rows = new QFormLayout(this);
    rows->addRow(m_enable);
    m_message->setObjectName(QStringLiteral("notificationMessage"));
    // The label has no text yet; hidden, it takes no room between the button and the statement.
    m_message->hide();
    rows->addRow(m_message);
    rows->addRow(SettingsPaneStyle::footnote(QString::fromUtf8(kStatement)));
    rows->addRow(SettingsPaneStyle::footnote(QString::fromUtf8(kHosts)));
    connect(m_enable, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without a permission function a press does
        // nothing.
        if (!m_services.requestPermission)
            return;
        // Each press asks on its own; the last answer to arrive is what shows.
        m_services.requestPermission([label = QPointer<QLabel>(m_message)](std::string text) {
            // The callback holds no `this` and may run after the group is gone; the QPointer is
            // null by then and the answer is dropped. It touches a widget, so it has to run on the
            // main thread.
            if (!label)
                return;
            label->setText(QString::fromStdString(text));
            label->setVisible(!text.empty());
        });
    });
}

} // namespace tallyvane
