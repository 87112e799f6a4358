#include "MeterCore/BoundedHTTP.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include <curl/curl.h>
#include <fmt/format.h>

#include "MeterCore/ContentLength.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/Text.h"

namespace tallyvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// CURL and CURLM are both void, so each handle type names its own cleanup.
template <auto cleanup> struct CurlCleanup {
    void operator()(auto* handle) const { cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, CurlCleanup<curl_easy_cleanup>>;
using MultiHandle = std::unique_ptr<CURLM, CurlCleanup<curl_multi_cleanup>>;
using UrlHandle = std::unique_ptr<CURLU, CurlCleanup<curl_url_cleanup>>;
using HeaderList = std::unique_ptr<curl_slist, CurlCleanup<curl_slist_free_all>>;

void initialiseCurlOnce()
{
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw TransportError(TransportError::Kind::other, curl_easy_strerror(result));
}

// The URL parsed by curl's own parser, so the host checked is the host curl connects to. The
// scheme is compared on the raw text: curl lower-cases it.
UrlHandle checkedOrigin(const std::string& url, const std::set<std::string>& hosts)
{
    const auto refused = [] { return MeterError::invalid("request origin"); };
    if (!url.starts_with("https:"))
        throw refused();
    UrlHandle parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw refused();
    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host)
        throw refused();
    const std::string hostText = host;
    curl_free(host);
    if (hostText.empty() || !hosts.contains(hostText))
        throw refused();
    return parsed;
}

// Header lines are written into the request as they stand, so a line break would start a new one.
void checkHeaders(const HttpHeaders& headers)
{
    const auto unsafe = [](std::string_view text) {
        return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
    };
    for (const auto& [name, value] : headers) {
        if (name.empty() || name.find(':') != std::string::npos || unsafe(name) || unsafe(value))
            throw MeterError::invalid("request header");
    }
}

HeaderList appended(HeaderList list, const std::string& line)
{
    curl_slist* extended = curl_slist_append(list.get(), line.c_str());
    if (!extended)
        throw std::bad_alloc();
    list.release();
    return HeaderList(extended);
}

// What one exchange collects; touched only by curl's callbacks on the calling thread.
struct Exchange {
    std::uint64_t limit = 0;
    HttpHeaders headers;
    std::string body;
    bool interimBlock = false; // the header block being read belongs to a 1xx response
    bool headersComplete = false;
    bool tooLarge = false;

    // Headers of the final response only: each status line starts a new block; trailers are ignored.
    bool takeHeaderLine(std::string_view line)
    {
        if (headersComplete)
            return true;
        if (line.starts_with("HTTP/")) {
            headers.clear();
            const auto space = line.find(' ');
            int status = 0;
            if (space != std::string_view::npos)
                std::from_chars(line.data() + space + 1, line.data() + line.size(), status);
            interimBlock = status >= 100 && status < 200;
            return true;
        }
        if (Text::trimmed(line).empty()) {
            if (interimBlock)
                return true;
            headersComplete = true;
            const auto declared = headerValue(headers, "Content-Length");
            const auto length = declared ? ContentLength::parse(*declared) : std::nullopt;
            tooLarge = length && static_cast<std::uint64_t>(*length) > limit;
            return !tooLarge;
        }
        if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {
            headers.back().second += ' ';
            headers.back().second += Text::trimmed(line);
            return true;
        }
        const auto colon = line.find(':');
        if (colon != std::string_view::npos)
            headers.emplace_back(
                std::string(Text::trimmed(line.substr(0, colon))), std::string(Text::trimmed(line.substr(colon + 1))));
        return true;
    }

    bool takeBody(const char* data, std::size_t length)
    {
        if (length > limit - body.size()) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    }
};

std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* context)
{
    const auto length = size * count;
    return static_cast<Exchange*>(context)->takeHeaderLine(std::string_view(data, length)) ? length : 0;
}

std::size_t onBodyData(char* data, std::size_t size, std::size_t count, void* context)
{
    const auto length = size * count;
    return static_cast<Exchange*>(context)->takeBody(data, length) ? length : 0;
}

TransportError::Kind kindOf(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return TransportError::Kind::timedOut;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return TransportError::Kind::connection;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
        return TransportError::Kind::tls;
    default:
        return TransportError::Kind::other;
    }
}

// One request on its own easy and multi handle. The multi loop lets a stop request or the
// request time-out end a silent transfer at once instead of at curl's next progress tick.
class Transfer {
public:
    Transfer(const BoundedHTTP::Options& options, UrlHandle url, const HttpRequest& request, std::int64_t limit)
        : m_options(options)
        , m_idleLimit(request.timeout.value_or(options.requestTimeout))
        , m_url(std::move(url))
        , m_easy(curl_easy_init())
        , m_multi(curl_multi_init())
    {
        if (!m_easy || !m_multi)
            throw TransportError(TransportError::Kind::other, "Could not create a transfer.");
        m_exchange.limit = static_cast<std::uint64_t>(std::max<std::int64_t>(limit, 0));
        m_exchange.body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(m_exchange.limit, 128'000)));
        configure(request);
    }

    ~Transfer()
    {
        if (m_added)
            curl_multi_remove_handle(m_multi.get(), m_easy.get());
    }

    HttpResponse run(std::stop_token stop)
    {
        if (curl_multi_add_handle(m_multi.get(), m_easy.get()) != CURLM_OK)
            throw TransportError(TransportError::Kind::other, "Could not start a transfer.");
        m_added = true;
        std::stop_callback wake(stop, [this] { curl_multi_wakeup(m_multi.get()); });
        const CURLcode result = perform(stop);
        if (m_exchange.tooLarge)
            throw MeterError::invalid("response size");
        // Malformed HTTP, or HTTP/0.9 (the only way to meet an unsupported protocol here).
        if (result == CURLE_WEIRD_SERVER_REPLY || result == CURLE_UNSUPPORTED_PROTOCOL)
            throw MeterError::invalid("HTTP");
        if (result != CURLE_OK)
            throw TransportError(kindOf(result), m_errorText[0] ? m_errorText : curl_easy_strerror(result));
        long status = 0;
        curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status <= 0)
            throw MeterError::invalid("HTTP");
        return HttpResponse { status, std::move(m_exchange.headers), std::move(m_exchange.body) };
    }

private:
    void set(CURLoption option, auto value) { curl_easy_setopt(m_easy.get(), option, value); }

    void configure(const HttpRequest& request)
    {
        set(CURLOPT_CURLU, m_url.get());
        set(CURLOPT_ERRORBUFFER, m_errorText);
        set(CURLOPT_NOSIGNAL, 1L);
        // A transfer stopped or timed out while its name is being looked up leaves curl's resolver
        // thread to finish on its own; otherwise the stop waits for the system's lookup time-out
        // (5 s a try, several tries), and so does the program's end that joins the stopped worker.
        set(CURLOPT_QUICK_EXIT, 1L);
        set(CURLOPT_PROTOCOLS_STR, "https");
        // Whatever the system policy still allows, nothing older than TLS 1.2.
        set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        set(CURLOPT_ACCEPT_ENCODING, "");
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(m_options.resourceTimeout.count()));
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_options.connectTimeout.count()));
        if (!m_options.caFile.empty())
            set(CURLOPT_CAINFO, m_options.caFile.c_str());
        for (const auto& [host, target] : m_options.connectTo)
            m_connectTo = appended(std::move(m_connectTo), host + "::" + target);
        set(CURLOPT_CONNECT_TO, m_connectTo.get());

        // An empty value needs curl's "Name;" form; "Expect:" stops curl from waiting for a 100.
        for (const auto& [name, value] : request.headers)
            m_headers = appended(std::move(m_headers), value.empty() ? name + ";" : name + ": " + value);
        m_headers = appended(std::move(m_headers), "Expect:");
        set(CURLOPT_HTTPHEADER, m_headers.get());
        if (request.method == "HEAD")
            set(CURLOPT_NOBODY, 1L);
        else if (request.method != "GET")
            set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty() || request.method == "POST") {
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            set(CURLOPT_POSTFIELDS, request.body.data());
        }

        set(CURLOPT_HEADERFUNCTION, &onHeaderLine);
        set(CURLOPT_HEADERDATA, &m_exchange);
        set(CURLOPT_WRITEFUNCTION, &onBodyData);
        set(CURLOPT_WRITEDATA, &m_exchange);
    }

    // Bytes seen in either direction so far; any change counts as data for the request time-out.
    curl_off_t progressMark() const
    {
        curl_off_t down = 0, up = 0;
        long headerBytes = 0;
        curl_easy_getinfo(m_easy.get(), CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl_easy_getinfo(m_easy.get(), CURLINFO_SIZE_UPLOAD_T, &up);
        curl_easy_getinfo(m_easy.get(), CURLINFO_HEADER_SIZE, &headerBytes);
        return down + up + headerBytes;
    }

    CURLcode perform(const std::stop_token& stop)
    {
        auto lastMark = progressMark();
        auto lastData = SteadyClock::now();
        for (;;) {
            if (stop.stop_requested())
                throw Cancelled();
            int running = 0;
            if (const CURLMcode code = curl_multi_perform(m_multi.get(), &running); code != CURLM_OK)
                throw TransportError(TransportError::Kind::other, curl_multi_strerror(code));
            if (running == 0)
                break;
            const auto now = SteadyClock::now();
            if (const auto mark = progressMark(); mark != lastMark) {
                lastMark = mark;
                lastData = now;
            } else if (now - lastData >= m_idleLimit) {
                throw TransportError(
                    TransportError::Kind::timedOut, fmt::format("No data received for {} ms.", m_idleLimit.count()));
            }
            const auto idleLeft = std::chrono::ceil<std::chrono::milliseconds>(lastData + m_idleLimit - now);
            const int wait = static_cast<int>(std::clamp<std::int64_t>(idleLeft.count(), 1, 1000));
            if (const CURLMcode code = curl_multi_poll(m_multi.get(), nullptr, 0, wait, nullptr); code != CURLM_OK)
                throw TransportError(TransportError::Kind::other, curl_multi_strerror(code));
        }
        int queued = 0;
        const CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued);
        return message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_OK;
    }

    // Everything the easy handle points to is declared before it, so it outlives the handle.
    const BoundedHTTP::Options& m_options;
    const std::chrono::milliseconds m_idleLimit; // the request's own, else the client's
    UrlHandle m_url;
    HeaderList m_connectTo;
    HeaderList m_headers;
    Exchange m_exchange;
    char m_errorText[CURL_ERROR_SIZE] = {};
    EasyHandle m_easy;
    MultiHandle m_multi;
    bool m_added = false;
};

} // namespace

std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name)
{
    const auto found = std::find_if(
        headers.rbegin(), headers.rend(), [&](const auto& header) { return equalsIgnoringCase(header.first, name); });
    return found == headers.rend() ? std::nullopt : std::optional<std::string>(found->second);
}

BoundedHTTP::BoundedHTTP()
    : BoundedHTTP(Options {})
{
}

BoundedHTTP::BoundedHTTP(Options options)
    : m_options(std::move(options))
{
    initialiseCurlOnce();
}

void BoundedHTTP::initialiseLibrary()
{
    initialiseCurlOnce();
}

BoundedHTTP::~BoundedHTTP() = default;

HttpResponse BoundedHTTP::data(
    const HttpRequest& request, const std::set<std::string>& hosts, std::int64_t limit, std::stop_token stop)
{
    auto url = checkedOrigin(request.url, hosts);
    checkHeaders(request.headers);
    if (stop.stop_requested())
        throw Cancelled();
    return Transfer(m_options, std::move(url), request, limit).run(std::move(stop));
}

} // namespace tallyvane
