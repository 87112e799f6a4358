#include "MeterCore/JsonRecordStream.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

namespace tallyvane::json_records {

namespace {

using nlohmann::json;

// Builds one value from parser events, as the parser's own document builder does; a duplicate
// member keeps the last value, as there.
class ValueBuilder {
public:
    bool idle() const { return m_open.empty() && !m_done; }
    // Whether the value just ended; it is then taken with take().
    bool done() const { return m_done; }
    json take()
    {
        m_done = false;
        return std::exchange(m_root, json());
    }

    void scalar(json value)
    {
        place(std::move(value));
        m_done = m_open.empty();
    }
    void open(bool object) { m_open.push_back(place(object ? json::object() : json::array())); }
    void close()
    {
        m_open.pop_back();
        m_done = m_open.empty();
    }
    void key(const std::string& name) { m_slot = &(*m_open.back())[name]; }

private:
    // Containers on m_open are never moved: values are added only to the innermost one.
    json* place(json value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *m_slot = std::move(value);
        return m_slot;
    }

    json m_root;
    std::vector<json*> m_open;
    json* m_slot = nullptr;
    bool m_done = false;
};

// Follows the parser through the document and its list, handing each record to the sink as it
// ends and keeping the top-level object's other members; anything off that shape stops the parse.
class RecordHandler {
public:
    RecordHandler(std::string_view member, const RecordSink& sink, int maxDepth)
        : m_member(member)
        , m_sink(sink)
        , m_maxDepth(maxDepth)
    {
    }

    bool null() { return scalar(nullptr); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(std::int64_t value) { return scalar(value); }
    bool number_unsigned(std::uint64_t value) { return scalar(value); }
    // 1e999 arrives as an infinity.
    bool number_float(double value, const std::string&) { return std::isfinite(value) && scalar(value); }
    bool string(std::string& value) { return scalar(std::move(value)); }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& name)
    {
        if (!m_building.idle()) {
            m_building.key(name);
            return true;
        }
        // A member of the top-level object.
        if (name != m_member) {
            m_key = name;
            return true;
        }
        if (m_listSeen)
            return false;
        m_listSeen = true;
        m_nextIsList = true;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

    // What stream returns once the parse went through.
    std::optional<json> result()
    {
        if (!m_member.empty() && !m_listSeen)
            return std::nullopt;
        return std::move(m_rest);
    }

private:
    bool scalar(json value)
    {
        if (m_building.idle() && !beginValue(m_depth))
            return false;
        m_building.scalar(std::move(value));
        return endValueIfDone();
    }

    bool open(bool object)
    {
        const int outer = m_depth;
        if (++m_depth > m_maxDepth)
            return false;
        if (m_building.idle()) {
            if (outer == 0) {
                // The document: the list itself, or the object that holds it.
                if (!m_member.empty())
                    return object;
                m_inList = !object;
                m_listDepth = 1;
                return m_inList;
            }
            if (m_nextIsList) {
                m_nextIsList = false;
                m_inList = !object;
                m_listDepth = m_depth;
                return m_inList;
            }
            if (!beginValue(outer))
                return false;
        }
        m_building.open(object);
        return true;
    }

    bool close()
    {
        --m_depth;
        if (m_building.idle()) {
            // The list or the document ends.
            if (m_inList && m_depth < m_listDepth)
                m_inList = false;
            return true;
        }
        m_building.close();
        return endValueIfDone();
    }

    // A value begins with nothing being built: a record when directly in the list, else a member
    // of the top-level object. A scalar document, or a list member that is no array, is refused.
    bool beginValue(int outer)
    {
        if (outer == 0 || m_nextIsList)
            return false;
        m_toSink = m_inList;
        return true;
    }

    bool endValueIfDone()
    {
        if (!m_building.done())
            return true;
        auto value = m_building.take();
        if (!m_toSink) {
            m_rest[m_key] = std::move(value);
            return true;
        }
        try {
            m_sink(std::move(value));
        } catch (const std::bad_alloc&) {
            // Out of memory says nothing about the file: the caller must not set it aside.
            throw;
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }

    std::string_view m_member;
    const RecordSink& m_sink;
    int m_maxDepth;
    int m_depth = 0;
    int m_listDepth = 0;
    bool m_inList = false;
    bool m_listSeen = false;
    bool m_nextIsList = false;
    bool m_toSink = false;
    std::string m_key;
    ValueBuilder m_building;
    json m_rest = json::object();
};

} // namespace

std::optional<nlohmann::json> stream(
    std::string_view text, std::string_view member, const RecordSink& sink, int maxDepth)
{
    RecordHandler handler(member, sink, maxDepth);
    if (!json::sax_parse(text.begin(), text.end(), &handler))
        return std::nullopt;
    return handler.result();
}

} // namespace tallyvane::json_records
