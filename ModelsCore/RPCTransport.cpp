/*
 * Runs one app server child at a time and matches its answers to waiting callers. call() registers
 * an entry under a fresh id, writes the request and sleeps; the reader thread cuts the output into
 * lines, fills the entry with the same id and wakes the callers. Messages that match no entry are
 * collected under the lock and handed to onNotification after it is released. One mutex guards the
 * process, buffer, entries and generation number, and that number lets handlers of a replaced
 * child recognise that they are stale.
 */
#include "ModelsCore/RPCTransport.h"

#include <utility>

#include "MeterCore/AsyncChild.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "ModelsCore/CodexQuota.h"
#include "ModelsCore/InstalledTools.h"
#include "ModelsCore/UserFolders.h"

namespace tallyvane {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferLimit = 8'388'608;

const nlohmann::json kClientInfo
    = { { "clientInfo", { { "name", "skyloam" }, { "title", "Tallyvane" }, { "version", "0.1" } } } };

// The message's "id" when it is an integer that a request of ours can carry.
std::optional<std::int64_t> requestID(const nlohmann::json& message)
{
    const auto id = message.find("id");
    if (id == message.end() || !id->is_number_integer())
        return std::nullopt;
    // The library keeps non-negative integers as unsigned, so large ones need a range check first:
    // 18446744073709551615 would otherwise convert to -1.
    if (id->is_number_unsigned())
        return std::in_range<std::int64_t>(id->get<std::uint64_t>()) ? std::optional(id->get<std::int64_t>())
                                                                     : std::nullopt;
    return id->get<std::int64_t>();
}

} // namespace

RPCTransport::RPCTransport()
    : RPCTransport(Options {})
{
}

RPCTransport::RPCTransport(Options options)
    : m_options(options)
{
}

RPCTransport::~RPCTransport()
{
    // The child's handlers hold a plain pointer to this object, so the child is stopped before the
    // members go away.
    stop();
}

const std::set<std::string>& RPCTransport::allowed()
{
    static const std::set<std::string> methods { "initialize", "account/read", "account/login/start",
        "account/login/cancel", "account/rateLimits/read", "account/usage/read", "account/logout" };
    return methods;
}

void RPCTransport::start(const fs::path& codexHome, std::stop_token stop)
{
    // Ends the old child first, which also advances the generation that the new handlers capture
    // below.
    this->stop();
    {
        // Held until m_process is set: early output of the new child waits in receive() for this
        // lock.
        std::lock_guard lock(m_mutex);
        const auto generation = m_generation.value;
        const auto executable = InstalledTools::locate(InstalledTools::Tool::codex, UserFolders::home());
        if (!executable)
            throw CodexFailure::helperMissing();
        const std::map<std::string, std::string> environment {
            { "HOME", UserFolders::home().string() },
            { "CODEX_HOME", codexHome.string() },
            // The npm package's launcher is a node script: an interpreter beside it is found.
            { "PATH", executable->parent_path().string() + ":/usr/bin:/bin:/usr/sbin:/sbin" },
            { "LANG", "en_US.UTF-8" },
            { "TMPDIR", UserFolders::temporary().string() },
            { "RUST_LOG", "off" },
        };
        AsyncChild::Handlers handlers {
            [this, generation](std::string_view chunk) { receive(generation, chunk); },
            nullptr, // standard error is read and discarded
            [this, generation](int code) { receiveExit(generation, code); },
        };
        try {
            m_process = std::make_shared<AsyncChild>(*executable,
                std::vector<std::string> { "app-server", "--listen", "stdio://" }, environment, codexHome, handlers);
        } catch (const MeterError&) {
            throw CodexFailure::transport();
        }
    }
    // The lock is free again here because call() takes it itself. "initialized" carries no id and
    // awaits no answer, but send() still needs the lock. If any step fails, the new child is
    // stopped before the error goes on to the caller.
    try {
        call("initialize", kClientInfo, stop);
        std::lock_guard lock(m_mutex);
        send({ { "method", "initialized" }, { "params", nlohmann::json::object() } });
    } catch (...) {
        this->stop();
        throw;
    }
}

std::string RPCTransport::call(const std::string& method, const nlohmann::json& params, std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    if (!allowed().contains(method) || !m_process || !m_process->running())
        throw CodexFailure::closed();
    // Ids start at 1 and are not reset by a new server, so each request of this object has its
    // own.
    const auto id = ++m_nextID;
    // Shared with the map, so the outcome stays readable here after receiveLine() or failPending()
    // has removed the entry.
    auto pending = std::make_shared<Pending>();
    m_pending[id] = pending;
    try {
        send({ { "id", id }, { "method", method }, { "params", params } });
    } catch (...) {
        // Without an answer to come, the entry would stay in the map. Whatever went wrong in
        // writing is reported as transport().
        m_pending.erase(id);
        throw CodexFailure::transport();
    }
    const auto deadline = std::chrono::steady_clock::now() + m_options.requestTimeout;
    const auto answered = [&] { return pending->result || pending->error; };
    // Gives up the lock while waiting, which lets the reader thread deliver. The outcome is
    // checked again below instead of using the return value, so an answer that arrives together
    // with the time-out or the cancellation still counts.
    m_answered.wait_until(lock, stop, deadline, answered);
    if (!answered()) {
        // A late answer then finds no entry, and receiveLine() drops it unless it also has a
        // method and params.
        m_pending.erase(id);
        if (stop.stop_requested())
            throw Cancelled();
        throw CodexFailure::timeout();
    }
    if (pending->error)
        std::rethrow_exception(pending->error);
    return *pending->result;
}

void RPCTransport::stop()
{
    std::shared_ptr<AsyncChild> process;
    {
        std::lock_guard lock(m_mutex);
        process = stopLocked();
    }
    // Destroyed without the lock, so the reader can finish a handler that waits for it.
}

// The caller must hold m_mutex. Advancing the generation makes later receive() and receiveExit()
// calls of the old child return at once, which is why onExit stays silent after a stop. Clearing
// the buffer keeps half a line of the old server from being joined to the first line of the next.
std::shared_ptr<AsyncChild> RPCTransport::stopLocked()
{
    m_generation.advance();
    auto process = std::move(m_process);
    if (process) {
        process->terminate();
        process->closeInput();
    }
    failPending(std::make_exception_ptr(CodexFailure::closed()));
    m_buffer.clear();
    return process;
}

std::optional<pid_t> RPCTransport::pid() const
{
    std::lock_guard lock(m_mutex);
    if (!m_process || !m_process->running())
        return std::nullopt;
    return m_process->pid();
}

// The caller must hold m_mutex. A compact dump escapes line breaks inside strings, so the added
// one is the sole line end and marks the message's end.
void RPCTransport::send(const nlohmann::json& message)
{
    if (!m_process)
        throw CodexFailure::closed();
    m_process->write(message.dump() + "\n");
}

void RPCTransport::failPending(const std::exception_ptr& error)
{
    // The map is emptied in the same step, so no entry is answered twice; each waiting caller
    // still holds its own.
    for (auto& [id, pending] : std::exchange(m_pending, {}))
        pending->error = error;
    m_answered.notify_all();
}

void RPCTransport::receive(std::uint64_t generation, std::string_view chunk)
{
    Notifications notifications;
    // Destroyed after the lock is let go.
    std::shared_ptr<AsyncChild> stopped;
    {
        std::lock_guard lock(m_mutex);
        if (m_generation.value != generation || chunk.empty())
            return;
        m_buffer.append(chunk);
        // Measured before complete lines are taken out, so they count towards the limit too.
        if (m_buffer.size() > kBufferLimit) {
            // Comes before stopLocked(), which would otherwise fail the same requests with
            // closed() instead of malformed().
            failPending(std::make_exception_ptr(CodexFailure::malformed()));
            stopped = stopLocked();
            return;
        }
        // A chunk may end anywhere in a line: after the last line break the rest stays in the
        // buffer until more arrives.
        for (auto newline = m_buffer.find('\n'); newline != std::string::npos; newline = m_buffer.find('\n')) {
            const std::string line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            if (!line.empty())
                receiveLine(line, notifications);
        }
    }
    if (onNotification)
        for (const auto& [method, params] : notifications)
            onNotification(method, params);
}

void RPCTransport::receiveLine(const std::string& line, Notifications& notifications)
{
    const auto message = parseWithinDepth(line).value_or(nlohmann::json());
    if (!message.is_object()) {
        // An unreadable line cannot be tied to a request, so all open ones fail. The child keeps
        // running and later lines are still read.
        failPending(std::make_exception_ptr(CodexFailure::malformed()));
        return;
    }
    if (const auto id = requestID(message)) {
        // An id without an open entry is no answer: a request from the server falls through and is
        // reported like a notification.
        if (const auto pending = m_pending.find(*id); pending != m_pending.end()) {
            auto entry = pending->second;
            m_pending.erase(pending);
            const auto error = message.find("error");
            const auto result = message.find("result");
            // An error object wins over a result, while "error": null lets the result count. An
            // error code that is missing or no integer becomes -1.
            if (error != message.end() && error->is_object()) {
                const auto code = error->find("code");
                entry->error = std::make_exception_ptr(CodexFailure::rpc(
                    code != error->end() && code->is_number_integer() ? code->get<std::int64_t>() : -1));
            } else if (result != message.end()) {
                entry->result = result->dump();
            } else {
                entry->error = std::make_exception_ptr(CodexFailure::malformed());
            }
            m_answered.notify_all();
            return;
        }
    }
    const auto method = message.find("method");
    const auto params = message.find("params");
    if (method != message.end() && method->is_string() && params != message.end())
        notifications.emplace_back(method->get<std::string>(), params->dump());
}

// An exit of a replaced or stopped child is ignored. Otherwise open requests fail before onExit
// runs, and onExit runs without the lock so that it may call stop().
void RPCTransport::receiveExit(std::uint64_t generation, int code)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_generation.value != generation)
            return;
        failPending(std::make_exception_ptr(CodexFailure::closed()));
    }
    if (onExit)
        onExit(code);
}

} // namespace tallyvane
