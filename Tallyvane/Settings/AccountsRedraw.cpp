/*
 * Narrows the central model's change signal to the fields account cards draw from, and defers the
 * callback.
 */
#include "Tallyvane/Settings/AccountsRedraw.h"

#include <QTimer>

#include "Tallyvane/Model/AppModel.h"

namespace tallyvane::AccountsRedraw {

void follow(AppModel& model, QObject& owner, std::function<void()> redraw)
{
    QObject::connect(&model, &AppModel::changed, &owner, [&owner, redraw = std::move(redraw)](AppModelField field) {
        switch (field) {
        case AppModelField::settings:
        case AppModelField::connected:
        case AppModelField::modelBusy:
        case AppModelField::modelMessages:
        case AppModelField::modelReadings:
        case AppModelField::claudeAccountsFound:
        case AppModelField::claudeAccountsNeedingSignIn:
        case AppModelField::claudeAccountLoginURLs:
            // Each matching change queues its own call, so three changes in one turn run `redraw`
            // three times; it must bear being repeated.
            QTimer::singleShot(0, &owner, redraw);
            break;
        default:
            break;
        }
    });
}

} // namespace tallyvane::AccountsRedraw
