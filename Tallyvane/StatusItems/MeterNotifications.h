#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include "MeterCore/Clock.h"
#include "Tallyvane/Model/ModelReading.h"

namespace tallyvane {

class DefaultsStore;
class DesktopNotifications;

// The allowance alert: one notification when Codex has used 85 % or more of its most constrained
// window, at most once per window, reset time and status. What was announced lives in the
// defaults ("lastCodexNotice"), so a restart does not repeat it. Main thread only.
class MeterNotifications : public QObject {
    Q_OBJECT
public:
    struct Notice {
        std::string key;
        std::string title;
        std::string body;
        bool operator==(const Notice&) const = default;
    };
    enum class Action { ignore, forget, alreadyAnnounced, announce };
    struct Decision {
        Action action = Action::ignore;
        std::optional<Notice> notice;
    };

    // "<title>:<reset as Unix seconds, or unknown>:<status name>".
    static std::string noticeKey(const UsageWindow& window);
    // What a reading calls for, given the stored switch and the last announced key.
    static Decision decide(const ModelReading& reading, Date now, std::optional<bool> enabled,
        const std::optional<std::string>& lastNotice);

    MeterNotifications(DefaultsStore& defaults, DesktopNotifications& desktop, const Clock& clock = Clock::system(),
        QObject* parent = nullptr);

    // Called with every new Codex reading; the alert, if any, is sent asynchronously.
    void notifyIfNeeded(const ModelReading& reading);
    // Asks whether notifications can be shown and hands back the sentence to show.
    void requestPermission(std::function<void(std::string)> done);

signals:
    // After the server accepted an alert and its key was stored.
    void delivered(QString key);

private:
    DefaultsStore& m_defaults;
    DesktopNotifications& m_desktop;
    const Clock& m_clock;
};

} // namespace tallyvane
