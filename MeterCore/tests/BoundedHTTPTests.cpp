/*
 * Exercises BoundedHTTP against servers on the loopback address: which requests it refuses to
 * send, how it holds the byte limit, and how it reports statuses, headers, time-outs, cancellation
 * and broken replies. Most tests use the fixture, whose HTTPS server answers as api.example.org
 * while connectTo leads that name to a local port. RawTlsResponder supplies replies that an
 * ordinary server would not produce, and SilentListener shows whether a connection was opened at
 * all. Failures come in three forms: MeterError for refused or unusable content, TransportError
 * for the connection, and Cancelled for a stopped token.
 */
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/ContentLength.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/RawTlsResponder.h"

using namespace tallyvane;
using namespace std::chrono_literals;

namespace {

const std::string host = "api.example.org";
const std::set<std::string> allowed { host };

HttpRequest requestFor(const std::string& url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

// Catches MeterError only. Another exception passes through and fails the test, so a transport
// failure cannot be mistaken for a refusal.
void expectInvalid(const std::function<void()>& call, const std::string& detail, const std::string& context = {})
{
    try {
        call();
        ADD_FAILURE() << context << ": succeeded, expected invalid(" << detail << ")";
    } catch (const MeterError& error) {
        EXPECT_EQ(error.kind(), MeterError::Kind::invalid) << context;
        EXPECT_EQ(error.payload(), detail) << context;
    }
}

// A call that succeeds ends in logic_error, which fails the test, so callers can use the result
// without checking that an error occurred.
TransportError transportErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const TransportError& error) {
        return error;
    }
    throw std::logic_error("no TransportError");
}

// Uses the steady clock, so a change of the system time cannot disturb the measured durations.
std::chrono::milliseconds since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// A TCP listener that never answers: it counts the connections clients opened to it.
class SilentListener {
public:
    // Non-blocking mode matters for connections(), which must find an empty queue without waiting.
    SilentListener()
        : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        // The port stays 0, so the system picks a free one. getsockname then writes the chosen
        // port back into the same structure.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_socket, 16) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("listener");
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        for (const int connection : m_accepted)
            ::close(connection);
        ::close(m_socket);
    }
    std::string address() const { return fmt::format("127.0.0.1:{}", m_port); }
    // The system completes a connection as soon as it is queued, so clients get through although
    // nobody accepts them. This call empties the queue and returns the total since the start, not
    // just the new ones. The sockets stay open until the destructor, so a client sees silence and
    // not a closed connection.
    std::size_t connections()
    {
        for (int connection; (connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
            m_accepted.push_back(connection);
        return m_accepted.size();
    }

private:
    int m_socket;
    int m_port = 0;
    std::vector<int> m_accepted;
};

// Needs a "size" parameter and repeats the first character of "fill", or "x" without one: size=3
// gives "xxx".
std::string filled(const httplib::Request& request)
{
    const auto fill = request.has_param("fill") ? request.get_param_value("fill") : "x";
    return std::string(std::stoul(request.get_param_value("size")), fill.at(0));
}

// A loopback server under the name api.example.org with the routes every group below uses.
class BoundedHTTPTest : public ::testing::Test {
protected:
    BoundedHTTPTest()
    {
        server.get("/bytes", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(filled(request), "application/octet-stream");
        });
        server.get("/text", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(filled(request), "text/plain");
        });
        // Sends pieces of up to 4096 bytes, normally without a total length, so the client can
        // only find an excess by counting. The "declared" parameter adds a Content-Length that
        // need not match the body.
        server.get("/chunked", [](const httplib::Request& request, httplib::Response& response) {
            LoopbackHttpsServer::chunked(response, filled(request), 4096);
            if (request.has_param("declared"))
                response.set_header("Content-Length", request.get_param_value("declared"));
        });
        // Puts the query value into the header unchanged, so a test can declare a length that is
        // not a number.
        server.get("/declared", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("Content-Length", request.get_param_value("value"));
            response.set_content("hello", "application/octet-stream");
        });
        // The body starts with "abc" and then stops while the connection stays open. This lets a
        // test show what ends a request when neither more data nor an end arrives.
        server.get("/stall", [this](const httplib::Request& request, httplib::Response& response) {
            std::optional<std::size_t> declared;
            if (request.has_param("declared"))
                declared = std::stoul(request.get_param_value("declared"));
            server.stall(response, "abc", declared);
        });
        server.get("/trickle",
            [this](const httplib::Request&, httplib::Response& response) { server.trickle(response, 50ms); });
    }

    HttpResponse fetch(const std::string& target, std::int64_t limit, std::stop_token stop = {})
    {
        return http.data(requestFor("https://" + host + target), allowed, limit, std::move(stop));
    }

    // Must stay above http: members are initialised in the order they are declared, and the client
    // takes its options from the running server.
    LoopbackHttpsServer server { { host } };
    BoundedHTTP http { server.clientOptions({ host }) };
};

} // namespace

// One leading sign is allowed, but the result must not be negative, so "-0" is 0 while "-1" is
// refused. Leading zeros are harmless. The last value that fits is 9223372036854775807; one more
// gives nullopt instead of wrapping or being capped.
TEST(ContentLength, ParsesOnlySignedDecimalsThatFit)
{
    const std::pair<std::string_view, std::optional<std::int64_t>> cases[] = {
        { "0", 0 },
        { "42", 42 },
        { "+42", 42 },
        { "-0", 0 },
        { "007", 7 },
        { "9223372036854775807", INT64_MAX },
        { "9223372036854775808", std::nullopt },
        { "99999999999999999999", std::nullopt },
        { "-1", std::nullopt },
        { "-42", std::nullopt },
        { "", std::nullopt },
        { "+", std::nullopt },
        { "-", std::nullopt },
        { "abc", std::nullopt },
        { "12a", std::nullopt },
        { "1 2", std::nullopt },
        { "+-1", std::nullopt },
        { "--1", std::nullopt },
        { "0x10", std::nullopt },
        { "1e3", std::nullopt },
        { "1.0", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ContentLength::parse(text), expected) << "\"" << text << "\"";
}

TEST(BoundedHTTPOrigin, RefusesBeforeAnyConnection)
{
    SilentListener listener;
    BoundedHTTP::Options options;
    // Only the last request of this test reaches the listener and has to wait this long; the
    // refused ones fail before connecting.
    options.requestTimeout = 300ms;
    // Every host named below leads to the listener, so a request that got through would show.
    for (const auto* name : { "example.org", "api.example.org", "evil.test", "example.org.evil.test" })
        options.connectTo[name] = listener.address();
    BoundedHTTP http(options);
    const std::set<std::string> hosts { "example.org" };

    const char* refused[] = {
        "http://example.org/data",
        "HTTPS://example.org/data",
        "Https://example.org/data",
        "https://api.example.org/data", // a sub-domain of an allowed host
        "https://example.org.evil.test/data",
        "https://example.org@evil.test/data",
        "https://evil.test/?next=https://example.org/",
        "ftp://example.org/data",
        "wss://example.org/data",
        " https://example.org/data",
        "example.org/data",
        "https:///data",
        "https://",
        "",
    };
    for (const auto* url : refused)
        expectInvalid([&] { http.data(requestFor(url), hosts, 1000); }, "request origin", url);

    // A line break inside a value would end the header line and begin another one, and a colon in
    // a name would move the split between name and value. The last name is built with an explicit
    // length of 5, because a plain literal would stop at the NUL byte.
    for (const auto& [name, value] : { std::pair<std::string, std::string> { "X-Key", "a\r\nHost: evil.test" },
             { "X-Key", "a\nb" }, { "X-Key: b", "c" }, { "", "c" }, { std::string("X-K\0y", 5), "c" } }) {
        auto request = requestFor("https://example.org/data");
        request.headers = { { name, value } };
        expectInvalid([&] { http.data(request, hosts, 1000); }, "request header", name);
    }
    // Must come before the accepted request below, which raises the count to 1 and so proves that
    // the listener would have noticed the others.
    EXPECT_EQ(listener.connections(), 0u);

    // The listener does see a request that passes the check (it then times out: nobody answers).
    EXPECT_EQ(transportErrorOf([&] { http.data(requestFor("https://example.org/data"), hosts, 1000); }).kind(),
        TransportError::Kind::timedOut);
    EXPECT_EQ(listener.connections(), 1u);
}

struct LimitCase {
    const char* name;
    std::string target;
    std::int64_t limit;
    std::optional<std::size_t> bodySize; // absent: fails with "response size"
};

// GoogleTest finds this by name and prints the short case name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const LimitCase& limitCase, std::ostream* out)
{
    *out << limitCase.name;
}

class BoundedHTTPLimit : public BoundedHTTPTest, public ::testing::WithParamInterface<LimitCase> { };

TEST_P(BoundedHTTPLimit, HoldsTheByteCapExactly)
{
    const auto& c = GetParam();
    // A success must deliver the whole body, byte for byte, so a client that cut the body at the
    // limit would fail here.
    if (c.bodySize) {
        const auto response = fetch(c.target, c.limit);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, std::string(*c.bodySize, 'x'));
    } else {
        expectInvalid([&] { fetch(c.target, c.limit); }, "response size", c.name);
    }
}

// The limit is inclusive: 1000 bytes pass a limit of 1000 and 1001 do not, whether the length is
// declared or counted. A limit of -1 acts like 0, so an empty body still passes. "%2B11" arrives
// as "+11" and is read as 11, over the limit of 10 although the body has 5 bytes. A declared
// length too large for 64 bits is ignored, and the 10 bytes that arrive decide. The last argument
// names each test, so the names use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BoundedHTTPLimit,
    ::testing::Values(LimitCase { "declared_exact", "/bytes?size=1000", 1000, 1000 },
        LimitCase { "declared_one_over", "/bytes?size=1001", 1000, std::nullopt },
        LimitCase { "chunked_exact", "/chunked?size=10000", 10000, 10000 },
        LimitCase { "chunked_one_over", "/chunked?size=10001", 10000, std::nullopt },
        LimitCase { "chunked_far_over", "/chunked?size=300000", 200000, std::nullopt },
        LimitCase { "zero_limit_empty_declared", "/bytes?size=0", 0, 0 },
        LimitCase { "zero_limit_empty_chunked", "/chunked?size=0", 0, 0 },
        LimitCase { "zero_limit_one_byte_declared", "/bytes?size=1", 0, std::nullopt },
        LimitCase { "zero_limit_one_byte_chunked", "/chunked?size=1", 0, std::nullopt },
        LimitCase { "negative_limit_empty", "/bytes?size=0", -1, 0 },
        LimitCase { "negative_limit_one_byte", "/chunked?size=1", -1, std::nullopt },
        // Only the declared length is over the limit here: it alone must fail the request.
        LimitCase { "declared_with_plus_over", "/chunked?size=5&declared=%2B11", 10, std::nullopt },
        LimitCase { "declared_past_int64_ignored", "/chunked?size=10&declared=99999999999999999999", 10, 10 },
        // Compressed on the wire; the limit counts the decoded bytes.
        LimitCase { "gzip_decoded_exact", "/text?size=100000", 100000, 100000 },
        LimitCase { "gzip_decoded_one_over", "/text?size=100001", 100000, std::nullopt }),
    [](const ::testing::TestParamInfo<LimitCase>& parameter) { return std::string(parameter.param.name); });

TEST_F(BoundedHTTPTest, ServerAnswersByAddressAndRefusesNamesItsCertificateLacks)
{
    // This URL carries the numeric address, so the allowed set must hold that address and not the
    // usual host name.
    EXPECT_EQ(http.data(requestFor(server.url("/bytes?size=3")), { "127.0.0.1" }, 3).body, "xxx");
    EXPECT_EQ(server.requests().at(0).target, "/bytes?size=3");
    // Options for a name outside the certificate are refused at once, so a mistyped host shows up
    // here and not later as a TLS failure.
    EXPECT_THROW(server.clientOptions({ "other.example.net" }), std::invalid_argument);
}

TEST_F(BoundedHTTPTest, DeclaredLengthOverTheLimitFailsBeforeTheBody)
{
    // The body never comes: only the declared length can end this request before its time-out.
    BoundedHTTP::Options options = server.clientOptions({ host });
    // Far longer than the 2 s allowed below, so a client that waited for the body would be told
    // apart from one that stops at the header.
    options.requestTimeout = 5s;
    BoundedHTTP patient(options);
    const auto start = std::chrono::steady_clock::now();
    expectInvalid(
        [&] { patient.data(requestFor("https://" + host + "/stall?declared=1001"), allowed, 1000); }, "response size");
    EXPECT_LT(since(start), 2s);
}

TEST_F(BoundedHTTPTest, ContentLengthThatIsNotACountIsMalformedHttp)
{
    // libcurl refuses such framing (the body's end is unknown), so the exchange fails as HTTP.
    for (const auto* value : { "abc", "-5", "" })
        expectInvalid([&] { fetch(std::string("/declared?value=") + value, 1000); }, "HTTP", value);
    // "%2B5" arrives as "+5", which is accepted as 5, the length of "hello".
    EXPECT_EQ(fetch("/declared?value=%2B5", 1000).body, "hello");
}

TEST_F(BoundedHTTPTest, EveryStatusComesBackAsTheResponseAndRedirectsAreNotFollowed)
{
    server.get("/status", [](const httplib::Request& request, httplib::Response& response) {
        const int code = std::stoi(request.get_param_value("code"));
        // set_redirect sets both the status and the Location header, so the redirect codes have a
        // real target that a client could follow.
        if (code >= 300 && code < 400)
            response.set_redirect("/target", code);
        else
            response.status = code;
        response.set_content("status " + request.get_param_value("code"), "application/octet-stream");
    });
    server.get("/target",
        [](const httplib::Request&, httplib::Response& response) { response.set_content("target", "text/plain"); });

    for (const int code : { 200, 201, 301, 302, 303, 307, 308, 404, 429, 500, 503 }) {
        const auto response = fetch(fmt::format("/status?code={}", code), 100);
        EXPECT_EQ(response.status, code);
        EXPECT_EQ(response.body, fmt::format("status {}", code));
        if (code >= 300 && code < 400) {
            // The name is written in capitals to show that header lookup ignores case.
            EXPECT_EQ(response.header("LOCATION"), "/target") << code;
        }
    }
    // The server's own record settles it: a followed redirect would have left a request for
    // /target here.
    for (const auto& request : server.requests())
        EXPECT_EQ(request.path, "/status");
}

TEST_F(BoundedHTTPTest, SendsTheRequestAsGivenWithoutCookies)
{
    server.get("/login", [](const httplib::Request&, httplib::Response& response) {
        // The first login offers a cookie. The requests after it, the second login above all,
        // would send it back if the client kept cookies.
        response.set_header("Set-Cookie", "session=secret; Path=/");
        response.set_header("X-Twice", "one");
        response.set_header("x-twice", "two");
        response.set_content("{}", "application/json");
    });
    const auto echo = [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.body, "application/octet-stream");
    };
    server.post("/echo", echo);
    server.route("PUT", "/echo", echo);

    const auto login = fetch("/login", 100);
    EXPECT_EQ(login.header("set-cookie"), "session=secret; Path=/");
    // When a header is repeated, the lookup gives the last value. The two lines also differ in
    // case and still count as the same name.
    EXPECT_EQ(login.header("X-TWICE"), "two");
    EXPECT_EQ(login.header("Content-Type"), "application/json");
    EXPECT_EQ(login.header("X-Missing"), std::nullopt);

    for (const auto* method : { "POST", "PUT" }) {
        auto request = requestFor("https://" + host + "/echo?q=1");
        request.method = method;
        request.headers = { { "User-Agent", "Tallyvane" }, { "Accept", "application/json" } };
        request.body = R"({"a":1})";
        EXPECT_EQ(http.data(request, allowed, 100).body, request.body) << method;
    }
    fetch("/login", 100);

    const auto received = server.requests();
    // The order is fixed because the calls run one after another: login, POST, PUT, login. The
    // indexes 1 and 2 below rely on it.
    ASSERT_EQ(received.size(), 4u);
    for (const auto& request : received)
        EXPECT_EQ(request.header("Cookie"), std::nullopt) << request.target;
    for (const auto& request : { received[1], received[2] }) {
        EXPECT_EQ(request.target, "/echo?q=1");
        EXPECT_EQ(request.body, R"({"a":1})");
        EXPECT_EQ(request.header("User-Agent"), "Tallyvane");
        EXPECT_EQ(request.header("Accept"), "application/json");
        // libcurl can add "Expect: 100-continue" to uploads on its own; the request must go out
        // without it.
        EXPECT_EQ(request.header("Expect"), std::nullopt);
    }
    EXPECT_EQ(received[1].method, "POST");
    EXPECT_EQ(received[2].method, "PUT");
}

TEST_F(BoundedHTTPTest, ReadsOnlyTheFinalResponseOfARawReply)
{
    struct Case {
        const char* name;
        std::string reply;
        HttpHeaders headers;
        std::string body;
    };
    // The interim response declares 999999 bytes, far over the limit of 10 used below, so the
    // request would fail if that header were counted. The folded line is joined with a single
    // space, and the X-Sum trailer must not show up among the headers.
    const Case cases[] = {
        { "interim response with headers",
            "HTTP/1.1 103 Early Hints\r\nLink: </style.css>\r\nContent-Length: 999999\r\n\r\n"
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Final: yes\r\n\r\nok",
            { { "Content-Length", "2" }, { "X-Final", "yes" } }, "ok" },
        { "folded header line", "HTTP/1.1 200 OK\r\nX-Folded: one\r\n  two\r\nContent-Length: 2\r\n\r\nok",
            { { "X-Folded", "one two" }, { "Content-Length", "2" } }, "ok" },
        { "trailer after a chunked body",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n\r\n2\r\nok\r\n0\r\nX-Sum: 1\r\n\r\n",
            { { "Transfer-Encoding", "chunked" }, { "Trailer", "X-Sum" } }, "ok" },
    };
    for (const auto& c : cases) {
        // Each case gets its own responder with one fixed reply. It uses the fixture server's
        // certificate, so the options from that server already trust it and only the port has to
        // change.
        RawTlsResponder responder(server.certificate(), c.reply);
        auto options = server.clientOptions();
        options.connectTo[host] = fmt::format("127.0.0.1:{}", responder.port());
        const auto response = BoundedHTTP(options).data(requestFor("https://" + host + "/"), allowed, 10);
        EXPECT_EQ(response.status, 200) << c.name;
        EXPECT_EQ(response.headers, c.headers) << c.name;
        EXPECT_EQ(response.body, c.body) << c.name;
    }
}

TEST_F(BoundedHTTPTest, BrokenRawRepliesFail)
{
    struct Case {
        const char* name;
        std::string reply;
        std::optional<TransportError::Kind> kind; // absent: invalid("HTTP")
    };
    // The split is between a reply that is not usable HTTP and a connection that ended too early.
    // Two bytes of a declared ten is a lost connection, not a short but valid body.
    const Case cases[] = {
        { "HTTP/0.9", "just some bytes\r\n", std::nullopt },
        { "status line without a code", "HTTP/1.1 OK\r\nContent-Length: 2\r\n\r\nok", std::nullopt },
        { "body shorter than declared", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nok",
            TransportError::Kind::connection },
        { "nothing at all", "", TransportError::Kind::connection },
    };
    for (const auto& c : cases) {
        RawTlsResponder responder(server.certificate(), c.reply);
        auto options = server.clientOptions();
        options.connectTo[host] = fmt::format("127.0.0.1:{}", responder.port());
        BoundedHTTP client(options);
        const auto fetchRaw = [&] { client.data(requestFor("https://" + host + "/"), allowed, 100); };
        if (c.kind)
            EXPECT_EQ(transportErrorOf(fetchRaw).kind(), *c.kind) << c.name;
        else
            expectInvalid(fetchRaw, "HTTP", c.name);
    }
}

TEST_F(BoundedHTTPTest, TimeOuts)
{
    // "request" limits the wait for the next byte and starts again with each one, while "resource"
    // limits the exchange as a whole. "earliest" is the time at which the expected limit runs out.
    struct Case {
        const char* target;
        std::chrono::milliseconds request;
        std::chrono::milliseconds resource;
        std::chrono::milliseconds earliest;
        std::optional<std::chrono::milliseconds> own = {}; // the request's own wait for a byte
    };
    // In the trickle case a byte comes every 50 ms, well within 600 ms, so only the total of 1500
    // ms can end it. In the last case both client limits are 10 s, so an end after 300 ms must
    // come from the request's own value.
    const Case cases[] = {
        { "/stall", 300ms, 10s, 300ms }, // nothing after the first bytes
        // A byte every 50 ms keeps the request time-out away; the margin absorbs a loaded machine.
        { "/trickle", 600ms, 1500ms, 1500ms },
        // A request's own wait stands in for the client's.
        { "/stall", 10s, 10s, 300ms, 300ms },
    };
    for (const auto& c : cases) {
        BoundedHTTP::Options options = server.clientOptions({ host });
        options.requestTimeout = c.request;
        options.resourceTimeout = c.resource;
        BoundedHTTP client(options);
        auto request = requestFor("https://" + host + c.target);
        request.timeout = c.own;
        const auto start = std::chrono::steady_clock::now();
        // The byte limit is set high so that it cannot end the request before the clock does.
        const auto error = transportErrorOf([&] { client.data(request, allowed, 1'000'000); });
        const auto elapsed = since(start);
        EXPECT_EQ(error.kind(), TransportError::Kind::timedOut) << c.target << ": " << error.what();
        EXPECT_GE(elapsed, c.earliest - 25ms) << c.target; // curl's clock reads a little behind ours
        // The upper bound shows that the intended limit fired and not the 10 s one.
        EXPECT_LT(elapsed, c.earliest + 1500ms) << c.target;
    }
}

TEST_F(BoundedHTTPTest, TransportFailuresKeepRequestHeadersOutOfTheirMessages)
{
    // Without the CA file the client has no reason to trust the test certificate, so the handshake
    // fails.
    const auto untrusted = [&] {
        auto options = server.clientOptions({ host });
        options.caFile.clear();
        return options;
    };
    const auto wrongName = [&] {
        auto options = server.clientOptions();
        // The mapping is set by hand because clientOptions refuses names that the certificate
        // lacks. The connection does reach the server, and the name check then fails.
        options.connectTo["other.example.net"] = fmt::format("127.0.0.1:{}", server.port());
        return options;
    };
    const auto refused = [&] {
        auto options = server.clientOptions();
        // Relies on nothing listening on port 1 of this machine.
        options.connectTo[host] = "127.0.0.1:1";
        return options;
    };
    struct Case {
        const char* name;
        BoundedHTTP::Options options;
        std::string url;
        TransportError::Kind kind;
    };
    const Case cases[] = {
        { "untrusted certificate", untrusted(), "https://" + host + "/bytes?size=1", TransportError::Kind::tls },
        { "name not in certificate", wrongName(), "https://other.example.net/bytes?size=1", TransportError::Kind::tls },
        { "connection refused", refused(), "https://" + host + "/bytes?size=1", TransportError::Kind::connection },
    };
    for (const auto& c : cases) {
        BoundedHTTP client(c.options);
        auto request = requestFor(c.url);
        // A recognisable value to look for in the error text. Such messages may end up in a log or
        // on screen, where credentials must not appear.
        request.headers = { { "Authorization", "Bearer s3cret-token" } };
        const auto error = transportErrorOf([&] { client.data(request, { host, "other.example.net" }, 100); });
        EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.what();
        EXPECT_FALSE(std::string(error.what()).empty()) << c.name;
        EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << c.name;
    }
    // Two of the cases do connect to this server but fail during the handshake, so no request, and
    // no Authorization header, is received.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BoundedHTTPTest, CancellationStopsAStalledBodyAtOnce)
{
    std::stop_source stop;
    BoundedHTTP::Options options = server.clientOptions({ host });
    // Long enough that a time-out cannot be what ends the request within the 500 ms checked below.
    options.requestTimeout = 10s;
    BoundedHTTP patient(options);
    auto pending = std::async(std::launch::async,
        [&] { return patient.data(requestFor("https://" + host + "/stall"), allowed, 1000, stop.get_token()); });
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    // The server has the request by now, but the client may not have read the first bytes yet. The
    // pause lets it reach the stalled body, which is the state under test.
    std::this_thread::sleep_for(50ms);
    const auto start = std::chrono::steady_clock::now();
    stop.request_stop();
    EXPECT_THROW(pending.get(), Cancelled);
    EXPECT_LT(since(start), 500ms); // woken at once, not at the next poll tick (up to 1 s)

    // A token stopped beforehand sends nothing.
    EXPECT_THROW(fetch("/bytes?size=1", 100, stop.get_token()), Cancelled);
    // Still the one stalled request: the second call failed before anything was sent.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(BoundedHTTPTest, ConcurrentRequestsOnOneClientKeepTheirOwnBodies)
{
    std::stop_source stop;
    // Keeps one transfer open on the shared client during the whole test, so the others also show
    // that a stuck request does not hold them up.
    auto stalled = std::async(std::launch::async, [&] { return fetch("/stall", 1000, stop.get_token()); });
    ASSERT_TRUE(server.waitForRequests(1, 5s));

    constexpr int count = 8;
    // Holds each thread until all eight have arrived, so the requests start together and overlap.
    std::latch ready(count);
    std::vector<std::future<HttpResponse>> responses;
    for (int i = 0; i < count; ++i) {
        responses.push_back(std::async(std::launch::async, [&, i] {
            ready.arrive_and_wait();
            // Each request has its own length and letter, from 20000 times "a" to 27000 times "h",
            // so bytes that landed in another request's body would change its content or its size.
            return fetch(
                fmt::format("/chunked?size={}&fill={}", 20000 + i * 1000, static_cast<char>('a' + i)), 1'000'000);
        }));
    }
    for (int i = 0; i < count; ++i) {
        const auto expected = std::string(static_cast<std::size_t>(20000 + i * 1000), static_cast<char>('a' + i));
        EXPECT_EQ(responses[static_cast<std::size_t>(i)].get().body, expected);
    }

    // The stalled request was in flight all along.
    EXPECT_EQ(stalled.wait_for(0s), std::future_status::timeout);
    // Without this, stalled.get() would go on waiting for a body that does not end.
    stop.request_stop();
    EXPECT_THROW(stalled.get(), Cancelled);
}
