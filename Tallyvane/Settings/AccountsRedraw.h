#pragma once

#include <functional>

class QObject;

namespace tallyvane {

class AppModel;

// The account cards of the accounts pane and of the setup assistant's AI-tools step are drawn
// from the central model's settings, connections, sign-ins, readings and accounts.
namespace AccountsRedraw {

// Runs `redraw` after every change of the central model that an account card shows, on the next
// turn of the event loop: the sender may be a button of the cards `redraw` deletes. Stops when
// `owner` is destroyed.
void follow(AppModel& model, QObject& owner, std::function<void()> redraw);

} // namespace AccountsRedraw

} // namespace tallyvane
