#pragma once

#include <optional>
#include <string>

#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"

namespace tallyvane {

class DefaultsStore;

// The bandwidth page's stored choices. Stored texts are never trusted: reading maps what is not
// one of a choice's values to its default, and normalise() rewrites the store the same way.
struct BandwidthViewState {
    static constexpr const char* kRangeKey = "window.bandwidth.range";
    static constexpr const char* kPageKey = "window.bandwidth.page";
    static constexpr const char* kNetworkPageKey = "window.bandwidth.networkPage";
    static constexpr const char* kFromKey = "window.bandwidth.from";
    static constexpr const char* kToKey = "window.bandwidth.to";
    static constexpr const char* kOrderKey = "window.bandwidth.order";
    static constexpr const char* kAscendingKey = "window.bandwidth.sortAscending";

    std::string range = "today";
    std::string page = "traffic";
    std::string networkPage = "events";
    double fromTimestamp = 0;
    double toTimestamp = 0;
    std::string order = "total";
    bool sortAscending = false;

    // The stored values; an absent From is the start of the day a week before now, an absent
    // Through is now.
    static BandwidthViewState read(const DefaultsStore& defaults, Date now, const Calendar& calendar);

    // Resets stored texts outside their lists, derives a never-stored sort direction from the order
    // ("name" ascending), and moves a non-finite or future From to the start of today and such a
    // Through to now. Writes only what it changes.
    static void normalise(DefaultsStore& defaults, Date now, const Calendar& calendar);
};

} // namespace tallyvane
