/*
 * Decides whether a Codex reading calls for a low-allowance alert, and sends it. decide() works
 * from its arguments alone; notifyIfNeeded() supplies the stored switch and last key, then carries
 * out the action. Sending takes two asynchronous steps, an availability check and the delivery,
 * and the key is stored only once the alert is accepted. An alert that could not be shown
 * therefore leaves no trace, and a later reading can raise it again.
 */
#include "Tallyvane/StatusItems/MeterNotifications.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ModelsCore/UsageRecords.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/StatusItems/DesktopNotifications.h"

namespace tallyvane {

namespace {

const std::string kEnabledKey = "modelNotificationsEnabled";
const std::string kLastNoticeKey = "lastCodexNotice";
constexpr double kAlertPercent = 85;

std::string percentText(double value)
{
    // Rounds halves away from zero before formatting, which alone would take them to the even
    // digit: 86.5 shows as 87%, not 86%.
    return fmt::format("{:.0f}%", std::round(value));
}

} // namespace

std::string MeterNotifications::noticeKey(const UsageWindow& window)
{
    const std::string reset = window.reset ? fmt::format("{}", unixSeconds(*window.reset)) : "unknown";
    // The window's use is a percentage, while status() takes a fraction, so 90 goes in as 0.9. A
    // new status or reset time changes the key and allows a new alert.
    return window.title + ":" + reset + ":" + std::string(name(UsageMath::status(window.used / 100)));
}

MeterNotifications::Decision MeterNotifications::decide(
    const ModelReading& reading, Date now, std::optional<bool> enabled, const std::optional<std::string>& lastNotice)
{
    // The negated test also drops a reading aged exactly 60. One dated after now has a negative
    // age and passes.
    if (!reading.confirmed || !reading.observed || !((now - *reading.observed).count() < 60))
        return {};
    // An unset switch is not equal to false, so alerts are on until turned off. The empty check
    // must precede the dereference of the maximum below.
    if (enabled == false || reading.windows.empty())
        return {};
    // The most constrained window; the first of equals.
    const auto most = std::max_element(reading.windows.begin(), reading.windows.end(),
        [](const UsageWindow& a, const UsageWindow& b) { return a.used < b.used; });
    // Falling under the limit clears the stored key: use of 90, then 80, then 90 again announces
    // twice, even with the same window, reset and status.
    if (!(most->used >= kAlertPercent))
        return { Action::forget, std::nullopt };
    // At 90 used the body says 10% remaining; at 104 the title says 104% and the remainder stops
    // at 0%.
    Notice notice { noticeKey(*most), "Codex usage " + percentText(most->used),
        "Codex reports " + percentText(std::max(100 - most->used, 0.0))
            + " remaining in the most constrained window." };
    if (lastNotice == notice.key)
        return { Action::alreadyAnnounced, std::move(notice) };
    return { Action::announce, std::move(notice) };
}

MeterNotifications::MeterNotifications(
    DefaultsStore& defaults, DesktopNotifications& desktop, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_desktop(desktop)
    , m_clock(clock)
{
}

void MeterNotifications::notifyIfNeeded(const ModelReading& reading)
{
    const auto decision
        = decide(reading, m_clock.now(), m_defaults.boolean(kEnabledKey), m_defaults.text(kLastNoticeKey));
    switch (decision.action) {
    case Action::ignore:
    case Action::alreadyAnnounced:
        return;
    case Action::forget:
        m_defaults.remove(kLastNoticeKey);
        return;
    case Action::announce:
        break;
    }
    // A copy for the callbacks, which may run after this method has returned and the decision is
    // gone.
    const Notice notice = *decision.notice;
    m_desktop.checkAvailability([this, notice](DesktopNotifications::Availability availability, const QString&) {
        if (availability != DesktopNotifications::Availability::available)
            return;
        m_desktop.send(QString::fromStdString(notice.title), QString::fromStdString(notice.body),
            [this, key = notice.key](bool accepted) {
                if (!accepted)
                    return;
                m_defaults.set(kLastNoticeKey, DefaultsValue { key });
                emit delivered(QString::fromStdString(key));
            });
    });
}

// Only runs the availability check and words its answer; the stored switch is neither read nor
// changed.
void MeterNotifications::requestPermission(std::function<void(std::string)> done)
{
    m_desktop.checkAvailability(
        [done = std::move(done)](DesktopNotifications::Availability availability, const QString& error) {
            switch (availability) {
            case DesktopNotifications::Availability::available:
                done("Notifications enabled");
                return;
            case DesktopNotifications::Availability::off:
                done("Notifications are off. You can change them in your desktop's settings.");
                return;
            case DesktopNotifications::Availability::failed:
                done("Could not enable notifications: " + error.toStdString());
                return;
            }
        });
}

} // namespace tallyvane
