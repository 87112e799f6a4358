#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "MeterCore/Generation.h"

namespace tallyvane {

class AsyncChild;

// JSON-RPC with the Codex app server ("codex app-server --listen stdio://") over its standard input
// and output, one JSON object per line. Sends only the methods of allowed(), answers no server
// requests, bounds every request by a time-out and the unread output by 8 MiB, and fails all open
// requests as soon as the stream stops making sense. Errors are CodexFailure values.
//
// Thread-safe: call() blocks only its caller; several calls may be open at once and are answered
// in any order. onNotification and onExit are called on the server's reader thread, without the
// transport's lock held; they may call stop().
class RPCTransport {
public:
    struct Options {
        std::chrono::milliseconds requestTimeout { 25'000 };
    };

    RPCTransport();
    explicit RPCTransport(Options options);
    // Stops the server.
    ~RPCTransport();
    RPCTransport(const RPCTransport&) = delete;
    RPCTransport& operator=(const RPCTransport&) = delete;

    // Every server message that answers no open request: (method, JSON text of "params").
    std::function<void(const std::string& method, const std::string& params)> onNotification;
    // The exit code when the server ends by itself (never after stop()).
    std::function<void(int code)> onExit;

    // Replaces any running server with a new one for `codexHome` and completes the "initialize"
    // handshake. Throws CodexFailure::helperMissing(), transport(), or the handshake's error.
    void start(const std::filesystem::path& codexHome, std::stop_token stop = {});
    // Sends one request and returns the JSON text of its "result". Throws CodexFailure::closed()
    // for a method outside allowed() or without a running server, transport() when the request
    // cannot be written, timeout(), rpc(code), malformed(), or Cancelled when `stop` fires.
    std::string call(const std::string& method, const nlohmann::json& params, std::stop_token stop = {});
    // Stops the server: open requests fail with closed(); onExit is not called.
    void stop();
    // The server's process id while it runs.
    std::optional<pid_t> pid() const;

    static const std::set<std::string>& allowed();

private:
    struct Pending {
        std::optional<std::string> result;
        std::exception_ptr error;
    };
    using Notifications = std::vector<std::pair<std::string, std::string>>;

    void receive(std::uint64_t generation, std::string_view chunk);
    void receiveLine(const std::string& line, Notifications& notifications);
    void receiveExit(std::uint64_t generation, int code);
    void send(const nlohmann::json& message);
    void failPending(const std::exception_ptr& error);
    // The stop steps; the child is handed back to be destroyed outside the lock.
    std::shared_ptr<AsyncChild> stopLocked();

    const Options m_options;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_answered;
    Generation m_generation;
    std::shared_ptr<AsyncChild> m_process;
    std::string m_buffer;
    std::map<std::int64_t, std::shared_ptr<Pending>> m_pending;
    std::int64_t m_nextID = 0;
};

} // namespace tallyvane
