/*
 * Finds the earliest occurrence of byte strings by testing sixteen start positions per step with
 * SSE2 and leaving the rest to memmem. findFirstOf marks the lanes whose two inner bytes fit a
 * needle and confirms each with memcmp; plainFirstOf takes over for the tail, for needles the
 * vector path can't handle and for builds without SSE2. Results are offsets into the whole
 * haystack, not relative to `from`.
 */
#include "ModelsCore/ByteSearch.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallyvane {

namespace {

constexpr std::size_t none = std::string_view::npos;

std::size_t plainSearch(std::string_view haystack, std::string_view needle, std::size_t from)
{
    if (from > haystack.size() || needle.size() > haystack.size() - from)
        return none;
    const void* hit = ::memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
    return hit ? std::size_t(static_cast<const char*>(hit) - haystack.data()) : none;
}

std::size_t plainFirstOf(std::string_view haystack, std::span<const std::string_view> needles, std::size_t from)
{
    std::size_t first = none;
    // npos is the largest size_t, so min gives way to the first hit and npos survives only when no
    // needle occurs.
    for (const auto needle : needles)
        first = std::min(first, plainSearch(haystack, needle, from));
    return first;
}

} // namespace

std::size_t findFirstOf(std::string_view haystack, std::span<const std::string_view> needles, std::size_t from)
{
#if defined(__SSE2__)
    constexpr std::size_t kLanes = 16;
    constexpr std::size_t kMostNeedles = 4;
    const bool vectorised = !needles.empty() && needles.size() <= kMostNeedles
        && std::all_of(needles.begin(), needles.end(), [](std::string_view n) { return n.size() >= 3; });
    if (!vectorised || from > haystack.size())
        return plainFirstOf(haystack, needles, from);

    __m128i second[kMostNeedles] {};
    __m128i penultimate[kMostNeedles] {};
    std::size_t longest = 0;
    for (std::size_t j = 0; j < needles.size(); ++j) {
        second[j] = _mm_set1_epi8(needles[j][1]);
        penultimate[j] = _mm_set1_epi8(needles[j][needles[j].size() - 2]);
        longest = std::max(longest, needles[j].size());
    }
    const char* data = haystack.data();
    const std::size_t size = haystack.size();
    std::size_t at = from;
    // Each step tests a needle start at at ... at + 15, loading only bytes below `size`.
    for (; at + kLanes + longest - 2 <= size; at += kLanes) {
        // With a longest needle of 5 the loop requires at + 19 <= size: this load ends below at +
        // 17, and the load for that needle's last-but-one byte ends below at + 19.
        const __m128i atSecond = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
        std::array<unsigned, kMostNeedles> masks {};
        unsigned any = 0;
        for (std::size_t j = 0; j < needles.size(); ++j) {
            const auto* last = reinterpret_cast<const __m128i*>(data + at + needles[j].size() - 2);
            masks[j] = unsigned(_mm_movemask_epi8(_mm_and_si128(
                _mm_cmpeq_epi8(atSecond, second[j]), _mm_cmpeq_epi8(_mm_loadu_si128(last), penultimate[j]))));
            any |= masks[j];
        }
        // Clearing the lowest set bit walks the lanes upwards, so the first confirmed candidate is
        // the smallest position over all needles.
        for (; any != 0; any &= any - 1) {
            const unsigned lane = unsigned(__builtin_ctz(any));
            const std::size_t candidate = at + lane;
            for (std::size_t j = 0; j < needles.size(); ++j) {
                const auto n = needles[j].size();
                // A longest needle starting in lane 15 can end one byte past `size`, hence the
                // bound before memcmp.
                if ((masks[j] >> lane & 1) && candidate + n <= size
                    && std::memcmp(data + candidate, needles[j].data(), n) == 0)
                    return candidate;
            }
        }
    }
    return plainFirstOf(haystack, needles, at);
#else
    return plainFirstOf(haystack, needles, from);
#endif
}

std::size_t findBytes(std::string_view haystack, std::string_view needle, std::size_t from)
{
    if (needle.size() < 3)
        return plainSearch(haystack, needle, from);
    return findFirstOf(haystack, std::span(&needle, 1), from);
}

} // namespace tallyvane
