/*
 * Serialises the archive by appending JSON text to one string, in the order of the member lists
 * the decoder also walks. A record hands each member to a write overload chosen by its type; the
 * bucket list calls back into the record writer, so the nesting of the output follows the call
 * stack. Numbers that are not finite and names that are not UTF-8 throw, and the partial text goes
 * with the local string in encode().
 */
#include "MeterCore/GaugeArchive.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "MeterCore/GaugeArchiveForm.h"
#include "MeterCore/JsonGuard.h"

namespace tallyvane {

namespace {

// Writes compact JSON straight into text, without building a document first.
class Writer {
public:
    explicit Writer(std::string& out)
        : m_out(out)
    {
    }

    template <class Record> void record(const Record& record)
    {
        m_out += '{';
        bool first = true;
        GaugeArchiveForm::members(record, [&](std::string_view key, const auto& value) {
            // An absent optional is skipped before member() runs, so `first` is untouched and no
            // stray comma appears: an empty, never recorded archive gives {"buckets":[]}.
            if constexpr (GaugeArchiveForm::isOptional<std::remove_cvref_t<decltype(value)>>) {
                if (value)
                    member(first, key, *value);
            } else {
                member(first, key, value);
            }
        });
        m_out += '}';
    }

private:
    // `first` belongs to the enclosing object, so nested objects keep their own comma state.
    void member(bool& first, std::string_view key, const auto& value)
    {
        if (!first)
            m_out += ',';
        first = false;
        string(key);
        m_out += ':';
        write(value);
    }

    // Goes through the double overload, so a date that is not finite throws too.
    void write(Date date) { write(referenceSeconds(date)); }

    void write(std::int64_t value)
    {
        const fmt::format_int text(value);
        m_out.append(text.data(), text.size());
    }

    void write(double value)
    {
        if (!std::isfinite(value))
            throw JsonEncodingError("A non-finite number cannot be stored as JSON.");
        // The shortest text that reads back as the same double.
        fmt::format_to(std::back_inserter(m_out), "{}", value);
    }

    void write(const std::vector<GaugeBucket>& buckets)
    {
        m_out += '[';
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            if (i > 0)
                m_out += ',';
            record(buckets[i]);
        }
        m_out += ']';
    }

    template <class T> void write(const MetricMap<T>& values)
    {
        m_out += '{';
        bool first = true;
        for (const auto& [key, value] : values)
            member(first, key, value);
        m_out += '}';
    }

    void string(std::string_view text)
    {
        // Bytes from 0x80 up fail this test whether char is signed (negative) or unsigned (above
        // 0x7e), so they reach the UTF-8 check below.
        const bool plain = std::all_of(
            text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
        if (plain) {
            m_out += '"';
            m_out += text;
            m_out += '"';
            return;
        }
        // Escapes and UTF-8 checks are rare enough to leave to the library.
        try {
            m_out += nlohmann::json(std::string(text)).dump();
        } catch (const nlohmann::json::type_error&) {
            throw JsonEncodingError("Text that is not UTF-8 cannot be stored as JSON.");
        }
    }

    std::string& m_out;
};

} // namespace

std::string GaugeArchive::encode() const
{
    std::string text;
    Writer(text).record(*this);
    return text;
}

} // namespace tallyvane
