#pragma once

#include <string>
#include <string_view>

struct UCollator;

namespace tallyvane {

// Names in the order a file browser lists them: by the locale's collation rules, ignoring case,
// digit runs by their value ("Account 10" after "account 2", "Éva" among the E's). UTF-8 text.
// Thread-safe once built.
class LocalizedOrder {
public:
    // The user's locale; the root rules under C or POSIX, whose own rules order by code point.
    LocalizedOrder();
    // An ICU locale name such as "en_US" or "sv_SE"; "" gives the root rules.
    explicit LocalizedOrder(const std::string& locale);
    ~LocalizedOrder();
    LocalizedOrder(const LocalizedOrder&) = delete;
    LocalizedOrder& operator=(const LocalizedOrder&) = delete;

    bool operator()(std::string_view a, std::string_view b) const;

private:
    // None when ICU could not open the rules: then byte order, ignoring ASCII case.
    UCollator* m_collator = nullptr;
};

} // namespace tallyvane
