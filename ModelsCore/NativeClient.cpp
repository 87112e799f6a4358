/*
 * Reads the Gemini allowance in two requests that share one deadline: a GET of the usage page,
 * whose body yields the page token, and a POST of the batch call that carries this token. Both go
 * through send, which sets the time limits, turns transfer errors into ProbeError and notes each
 * response in the exchange record. The page must come first, since the POST cannot be built
 * without its token. One mutex is held for a whole probe, while a second guards only the record,
 * so the getters need not wait for the network.
 */
#include "ModelsCore/NativeClient.h"

#include <algorithm>
#include <cctype>
#include <random>

#include <fmt/format.h>

#include "MeterCore/MeterError.h"
#include "MeterCore/Utf8Text.h"
#include "ModelsCore/GeminiParser.h"
#include "ModelsCore/SessionCookiePolicy.h"

namespace tallyvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::int64_t kBodyLimit = 8'388'608;
constexpr const char* kRequestID = "jSf9Qc";

// Query and form encoding where only unreserved characters stay as they are, so "+" is "%2B".
std::string percentEncoded(std::string_view text)
{
    std::string encoded;
    // Bytes are taken as unsigned because std::isalnum is undefined for negative values. Text is
    // encoded byte by byte: "[" becomes "%5B", and a two-byte UTF-8 character becomes two escapes.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            encoded += char(c);
        else
            encoded += fmt::format("%{:02X}", c);
    }
    return encoded;
}

std::string formEncoded(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string text;
    for (const auto& [name, value] : fields)
        text += (text.empty() ? "" : "&") + percentEncoded(name) + "=" + percentEncoded(value);
    return text;
}

int randomRequestNumber()
{
    std::random_device device;
    // Both bounds are included, so the number has six to eight digits.
    return std::uniform_int_distribution<int>(100'000, 99'999'999)(device);
}

// The code a transfer failure is reported with, after the URL-loading error codes users and
// support know (time-out -1001, no connection -1004, secure connection failed -1200).
std::int64_t networkCode(TransportError::Kind kind)
{
    switch (kind) {
    case TransportError::Kind::timedOut:
        return -1001;
    case TransportError::Kind::connection:
        return -1004;
    case TransportError::Kind::tls:
        return -1200;
    case TransportError::Kind::other:
        break;
    }
    // Reached for Kind::other, which has no code of its own.
    return -1;
}

bool lowercaseEquals(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

std::string pathOf(const std::string& url)
{
    const auto start = url.find('/', url.find("://") + 3);
    return start == std::string::npos ? "/" : url.substr(start, url.find('?', start) - start);
}

} // namespace

NativeClient::NativeClient()
    : NativeClient(Options {})
{
}

NativeClient::NativeClient(Options options)
    : m_options(std::move(options))
{
}

std::optional<std::string> NativeClient::pageValue(std::string_view page, std::string_view key)
{
    const std::string quotedKey = "\"" + std::string(key) + "\"";
    const auto skipSpace = [&](std::size_t at) {
        while (at < page.size() && std::isspace(static_cast<unsigned char>(page[at])))
            ++at;
        return at;
    };
    // An occurrence of the key that is not followed by a colon and a non-empty quoted text is
    // passed over, and the search goes on one character further. So "key":"" or "key":5 does not
    // hide a usable value later in the page.
    for (auto found = page.find(quotedKey); found != std::string_view::npos; found = page.find(quotedKey, found + 1)) {
        auto at = skipSpace(found + quotedKey.size());
        if (at >= page.size() || page[at] != ':')
            continue;
        at = skipSpace(at + 1);
        if (at >= page.size() || page[at] != '"')
            continue;
        const auto end = page.find('"', at + 1);
        if (end == std::string_view::npos || end == at + 1)
            continue;
        return std::string(page.substr(at + 1, end - at - 1));
    }
    return std::nullopt;
}

void NativeClient::checkStatus(long status)
{
    switch (status) {
    case 200:
        return;
    case 301:
    case 302:
    case 303:
    case 307:
    case 308:
    case 401:
    case 403:
        throw ProbeError::signIn();
    // Everything else keeps its number, other 2xx codes and 304 included.
    default:
        throw ProbeError::http(status);
    }
}

Reading NativeClient::probe(const std::string& cookieHeader, std::stop_token stop)
{
    if (cookieHeader.empty())
        throw ProbeError::signIn();
    // Held until the probe returns, so a second caller waits here and cannot reset or mix up the
    // record of a running probe. An empty header was refused above, which leaves the previous
    // record in place.
    std::lock_guard probeLock(m_probeMutex);
    {
        std::lock_guard lock(m_mutex);
        m_exchange = {};
    }
    const auto deadline = SteadyClock::now() + m_options.probeDeadline;
    const std::string origin = "https://" + m_options.services.geminiHost;

    HttpRequest page;
    page.url = origin + "/usage";
    page.headers = { { "Cookie", cookieHeader } };
    const auto pageResponse = send(page, deadline, stop);
    checkStatus(pageResponse.status);
    const auto token = pageValue(pageResponse.body, "SNlM0e");
    if (!token)
        throw ProbeError::schema("Gemini bootstrap");

    std::vector<std::pair<std::string, std::string>> query { { "rpcids", kRequestID }, { "source-path", "/usage" },
        { "hl", "en" }, { "rt", "c" }, { "_reqid", std::to_string(randomRequestNumber()) } };
    // The build and session values are optional: when the page lacks one, its parameter is left
    // out and the call is still made. Only the missing token ends the probe.
    if (const auto build = pageValue(pageResponse.body, "cfb2h"))
        query.emplace_back("bl", *build);
    if (const auto session = pageValue(pageResponse.body, "FdrFJe"))
        query.emplace_back("f.sid", *session);
    HttpRequest batch;
    batch.method = "POST";
    batch.url = origin + "/_/BardChatUi/data/batchexecute?" + formEncoded(query);
    batch.headers = { { "Cookie", cookieHeader }, { "Content-Type", "application/x-www-form-urlencoded;charset=UTF-8" },
        { "Origin", origin } };
    // The call's name is spelled out again inside this text, so it has to change together with
    // kRequestID.
    batch.body = formEncoded({ { "f.req", R"([[["jSf9Qc","[]",null,"generic"]]])" }, { "at", *token } });
    const auto batchResponse = send(batch, deadline, stop);
    checkStatus(batchResponse.status);
    auto windows = GeminiParser::parse(batchResponse.body);
    return { Provider::gemini, std::move(windows), m_options.clock->now() };
}

HttpResponse NativeClient::send(HttpRequest request, SteadyClock::time_point deadline, std::stop_token stop)
{
    // The cast drops fractions, so less than one millisecond counts as no time left and a zero
    // timeout is never passed on.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0)
        throw ProbeError::deadline();
    auto options = m_options.http;
    // With 60 s of the default 75 s spent, 15 s are left and both limits become 15 s; with 70 s
    // left, the request limit is 20 s and the resource limit 70 s.
    options.requestTimeout = std::min(left, m_options.requestWait);
    options.resourceTimeout = left;
    request.headers.emplace_back("Cache-Control", "no-cache, no-store");
    {
        std::lock_guard lock(m_mutex);
        // Counted before the transfer, so a request that fails is included and the count can
        // exceed the number of recorded statuses.
        ++m_exchange.requestCount;
    }
    HttpResponse response;
    try {
        response = BoundedHTTP(options).data(request, { m_options.services.geminiHost }, kBodyLimit, stop);
    } catch (const MeterError& error) {
        if (error.kind() == MeterError::Kind::invalid && error.payload() == "response size")
            throw ProbeError::schema("response size/encoding");
        if (error.kind() == MeterError::Kind::invalid && error.payload() == "HTTP")
            throw ProbeError::schema("HTTP");
        throw ProbeError::schema("request origin");
    } catch (const TransportError& error) {
        // Past the deadline, any transfer failure is reported as the deadline, whatever its kind,
        // because the shortened timeouts may have caused it.
        if (SteadyClock::now() >= deadline)
            throw ProbeError::deadline();
        throw ProbeError::network(networkCode(error.kind()));
    }
    {
        // Recorded before the body and the status are checked, so rotated cookies remain available
        // through rotatedCookies even when the probe then fails. Cookies that do not parse or that
        // the policy does not accept are left out.
        std::lock_guard lock(m_mutex);
        const auto host = m_options.services.geminiHost;
        for (const auto& [name, value] : response.headers) {
            if (lowercaseEquals(name, "set-cookie"))
                if (auto cookie = HttpCookie::fromSetCookie(value, host, pathOf(request.url), m_options.clock->now());
                    cookie
                    && SessionCookiePolicy::isRotatedSessionCookie(*cookie, m_options.services.googleCookieDomain))
                    m_exchange.rotatedCookies.push_back(*cookie);
        }
        m_exchange.responseStatuses.push_back(response.status);
        if (const auto date = response.header("Date"))
            m_exchange.responseDates.push_back(*date);
    }
    // Replacing invalid sequences changes the text only if there were some, so a difference means
    // the body is not valid UTF-8.
    if (Utf8Text::replacingInvalid(response.body) != response.body)
        throw ProbeError::schema("response size/encoding");
    return response;
}

std::vector<HttpCookie> NativeClient::rotatedCookies() const
{
    std::lock_guard lock(m_mutex);
    return m_exchange.rotatedCookies;
}

int NativeClient::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_exchange.requestCount;
}

std::vector<std::string> NativeClient::responseDates() const
{
    std::lock_guard lock(m_mutex);
    return m_exchange.responseDates;
}

std::vector<long> NativeClient::responseStatuses() const
{
    std::lock_guard lock(m_mutex);
    return m_exchange.responseStatuses;
}

} // namespace tallyvane
