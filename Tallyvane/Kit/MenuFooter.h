#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Kit/MenuKitRules.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace tallyvane {

// The last row of every dropdown: the reading's age as a refresh button, and an "Open … ›" link.
// The status text is computed when the footer is built and by `setUpdated`; it does not tick on its
// own.
class MenuFooter : public QWidget {
    Q_OBJECT
public:
    struct Content {
        std::optional<Date> updated;
        std::function<void()> refresh; // absent: the button is disabled and shows no arrow
        QString openTitle;
        std::function<void()> open;
    };

    explicit MenuFooter(Content content, const Clock& clock = Clock::system(),
        const Calendar& calendar = Calendar::current(), ClockText::HourCycle cycle = ClockText::localeHourCycle(),
        QWidget* parent = nullptr);

    // The reading's age as of now, for a dropdown that keeps its footer across updates;
    // `withoutReading` is shown while there is none.
    void setUpdated(std::optional<Date> updated, std::string_view withoutReading = MenuKitRules::kWaitingForReading);
    QToolButton* refreshButton() const { return m_refresh; }
    QPushButton* openButton() const { return m_open; }

private:
    void setRefreshSymbol();

    const Clock& m_clock;
    Calendar m_calendar;
    ClockText::HourCycle m_cycle;
    QToolButton* m_refresh;
    QPushButton* m_open;
};

} // namespace tallyvane
