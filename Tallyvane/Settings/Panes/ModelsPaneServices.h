#pragma once

#include <functional>

namespace tallyvane {

class AppEvents;
class AppModel;
class UsageStore;

// What the models settings build on: the models store (every preference), the central model (the
// provider switches) and the application's notifications, which announce a switch changed.
struct ModelsPaneServices {
    UsageStore& store;
    AppModel& model;
    AppEvents& events;
    // One pass of the provider status checks; none where no poller runs.
    std::function<void()> refreshProviderStatuses = {};
    bool menuBarOnly = false;
};

} // namespace tallyvane
