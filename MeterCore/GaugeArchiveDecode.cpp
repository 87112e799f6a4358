#include "MeterCore/GaugeArchive.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/GaugeArchiveForm.h"
#include "MeterCore/JsonFields.h"

namespace tallyvane {

namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& message)
{
    throw json::type_error::create(302, message, nullptr);
}

Date readDate(const json& value)
{
    const double seconds = json_fields::strictGet<double>(value);
    if (!(std::fabs(seconds) <= GaugeArchiveForm::maxDateSeconds))
        fail("date out of range");
    return dateFromReferenceSeconds(seconds);
}

// Where the next value goes. monostate: a value that is read and dropped (an unknown member).
using Slot = std::variant<std::monostate, GaugeArchive*, GaugeBucket*, std::vector<GaugeBucket>*, MetricMap<double>*,
    MetricMap<std::int64_t>*, Date*, std::optional<Date>*, std::int64_t*, double*>;

// An object or array being read.
struct Frame {
    Slot container;
    Slot member; // an object's value after its key
    std::uint32_t found = 0; // a record's members seen, one bit each in the stored order
};

template <class T> inline constexpr bool isRecord = std::is_same_v<T, GaugeArchive> || std::is_same_v<T, GaugeBucket>;

struct StoreScalar {
    const json& value;

    void operator()(std::monostate) const { }
    void operator()(Date* date) const { *date = readDate(value); }
    void operator()(std::optional<Date>* date) const
    {
        if (value.is_null())
            date->reset();
        else
            *date = readDate(value);
    }
    void operator()(std::int64_t* integer) const { *integer = json_fields::strictGet<std::int64_t>(value); }
    void operator()(double* number) const
    {
        // A number beyond the double range reads as infinity, which could never be saved again.
        *number = json_fields::strictGet<double>(value);
        if (!std::isfinite(*number))
            fail("number out of range");
    }
    void operator()(auto*) const { fail("expected an object or an array"); }
};

struct OpenObject {
    bool operator()(std::monostate) const { return true; }
    template <class T>
    requires isRecord<T>
    bool operator()(T*) const { return true; }
    template <class T> bool operator()(MetricMap<T>* map) const
    {
        map->clear(); // a repeated member replaces the earlier one
        return true;
    }
    bool operator()(auto*) const { return false; }
};

struct OpenArray {
    bool operator()(std::monostate) const { return true; }
    bool operator()(std::vector<GaugeBucket>* buckets) const
    {
        buckets->clear(); // a repeated member replaces the earlier one
        return true;
    }
    bool operator()(auto*) const { return false; }
};

struct FindMember {
    std::string& key;
    std::uint32_t& found;

    Slot operator()(std::monostate) const { return {}; }
    template <class T>
    requires isRecord<T> Slot operator()(T* record) const
    {
        Slot slot;
        unsigned index = 0;
        GaugeArchiveForm::members(*record, [&](std::string_view name, auto& member) {
            if (name == key) {
                slot = &member;
                found |= 1u << index;
            }
            ++index;
        });
        return slot; // unknown members are skipped
    }
    template <class T> Slot operator()(MetricMap<T>* map) const
    {
        // Metrics arrive in order, so the end is the right place to insert; a repeated name keeps
        // its entry, and the later value replaces the earlier.
        return &map->try_emplace(std::move(key)).first->second;
    }
    Slot operator()(auto*) const { return {}; }
};

struct RequireMembers {
    std::uint32_t found;

    template <class T>
    requires isRecord<T>
    void operator()(T* record) const
    {
        unsigned index = 0;
        GaugeArchiveForm::members(*record, [&](std::string_view name, const auto& member) {
            if (!GaugeArchiveForm::isOptional<std::remove_cvref_t<decltype(member)>> && !(found & (1u << index)))
                fail("missing member " + std::string(name));
            ++index;
        });
    }
    void operator()(const auto&) const { }
};

// Fills the archive from the parser's events, with the checks of a strict from_json.
class Reader {
public:
    explicit Reader(GaugeArchive& archive)
        : m_archive(&archive)
    {
    }

    bool null() { return scalar(json(nullptr)); }
    bool boolean(bool value) { return scalar(json(value)); }
    bool number_integer(json::number_integer_t value) { return scalar(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(json(value)); }
    bool number_float(json::number_float_t value, const json::string_t&) { return scalar(json(value)); }
    bool string(json::string_t& value) { return scalar(json(std::move(value))); }
    bool binary(json::binary_t&) { fail("unexpected binary value"); }

    bool start_object(std::size_t) { return open(OpenObject {}, "expected an object"); }

    bool key(json::string_t& key)
    {
        auto& top = m_frames.back();
        top.member = std::visit(FindMember { key, top.found }, top.container);
        return true;
    }

    bool end_object()
    {
        std::visit(RequireMembers { m_frames.back().found }, m_frames.back().container);
        m_frames.pop_back();
        return true;
    }

    bool start_array(std::size_t) { return open(OpenArray {}, "expected an array"); }

    bool end_array()
    {
        m_frames.pop_back();
        return true;
    }

    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    // The slot of the value that begins now.
    Slot next()
    {
        if (m_frames.empty())
            return m_archive;
        auto& top = m_frames.back();
        if (const auto buckets = std::get_if<std::vector<GaugeBucket>*>(&top.container)) {
            if ((*buckets)->size() >= GaugeArchiveForm::maxBuckets)
                fail("too many buckets");
            return &(*buckets)->emplace_back();
        }
        return std::exchange(top.member, Slot {});
    }

    bool scalar(const json& value)
    {
        std::visit(StoreScalar { value }, next());
        return true;
    }

    template <class Open> bool open(Open accepts, const char* mismatch)
    {
        Slot slot = next();
        if (!std::visit(accepts, slot))
            fail(mismatch);
        if (m_frames.size() >= GaugeArchiveForm::maxDepth)
            fail("nested too deeply");
        m_frames.push_back(Frame { .container = slot, .member = {}, .found = 0 });
        return true;
    }

    Slot m_archive;
    std::vector<Frame> m_frames;
};

} // namespace

GaugeArchive GaugeArchive::decode(std::string_view text)
{
    GaugeArchive archive;
    Reader reader(archive);
    // The reader throws on every failure, so the parser never stops early without one.
    json::sax_parse(text.begin(), text.end(), &reader);
    // The arrays grew an entry at a time; the archive is held for the whole run.
    for (auto& bucket : archive.buckets)
        bucket.shrinkToFit();
    archive.buckets.shrink_to_fit();
    return archive;
}

} // namespace tallyvane
