/*
 * Runs the claude tool as a child process, one request at a time, and turns its output into a
 * result. run() resets the request state, starts the tool through launch() and waits on m_changed,
 * while the reader thread feeds output, diagnostics and the exit code to the receive methods. Both
 * sides share the state under m_mutex, and a request ends through finish(), which records the
 * result and advances the generation so that later callbacks are dropped. A usage request goes
 * through "initialize", a settling wait, up to three "get_usage" messages, and the tool's exit
 * once its input is closed.
 */
#include "ModelsCore/ClaudeClient.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include <fmt/format.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/AsyncChild.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/Utf8Text.h"
#include "ModelsCore/ClaudeParser.h"
#include "ModelsCore/InstalledTools.h"
#include "ModelsCore/ModelsServiceConfiguration.h"
#include "ModelsCore/UserFolders.h"

namespace tallyvane {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Limits the bytes collected from one request, so a tool that never stops printing can't fill the
// memory.
constexpr std::size_t kOutputLimit = 2'000'000;
constexpr std::size_t kDiagnosticsLimit = 2'000'000;
constexpr std::int64_t kUsageAttempts = 3;
constexpr std::string_view kConfirmationLine = "fetchUtilization: 200";
// The arguments that ask for a settings-free session with no tools, driven by control messages.
const std::vector<std::string> kUsageArguments { "--debug-to-stderr", "--print", "--output-format", "stream-json",
    "--verbose", "--input-format", "stream-json", "--tools", "", "--strict-mcp-config", "--settings",
    R"({"disableAllHooks":true,"remoteControlAtStartup":false})" };

MeterError startFailure()
{
    return MeterError::unavailable("Claude component could not start.");
}

// Words in an address that make it a sign-in page.
constexpr std::array<std::string_view, 5> kSignInWords { "oauth", "authorize", "login", "signin", "sign-in" };

// Takes an unsigned char so that bytes from 0x80 up compare as large values and are refused,
// together with spaces, control characters and DEL.
bool isURLCharacter(unsigned char c)
{
    return c > 0x20 && c < 0x7f;
}

// The first "https://<sign-in host>/<tail>" in `text`; the tail ends at white space or ESC. An
// address whose tail holds anything but printable ASCII is no valid address.
std::optional<std::string> firstSignInAddress(std::string_view text)
{
    std::optional<std::size_t> start;
    std::size_t prefixLength = 0;
    // The earliest address in the text wins, whatever the order of the hosts. The slash closing
    // the prefix makes the host match whole, so a longer host name that merely begins with a known
    // one doesn't fit.
    for (const auto& host : SignInHosts::claude()) {
        const std::string prefix = "https://" + host + "/";
        const auto found = text.find(prefix);
        if (found != std::string_view::npos && (!start || found < *start)) {
            start = found;
            prefixLength = prefix.size();
        }
    }
    if (!start)
        return std::nullopt;
    std::size_t end = *start + prefixLength;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '\x1b')
        ++end;
    const auto address = text.substr(*start, end - *start);
    // A bare host without a tail is refused as well.
    if (end == *start + prefixLength
        || !std::all_of(address.begin(), address.end(), [](char c) { return isURLCharacter(c); }))
        return std::nullopt;
    return std::string(address);
}

// Whether an address reads as a sign-in page: its path or query names one.
bool looksLikeSignIn(std::string_view address)
{
    // The caller passes addresses that begin with a scheme, so the search for "://" succeeds. The
    // host itself is not examined: a host called login with the path "/docs" doesn't count as a
    // sign-in page.
    const auto afterScheme = address.find("://") + 3;
    const auto pathStart = address.find_first_of("/?#", afterScheme);
    if (pathStart == std::string_view::npos)
        return false;
    const std::string rest = Utf8Text::asciiLowercase(address.substr(pathStart));
    return std::any_of(kSignInWords.begin(), kSignInWords.end(),
        [&](std::string_view word) { return rest.find(word) != std::string::npos; });
}

// Whether `text` offers a sign-in page that is not an https address on one of Claude's sign-in
// hosts (an address nested inside another one is part of it, not an offer of its own).
bool offersForeignSignIn(std::string_view text)
{
    for (std::size_t position = 0; position < text.size();) {
        const auto secure = text.find("https://", position);
        const auto plain = text.find("http://", position);
        // npos is the largest value, so min gives the nearer of the two schemes, or npos when
        // neither is left.
        const auto start = std::min(secure, plain);
        if (start == std::string_view::npos)
            return false;
        std::size_t end = start;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '\x1b')
            ++end;
        const auto address = text.substr(start, end - start);
        // Comparing with the whole address matters: a Claude address carried in the query of a
        // foreign one would be found by firstSignInAddress, but it is shorter than the full text
        // and so doesn't excuse it.
        if (looksLikeSignIn(address) && firstSignInAddress(address) != std::optional(std::string(address)))
            return true;
        position = end;
    }
    return false;
}

// Whether the answer's session shows neither cost nor model use.
bool isQuotaOnly(const nlohmann::json& payload)
{
    // A missing or oddly typed member counts as use, not as proof of none: the answer passes only
    // with a numeric cost of 0 and an empty model_usage object.
    const auto session = payload.find("session");
    if (session == payload.end() || !session->is_object())
        return false;
    const auto cost = session->find("total_cost_usd");
    const auto models = session->find("model_usage");
    return cost != session->end() && cost->is_number() && cost->get<double>() == 0 && models != session->end()
        && models->is_object() && models->empty();
}

} // namespace

// A copy of the request's results, made by run() under the mutex, so that callers can read them
// after the next request has begun to reset the members.
struct ClaudeClient::Outcome {
    std::string bytes;
    std::optional<std::vector<ClaudeWindow>> reading;
    bool confirmed = false;
    bool inference = false;
};

ClaudeClient::ClaudeClient(std::optional<std::string> keychainUser)
    : ClaudeClient(std::move(keychainUser), Options {})
{
}

ClaudeClient::ClaudeClient(std::optional<std::string> keychainUser, Options options)
    : m_keychainUser(std::move(keychainUser))
    , m_options(options)
{
}

// Defined here because the header only declares AsyncChild, and deleting it through the unique_ptr
// needs the full type.
ClaudeClient::~ClaudeClient() = default;

// HOME stays the user's own home, while CLAUDE_CONFIG_DIR selects the account. launch() adds USER
// and puts the tool's folder in front of PATH.
std::map<std::string, std::string> ClaudeClient::environment(const fs::path& home)
{
    const std::string temporary = UserFolders::temporary().string();
    return {
        { "HOME", UserFolders::home().string() },
        { "CLAUDE_CONFIG_DIR", home.string() },
        { "CLAUDE_CODE_TMPDIR", temporary },
        { "PATH", "/usr/bin:/bin:/usr/sbin:/sbin" },
        { "LANG", "en_US.UTF-8" },
        { "TMPDIR", temporary },
        { "TERM", "xterm-256color" },
        { "DISABLE_AUTOUPDATER", "1" },
        { "DISABLE_UPDATES", "1" },
        { "DISABLE_TELEMETRY", "1" },
        { "DO_NOT_TRACK", "1" },
        { "DISABLE_ERROR_REPORTING", "1" },
        { "DISABLE_FEEDBACK_COMMAND", "1" },
        { "CLAUDE_CODE_DISABLE_FEEDBACK_SURVEY", "1" },
        { "CLAUDE_CODE_DISABLE_OFFICIAL_MARKETPLACE_AUTOINSTALL", "1" },
    };
}

bool ClaudeClient::status(const fs::path& home, std::stop_token stop)
{
    // Output that can't be parsed becomes a null document and fails the checks below, so
    // unreadable output is reported as an error and not as signed out.
    const auto document = parseWithinDepth(run("status", home, stop).bytes).value_or(nlohmann::json());
    const auto loggedIn = document.is_object() ? document.find("loggedIn") : document.end();
    if (!document.is_object() || loggedIn == document.end() || !loggedIn->is_boolean())
        throw MeterError::invalid("Claude auth status");
    return loggedIn->get<bool>();
}

void ClaudeClient::login(const fs::path& home, std::stop_token stop)
{
    run("login", home, stop);
}

void ClaudeClient::logout(const fs::path& home, std::stop_token stop)
{
    run("logout", home, stop);
}

ClaudeReading ClaudeClient::usage(const fs::path& home, std::stop_token stop)
{
    const auto outcome = run("usage", home, stop);
    // The tool can exit with 0 without having sent any windows; then `reading` is empty and the
    // request still fails.
    if (!outcome.reading || outcome.inference)
        throw MeterError::unavailable("Claude did not return a quota-only reading.");
    return { *outcome.reading, outcome.confirmed };
}

void ClaudeClient::cancel()
{
    std::lock_guard lock(m_mutex);
    // While a request runs, finish() stores Cancelled and run() throws it to its caller. Without
    // one nothing is stored, so an early cancel doesn't end the next request.
    if (m_busy)
        finish(std::make_exception_ptr(Cancelled()), true);
    else
        m_generation.advance();
}

std::map<std::string, std::string> ClaudeClient::lastQuotaShape() const
{
    std::lock_guard lock(m_mutex);
    return m_lastQuotaShape;
}

std::optional<std::string> ClaudeClient::analysisMetadata() const
{
    std::lock_guard lock(m_mutex);
    return m_analysisMetadata;
}

// `mode` is "status", "login", "logout" or "usage"; the first three also serve as the tool's
// "auth" subcommand. A second call during a request fails at once and doesn't queue. The mutex is
// held from here until the wait below releases it, so no callback sees half-reset state.
ClaudeClient::Outcome ClaudeClient::run(const std::string& mode, const fs::path& home, std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    if (m_busy)
        throw MeterError::unavailable("Claude Code is busy. Try again in a moment.");
    const auto executable = InstalledTools::locate(InstalledTools::Tool::claude, UserFolders::home());
    if (!executable)
        throw MeterError::unavailable(
            "Claude Code wasn't found on this computer. " + InstalledTools::installHint(InstalledTools::Tool::claude));
    if (stop.stop_requested())
        throw Cancelled();
    // Callbacks remember the generation they were started under, so a new one shuts out leftovers
    // of the previous tool. m_lastQuotaShape is left out of the reset because it outlives
    // requests.
    m_generation.advance();
    m_mode = mode;
    m_buffer.clear();
    m_lines.clear();
    m_diagnostics.clear();
    m_reading.reset();
    m_analysisMetadata.reset();
    m_confirmed = false;
    m_attempts = 0;
    m_inference = false;
    m_resultBytes.reset();
    m_resultError = nullptr;
    m_settleDue.reset();
    const auto workspace = AppFiles::folder("models/claude-workspace");
    // Set only after the workspace exists: an exception from the lines above leaves the client
    // free for the next request.
    m_busy = true;
    launch(lock, *executable, home, workspace);

    const auto deadline = SteadyClock::now() + (mode == "login" ? m_options.loginDeadline : m_options.deadline);
    const auto finished = [this] { return m_resultBytes || m_resultError; };
    // A failed launch has already stored its error, in which case the loop body is skipped.
    while (!finished()) {
        // The copy lets the wait notice a new plan. With the default options the first wait runs
        // towards 45 s; an "initialize" answer after 1 s sets m_settleDue to 6 s, which ends this
        // wait, and the next one lasts until 6 s.
        const auto settle = m_settleDue;
        const auto due = settle ? std::min(*settle, deadline) : deadline;
        // Woken early by the end of the request or by a newly planned "get_usage".
        m_changed.wait_until(lock, stop, due, [&] { return finished() || m_settleDue != settle; });
        if (finished())
            break;
        const auto now = SteadyClock::now();
        // A stop request goes before the deadline, and the deadline before a planned message, so
        // nothing more is sent once the time is up.
        if (stop.stop_requested()) {
            finish(std::make_exception_ptr(Cancelled()), true);
        } else if (now >= deadline) {
            finish(std::make_exception_ptr(MeterError::timeout()), true);
        } else if (m_settleDue && now >= *m_settleDue) {
            // Cleared before sending, or each further pass of the loop would send the message
            // again.
            m_settleDue.reset();
            try {
                sendControlRequest("get_usage");
            } catch (...) {
                finish(std::current_exception(), true);
            }
        }
    }
    // Everything is copied before the mutex is released, because the next run() may clear these
    // members right after m_busy is false.
    Outcome outcome { m_resultBytes.value_or(""), m_reading, m_confirmed, m_inference };
    const auto error = std::exchange(m_resultError, nullptr);
    m_resultBytes.reset();
    // Moved out so that the process is destroyed without the mutex: the reader thread may be
    // waiting for it in a callback, and waiting for that thread with the mutex held would
    // deadlock.
    auto process = std::move(m_process);
    m_busy = false;
    lock.unlock();
    // Waits for the reader, whose late output meets a changed generation and is dropped.
    process.reset();
    if (error)
        std::rethrow_exception(error);
    return outcome;
}

// Must be called with the mutex held. Failures are recorded through finish() and not thrown, so
// run() leaves through its usual path and clears m_busy.
void ClaudeClient::launch(
    std::unique_lock<std::mutex>&, const fs::path& executable, const fs::path& home, const fs::path& workspace)
{
    auto childEnvironment = environment(home);
    if (m_keychainUser)
        childEnvironment["USER"] = *m_keychainUser;
    // A tool that is a script finds an interpreter installed beside it (nvm, ~/.local).
    childEnvironment["PATH"] = executable.parent_path().string() + ":" + childEnvironment["PATH"];
    const auto generation = m_generation.value;
    // Wraps a receive method so that it runs under the mutex and only while its own request is
    // current. Output arriving during the start waits until run() releases the mutex, by which
    // time m_process is set.
    auto guarded = [this, generation](auto step) {
        return [this, generation, step](auto... values) {
            std::lock_guard lock(m_mutex);
            if (m_generation.value == generation)
                (this->*step)(values...);
        };
    };
    AsyncChild::Handlers handlers {
        guarded(&ClaudeClient::receiveOutput),
        guarded(&ClaudeClient::receiveDiagnostics),
        guarded(&ClaudeClient::receiveExit),
    };
    const auto arguments = m_mode == "usage" ? kUsageArguments : std::vector<std::string> { "auth", m_mode };
    try {
        m_process = std::make_unique<AsyncChild>(executable, arguments, childEnvironment, workspace, handlers);
    } catch (...) {
        finish(std::make_exception_ptr(startFailure()), true);
        return;
    }
    if (m_mode != "usage")
        return;
    try {
        sendControlRequest("initialize");
    } catch (...) {
        finish(std::make_exception_ptr(startFailure()), true);
    }
}

void ClaudeClient::receiveOutput(std::string_view chunk)
{
    if (chunk.empty())
        return;
    // Checked before appending: a total of exactly 2,000,000 bytes passes and one more ends the
    // request. m_lines holds a part of the same bytes and is bounded with it.
    if (m_buffer.size() + chunk.size() > kOutputLimit) {
        finish(std::make_exception_ptr(MeterError::invalid("Claude output size")), true);
        return;
    }
    // For "status" and "logout" the bytes are only collected; receiveExit() hands them over.
    m_buffer.append(chunk);
    if (m_mode == "usage") {
        m_lines.append(chunk);
        readLines();
    } else if (m_mode == "login") {
        deliverLoginURL();
    }
}

// Rescans everything received so far, since an address can be split between two chunks. The
// foreign check goes first, so once the text holds a foreign sign-in page no address from it is
// handed on.
void ClaudeClient::deliverLoginURL()
{
    // Waiting for a sign-in through a page that is never opened would only end at the deadline.
    if (offersForeignSignIn(m_buffer)) {
        finish(
            std::make_exception_ptr(MeterError::unavailable(
                "Claude Code offered a sign-in page that is not on a Claude sign-in host. Tallyvane did not open it.")),
            true);
        return;
    }
    if (const auto address = firstSignInAddress(m_buffer); address && onLoginURL)
        onLoginURL(*address);
}

void ClaudeClient::receiveDiagnostics(std::string_view chunk)
{
    // During a login both streams go into one buffer, so an address is found on whichever of them
    // it is printed.
    if (m_mode == "login") {
        receiveOutput(chunk);
        return;
    }
    if (m_mode != "usage")
        return;
    m_diagnostics.append(chunk);
    // Finished lines are erased below, so the limit applies to one unfinished line plus the new
    // chunk, not to the whole diagnostics.
    if (m_diagnostics.size() > kDiagnosticsLimit) {
        finish(std::make_exception_ptr(MeterError::invalid("Claude diagnostics size")), true);
        return;
    }
    for (auto newline = m_diagnostics.find('\n'); newline != std::string::npos; newline = m_diagnostics.find('\n')) {
        // Only complete lines are searched; a confirmation split between chunks is found once its
        // newline has come.
        if (std::string_view(m_diagnostics).substr(0, newline).find(kConfirmationLine) != std::string_view::npos)
            m_confirmed = true;
        m_diagnostics.erase(0, newline + 1);
    }
}

void ClaudeClient::readLines()
{
    // finish() advances the generation, which is how the loop learns that an answer ended the
    // request.
    const auto generation = m_generation.value;
    for (auto newline = m_lines.find('\n'); newline != std::string::npos; newline = m_lines.find('\n')) {
        const std::string line = m_lines.substr(0, newline);
        m_lines.erase(0, newline + 1);
        readAnswer(line);
        // An answer that ended the request leaves the rest of the output unread.
        if (m_generation.value != generation)
            return;
    }
}

void ClaudeClient::readAnswer(const std::string& line)
{
    const auto message = parseWithinDepth(line).value_or(nlohmann::json());
    if (!message.is_object() || message.value("type", nlohmann::json()) != "control_response")
        return;
    const auto response = message.find("response");
    if (response == message.end() || !response->is_object())
        return;
    const auto requestID = response->find("request_id");
    // Only the latest request's identifier counts, so a late answer to an earlier "get_usage"
    // can't be taken for the current one. Lines of other types are passed over without an error.
    if (requestID == response->end() || *requestID != m_requestID)
        return;
    if (response->value("subtype", nlohmann::json()) != "success") {
        finish(std::make_exception_ptr(MeterError::invalid("Claude control protocol")), true);
        return;
    }
    if (m_stage == "initialize") {
        requestUsageLater();
        return;
    }
    const auto payload = response->find("response");
    if (payload == response->end() || !payload->is_object()) {
        finish(std::make_exception_ptr(MeterError::invalid("Claude usage")), true);
        return;
    }
    // Stored before the windows are parsed, so both values are available even when the parser
    // rejects the answer.
    if (const auto limits = payload->find("rate_limits"); limits != payload->end() && limits->is_object()) {
        m_analysisMetadata = ClaudeParser::analysisSubset(*limits).dump();
        std::map<std::string, std::string> shape;
        for (const auto& [name, value] : limits->items())
            ClaudeParser::quotaShape(shape, name, value);
        m_lastQuotaShape = std::move(shape);
    }
    // Judged anew for each answer, so after a retry only the last one decides.
    m_inference = !isQuotaOnly(*payload);
    try {
        // A good reading doesn't end the request yet. Closing the input lets the tool exit, and
        // receiveExit() then completes the request.
        m_reading = ClaudeParser::windows(*payload);
        // The tool ends once its input has ended: no model turn is ever sent.
        m_process->closeInput();
    } catch (...) {
        // sendControlRequest() has already counted this attempt: unusable answers 1 and 2 plan
        // another request, and the third passes the error on to the caller.
        if (m_attempts < kUsageAttempts)
            requestUsageLater();
        else
            finish(std::current_exception(), true);
    }
}

void ClaudeClient::receiveExit(int code)
{
    // A signed-out "status" exits with 1 but still prints its JSON, so that code counts as success
    // in this mode only. finish() takes the bytes by value, which matters because it clears
    // m_buffer.
    if (code == 0 || (m_mode == "status" && code == 1))
        finish(m_buffer);
    else
        finish(std::make_exception_ptr(
                   MeterError::unavailable(fmt::format("Claude component exited with code {}.", code))),
            false);
}

void ClaudeClient::requestUsageLater()
{
    // Only plans the message. run() sends it when the time comes, so the reader thread doesn't
    // sleep; the notification makes run() shorten its wait.
    m_settleDue = SteadyClock::now() + m_options.settleDelay;
    m_changed.notify_all();
}

void ClaudeClient::sendControlRequest(const std::string& subtype)
{
    // The identifier and stage are set before the write, because readAnswer() matches the reply
    // against them.
    m_requestID = UserFolders::randomUUID();
    m_stage = subtype;
    nlohmann::json request { { "subtype", subtype } };
    if (subtype == "initialize") {
        request["hooks"] = nlohmann::json::object();
    } else {
        request["skip_behaviors"] = true;
        ++m_attempts;
    }
    const nlohmann::json message { { "type", "control_request" }, { "request_id", m_requestID },
        { "request", request } };
    if (!m_process)
        return;
    try {
        m_process->write(message.dump() + "\n");
    } catch (const std::system_error& error) {
        // A tool that has ended closed its input first: its exit, reported next, says how it
        // ended, so a broken pipe is left to that report.
        if (error.code() != std::errc::broken_pipe)
            throw;
    }
}

void ClaudeClient::finish(std::string bytes)
{
    if (m_resultBytes || m_resultError)
        return;
    // The bytes are stored before the other overload runs, which is why that one checks for an
    // earlier result only when it is given an error.
    m_resultBytes = std::move(bytes);
    finish(nullptr, false);
}

// The first result stands: a timeout or cancel that comes after the exit was recorded changes
// nothing. Needs the mutex. m_busy stays true, since run() clears it only after collecting the
// result.
void ClaudeClient::finish(std::exception_ptr error, bool stopTool)
{
    if (error && (m_resultBytes || m_resultError))
        return;
    m_generation.advance();
    m_settleDue.reset();
    // There is no process when its construction failed. Without `stopTool` the tool is left to end
    // by itself, with its input closed.
    if (m_process) {
        if (stopTool)
            m_process->terminate();
        m_process->closeInput();
    }
    if (error)
        m_resultError = error;
    m_buffer.clear();
    m_lines.clear();
    m_diagnostics.clear();
    m_changed.notify_all();
}

} // namespace tallyvane
