#include "ModelsCore/LocalUsageLineParser.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include <simdjson.h>

#include "MeterCore/Dates.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/StoredBounds.h"
#include "ModelsCore/LocalUsageLogReader.h"

namespace tallyvane {

static_assert(LocalUsageLogReader::kLinePadding >= simdjson::SIMDJSON_PADDING);

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

std::optional<element> member(const std::optional<element>& parent, std::string_view key)
{
    if (!parent)
        return std::nullopt;
    object obj;
    element value;
    if (parent->get_object().get(obj) || obj.at_key(key).get(value))
        return std::nullopt;
    return value;
}

bool isObject(const std::optional<element>& value)
{
    return value && value->type() == element_type::OBJECT;
}

std::optional<std::string_view> text(const std::optional<element>& value)
{
    std::string_view result;
    if (!value || value->get_string().get(result))
        return std::nullopt;
    return result;
}

// A JSON number that is not a Boolean (the parser never yields a non-finite one).
std::optional<double> number(const std::optional<element>& value)
{
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case element_type::INT64:
        return double(value->get_int64().value_unsafe());
    case element_type::UINT64:
        return double(value->get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return value->get_double().value_unsafe();
    default:
        return std::nullopt;
    }
}

// A token count as the log gives it: absent (no number there, or a negative one), or a count the
// ledger may store.
struct Count {
    std::int64_t value = 0; // 0 when absent
    bool present = false;
    bool refused = false; // a number beyond the stored bound: the line is no reading
};

Count tokenCount(const std::optional<element>& value)
{
    const auto v = number(value);
    if (!v || *v < 0)
        return {};
    if (!StoredBounds::isStorableTotal(*v, StoredBounds::Total::tokens))
        return { 0, false, true };
    if (value->type() == element_type::INT64)
        return { value->get_int64().value_unsafe(), true, false };
    return { std::int64_t(std::trunc(*v)), true, false };
}

// The line's time, when it names one the ledger can store.
std::optional<Date> parseDate(const std::optional<element>& value)
{
    const auto raw = text(value);
    const auto time = raw ? Dates::parse(*raw) : std::nullopt;
    if (!time || !StoredBounds::isStorableDate(unixSeconds(*time)))
        return std::nullopt;
    return time;
}

// The line's tokens as a bucket of one turn.
LocalUsageBucket lineTokens(Date time, std::string project, std::string_view model, std::string_view session,
    std::int64_t total, std::int64_t cached, std::int64_t fresh, std::int64_t output)
{
    return { hourNumber(time), std::move(project), std::string(model), std::string(session), total, cached, fresh,
        output, 1 };
}

LocalSession& fold(LocalUsageLedger& ledger, LocalUsageBucket&& line, Date time)
{
    auto [slot, newBucket]
        = ledger.buckets.try_emplace(LocalUsageLedger::bucketKey(line.hour, line.project, line.model, line.session));
    auto& bucket = slot->second;
    if (newBucket) {
        bucket.hour = line.hour;
        bucket.project = line.project;
        bucket.model = line.model;
        bucket.session = line.session;
    }
    bucket.tokens = storedCountSum(bucket.tokens, line.tokens);
    bucket.cached = storedCountSum(bucket.cached, line.cached);
    bucket.fresh = storedCountSum(bucket.fresh, line.fresh);
    bucket.output = storedCountSum(bucket.output, line.output);
    bucket.turns = storedCountSum(bucket.turns, 1);

    auto [it, inserted] = ledger.sessions.try_emplace(line.session);
    auto& session = it->second;
    if (inserted) {
        session.id = std::move(line.session);
        session.project = std::move(line.project);
        session.start = time;
        session.end = time;
    }
    session.start = std::min(session.start, time);
    session.end = std::max(session.end, time);
    session.turns = storedCountSum(session.turns, 1);
    session.tokens = storedCountSum(session.tokens, line.tokens);
    auto& modelTokens = session.models[line.model];
    modelTokens = storedCountSum(modelTokens, line.tokens);
    return session;
}

std::optional<LocalRateSample> rateSample(Date time, const std::optional<element>& primary)
{
    if (!isObject(primary))
        return std::nullopt;
    const auto used = number(member(primary, "used_percent"));
    const auto reset = number(member(primary, "resets_at"));
    const auto minutes = number(member(primary, "window_minutes"));
    if (!used || !(*used >= 0 && *used <= 100) || !reset || !StoredBounds::isStorableDate(*reset) || !minutes)
        return std::nullopt;
    // A window length beyond 64 bits is no reading.
    const auto windowMinutes = checkedInteger(std::trunc(*minutes));
    if (!windowMinutes)
        return std::nullopt;
    return LocalRateSample { time, *used, dateFromUnixSeconds(*reset), *windowMinutes };
}

} // namespace

void applyEntry(LocalUsageEntry&& entry, LocalUsageLedger& ledger)
{
    if (entry.message) {
        const auto [seen, inserted]
            = ledger.seenMessages.try_emplace(std::move(entry.message->first), entry.message->second);
        if (!inserted)
            return;
    }
    if (entry.rate)
        ledger.recordRate(*entry.rate);
    if (!entry.tokens)
        return;
    auto& session = fold(ledger, std::move(*entry.tokens), entry.time);
    if (!session.branch && entry.branch)
        session.branch = std::move(entry.branch);
}

struct LocalUsageLineParser::State {
    simdjson::dom::parser parser;

    std::optional<element> parse(std::string_view line)
    {
        element document;
        if (parser.parse(line.data(), line.size(), false).get(document))
            return std::nullopt;
        return document;
    }
};

LocalUsageLineParser::LocalUsageLineParser()
    : m_state(std::make_unique<State>())
{
}

LocalUsageLineParser::~LocalUsageLineParser() = default;

std::string codexSessionId(std::string_view path)
{
    const auto slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    for (std::size_t at; (at = name.find(".jsonl")) != std::string::npos;)
        name.erase(at, 6);
    // The last 36 characters, never cutting into one.
    std::size_t characters = 0;
    for (std::size_t i = name.size(); i > 0; --i) {
        if ((static_cast<unsigned char>(name[i - 1]) & 0xC0) != 0x80 && ++characters == 36)
            return name.substr(i - 1);
    }
    return name;
}

std::string projectName(std::optional<std::string_view> workingFolder)
{
    if (!workingFolder || workingFolder->empty())
        return "Unknown folder";
    std::string_view folder = *workingFolder;
    const auto last = folder.find_last_not_of('/');
    if (last == std::string_view::npos)
        return std::string(folder);
    folder = folder.substr(0, last + 1);
    const auto slash = folder.rfind('/');
    return std::string(slash == std::string_view::npos ? folder : folder.substr(slash + 1));
}

std::optional<LocalUsageEntry> LocalUsageLineParser::readCodex(
    std::string_view line, std::string_view session, LocalFileCursor& cursor)
{
    const auto document = m_state->parse(line);
    const auto type = text(member(document, "type"));
    const auto payload = member(document, "payload");
    if (!type || !isObject(payload))
        return std::nullopt;
    if (*type == "session_meta" || *type == "turn_context") {
        if (const auto cwd = text(member(payload, "cwd")))
            cursor.cwd = std::string(*cwd);
        if (*type == "turn_context") {
            if (const auto model = text(member(payload, "model")); model && !model->empty())
                cursor.model = std::string(*model);
        }
        return std::nullopt;
    }
    if (*type != "event_msg" || text(member(payload, "type")) != "token_count")
        return std::nullopt;
    const auto time = parseDate(member(document, "timestamp"));
    if (!time)
        return std::nullopt;

    LocalUsageEntry entry;
    entry.time = *time;
    entry.rate = rateSample(*time, member(member(payload, "rate_limits"), "primary"));

    const auto info = member(payload, "info");
    const auto totals = member(info, "total_token_usage");
    if (!isObject(info) || !isObject(totals))
        return entry;
    const auto totalMember = member(totals, "total_tokens");
    const auto last = member(info, "last_token_usage");
    const auto split = isObject(last) ? last : std::nullopt;
    const Count totalCount = tokenCount(totalMember);
    if (totalCount.refused)
        return std::nullopt;
    if (!totalCount.present)
        return entry;
    const std::int64_t total = totalCount.value;
    // The log carries running totals of the session; a total below the last one means it restarted.
    // The cursor follows the total before the split is read, so a turn whose split is refused is
    // not carried into the next line's increment.
    const std::int64_t increment = total >= cursor.previousTotal ? total - cursor.previousTotal : total;
    cursor.previousTotal = total;
    const Count counts[] = { tokenCount(member(split, "input_tokens")),
        tokenCount(member(split, "cached_input_tokens")), tokenCount(member(split, "output_tokens")) };
    if (std::any_of(std::begin(counts), std::end(counts), [](const Count& count) { return count.refused; }))
        return std::nullopt;
    if (increment < 1)
        return entry;

    const std::int64_t input = counts[0].value;
    const std::int64_t cachedInput = std::min(counts[1].value, input);
    const std::int64_t output = counts[2].value;
    const double scale = double(increment) / double(std::max<std::int64_t>(input + output, 1));
    const auto cachedShare = std::int64_t(std::round(scale * double(cachedInput)));
    const auto outputShare = std::int64_t(std::round(scale * double(output)));

    entry.tokens = lineTokens(*time, projectName(cursor.cwd),
        cursor.model ? std::string_view(*cursor.model) : "Unknown model", session, increment, cachedShare,
        std::max<std::int64_t>(increment - cachedShare - outputShare, 0), outputShare);
    return entry;
}

std::optional<LocalUsageEntry> LocalUsageLineParser::readClaude(std::string_view line, std::string_view fallbackSession)
{
    const auto document = m_state->parse(line);
    const auto message = member(document, "message");
    const auto usage = member(message, "usage");
    if (text(member(document, "type")) != "assistant" || !isObject(message) || !isObject(usage))
        return std::nullopt;
    const auto time = parseDate(member(document, "timestamp"));
    if (!time)
        return std::nullopt;

    LocalUsageEntry entry;
    entry.time = *time;
    // One API message is written as several lines (thinking, text, tool use), each repeating its
    // usage, and resumed sessions copy earlier messages into new files: count each message once.
    std::string key(text(member(message, "id")).value_or(""));
    key += '|';
    key += text(member(document, "requestId")).value_or("");
    if (key != "|")
        entry.message.emplace(std::move(key), hourNumber(*time));

    const Count counts[]
        = { tokenCount(member(usage, "input_tokens")), tokenCount(member(usage, "cache_creation_input_tokens")),
              tokenCount(member(usage, "cache_read_input_tokens")), tokenCount(member(usage, "output_tokens")) };
    const std::int64_t input = counts[0].value;
    const std::int64_t creation = counts[1].value;
    const std::int64_t read = counts[2].value;
    const std::int64_t output = counts[3].value;
    const std::int64_t total = input + creation + read + output;
    // A count the ledger could not store, alone or added up, makes the line no reading.
    if (std::any_of(std::begin(counts), std::end(counts), [](const Count& count) { return count.refused; })
        || total > StoredBounds::kMaxTokens)
        return std::nullopt;
    if (total < 1)
        return entry;

    const auto sessionText = text(member(document, "sessionId"));
    const auto model = text(member(message, "model"));
    entry.tokens = lineTokens(*time, projectName(text(member(document, "cwd"))), model ? *model : "Unknown model",
        sessionText ? *sessionText : fallbackSession, total, read, input + creation, output);
    if (const auto branch = text(member(document, "gitBranch")); branch && !branch->empty() && *branch != "HEAD")
        entry.branch = std::string(*branch);
    return entry;
}

void LocalUsageLineParser::parseCodexLine(
    std::string_view line, std::string_view session, LocalFileCursor& cursor, LocalUsageLedger& ledger)
{
    if (auto entry = readCodex(line, session, cursor))
        applyEntry(std::move(*entry), ledger);
}

void LocalUsageLineParser::parseClaudeLine(
    std::string_view line, std::string_view fallbackSession, LocalUsageLedger& ledger)
{
    if (auto entry = readClaude(line, fallbackSession))
        applyEntry(std::move(*entry), ledger);
}

} // namespace tallyvane
