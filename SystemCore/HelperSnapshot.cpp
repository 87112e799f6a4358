/*
 * Turns the JSON bytes of a snapshot into typed rows and lays their figures over process readings.
 * Decoding checks the size first, then depth and fields, and last the version and age; a failure
 * at any step gives no snapshot rather than a partial one. The index then finds a row by pid and
 * start second, and the overlay merges that row into a reading.
 */
#include "SystemCore/HelperSnapshot.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "MeterCore/JsonFields.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane {

namespace {

using nlohmann::json;
namespace jf = json_fields;

// A snapshot nests three levels; anything deeper is not one.
constexpr int kMaxDepth = 8;

// An exception from any field ends in the catch of decode, so one bad row discards the whole
// snapshot, not just itself.
HelperRow decodeRow(const json& object)
{
    HelperRow row;
    row.pid = jf::required<std::int32_t>(object, "pid");
    row.start = jf::required<std::int64_t>(object, "start");
    row.uid = jf::required<std::uint32_t>(object, "uid");
    row.footprint = jf::optional<std::uint64_t>(object, "footprint");
    row.cpuNanos = jf::optional<std::uint64_t>(object, "cpuNanos");
    row.cpuPercent = jf::optional<double>(object, "cpuPercent");
    row.resident = jf::optional<std::uint64_t>(object, "resident");
    row.childNanos = jf::optional<std::uint64_t>(object, "childNanos");
    return row;
}

// The longest prefix of valid UTF-8 within `limit` bytes.
std::string cut(const std::string& text, std::size_t limit)
{
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        Utf8Text::decode(text, at);
        // `end` moves only once a whole character fits: with a limit of 64, a three-byte character
        // starting at offset 63 takes `at` to 66, so the cut stays at 63.
        if (at > limit)
            break;
        end = at;
    }
    return Utf8Text::replacingInvalid(std::string_view(text).substr(0, end));
}

} // namespace

std::string HelperRow::identity() const
{
    return ProcessReading::identityOf(pid, dateFromUnixSeconds(double(start)));
}

namespace HelperSnapshots {

std::optional<HelperSnapshot> decode(std::string_view bytes, Date now)
{
    if (bytes.size() > kMaxFileBytes)
        return std::nullopt;
    try {
        const auto parsed = parseWithinDepth(bytes, kMaxDepth);
        if (!parsed)
            return std::nullopt;
        const auto& document = *parsed;
        HelperSnapshot snapshot;
        snapshot.version = jf::required<std::int64_t>(document, "version");
        snapshot.helperVersion = cut(jf::required<std::string>(document, "helperVersion"), kMaxHelperVersionBytes);
        snapshot.time = dateFromUnixSeconds(jf::required<double>(document, "time"));
        const auto& rows = document.at("processes");
        if (!rows.is_array())
            return std::nullopt;
        snapshot.processes.reserve(rows.size());
        for (const auto& row : rows)
            snapshot.processes.push_back(decodeRow(row));
        // An age of exactly 45 is refused, and the negated less-than also refuses one that is not
        // a number.
        if (snapshot.version != 1 || !(std::abs((now - snapshot.time).count()) < kFreshness))
            return std::nullopt;
        return snapshot;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

RowIndex index(const HelperSnapshot& snapshot)
{
    RowIndex rows;
    rows.reserve(snapshot.processes.size());
    // The map stores addresses of vector elements, so the snapshot must outlive it and its rows
    // must not be added to or moved meanwhile.
    for (const auto& row : snapshot.processes)
        rows.try_emplace(ProcessKey { row.pid, row.start }, &row);
    return rows;
}

void overlay(ProcessReading& reading, const HelperRow& row, bool ownFigures)
{
    // Assigned even when the row has no footprint, which clears one the reading already had.
    reading.footprint = row.footprint;
    // Either way at most one of cpuNanos and cpuPercent stays set: the reading's own nanoseconds
    // here, the row's percent below.
    if (ownFigures) {
        reading.cpuPercent.reset();
        reading.childNanos = row.childNanos;
        return;
    }
    reading.cpuNanos.reset();
    reading.cpuPercent = row.cpuPercent;
    reading.resident = row.resident;
    reading.childNanos = row.resident ? std::nullopt : row.childNanos;
}

} // namespace HelperSnapshots

} // namespace tallyvane
