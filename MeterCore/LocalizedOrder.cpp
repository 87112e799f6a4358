/*
 * Orders names through one ICU collator, opened in the constructor and shared by each later
 * comparison. If it cannot be opened, comparisons still work, on plain bytes.
 */
#include "MeterCore/LocalizedOrder.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace tallyvane {

namespace {

std::string userLocale()
{
    // ICU reads the locale from the environment; C and POSIX become "en_US_POSIX".
    const std::string_view locale = uloc_getDefault();
    // A prefix test, so a name with more after "en_US_POSIX" gets the root rules too.
    return locale.starts_with("en_US_POSIX") ? std::string() : std::string(locale);
}

int32_t length(std::string_view text)
{
    // ICU takes 32-bit lengths; a longer text is compared by its first 2147483647 bytes.
    return static_cast<int32_t>(std::min<std::size_t>(text.size(), std::numeric_limits<int32_t>::max()));
}

} // namespace

LocalizedOrder::LocalizedOrder()
    : LocalizedOrder(userLocale())
{
}

LocalizedOrder::LocalizedOrder(const std::string& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        ucol_close(m_collator);
        m_collator = nullptr;
        return;
    }
    // Secondary strength tells accents apart but not case.
    ucol_setStrength(m_collator, UCOL_SECONDARY);
    ucol_setAttribute(m_collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
}

LocalizedOrder::~LocalizedOrder()
{
    ucol_close(m_collator);
}

bool LocalizedOrder::operator()(std::string_view a, std::string_view b) const
{
    // Bytes go in as unsigned because tolower is undefined for negative values other than EOF.
    if (!m_collator)
        return std::ranges::lexicographical_compare(
            a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    UErrorCode status = U_ZERO_ERROR;
    // "Mail" and "mail" compare as equal, so neither sorts before the other.
    return ucol_strcollUTF8(m_collator, a.data(), length(a), b.data(), length(b), &status) == UCOL_LESS;
}

} // namespace tallyvane
