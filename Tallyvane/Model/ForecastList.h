#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "WeatherCore/SourceForecast.h"

namespace tallyvane {

// The published forecasts as one immutable list that copies share. Saving "forecast.json" hands
// the writer a pointer instead of a deep copy of every point, and a new list is only ever built
// whole, so no reader sees it change.
class ForecastList {
public:
    using List = std::vector<SourceForecast>;

    ForecastList()
        : m_list(none())
    {
    }
    ForecastList(List list) // NOLINT(google-explicit-constructor): a list is published as it is built
        : m_list(std::make_shared<const List>(std::move(list)))
    {
    }

    const List& list() const { return *m_list; }
    operator const List&() const { return *m_list; } // NOLINT(google-explicit-constructor)
    std::shared_ptr<const List> shared() const { return m_list; }

    List::const_iterator begin() const { return m_list->begin(); }
    List::const_iterator end() const { return m_list->end(); }
    std::size_t size() const { return m_list->size(); }
    bool empty() const { return m_list->empty(); }
    const SourceForecast& operator[](std::size_t index) const { return (*m_list)[index]; }

    friend bool operator==(const ForecastList& a, const ForecastList& b)
    {
        return a.m_list == b.m_list || *a.m_list == *b.m_list;
    }
    friend bool operator==(const ForecastList& a, const List& b) { return *a.m_list == b; }

private:
    static std::shared_ptr<const List> none()
    {
        static const auto nothing = std::make_shared<const List>();
        return nothing;
    }

    std::shared_ptr<const List> m_list;
};

} // namespace tallyvane
