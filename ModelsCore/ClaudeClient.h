#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "MeterCore/Generation.h"
#include "ModelsCore/ClaudeReading.h"

namespace tallyvane {

class AsyncChild;

// Drives the Claude Code tool ("claude") for one configuration folder: sign-in status, sign-in,
// sign-out, and the allowance windows read through the tool's stream-JSON control messages without
// any model turn. One request at a time per instance; instances run independently.
//
// Thread-safe: the four requests block their caller until the tool has ended (or was stopped);
// cancel() may come from any thread. The tool's output is handled on its reader thread under the
// client's mutex; the callback onLoginURL is called there too and must not call back into the
// client.
class ClaudeClient {
public:
    struct Options {
        // The wait before each "get_usage" request (after the initialisation answer and after
        // each unusable answer).
        std::chrono::milliseconds settleDelay { 5'000 };
        std::chrono::milliseconds deadline { 45'000 };
        std::chrono::milliseconds loginDeadline { 600'000 };
    };

    explicit ClaudeClient(std::optional<std::string> keychainUser = std::nullopt);
    ClaudeClient(std::optional<std::string> keychainUser, Options options);
    ~ClaudeClient();
    ClaudeClient(const ClaudeClient&) = delete;
    ClaudeClient& operator=(const ClaudeClient&) = delete;

    // Receives every sign-in address seen during login(), again after each later chunk of output.
    // Only https addresses on Claude's sign-in hosts are handed on. Set before a request starts.
    std::function<void(const std::string& url)> onLoginURL;

    // Whether `home` (the tool's configuration folder) is signed in: "auth status" prints one JSON
    // object with a Boolean "loggedIn" (the tool exits 1 when signed out).
    bool status(const std::filesystem::path& home, std::stop_token stop = {});
    void login(const std::filesystem::path& home, std::stop_token stop = {});
    void logout(const std::filesystem::path& home, std::stop_token stop = {});
    // The allowance windows. Throws MeterError::unavailable("Claude did not return a quota-only
    // reading.") when the answer showed any cost or model use, or came without windows.
    ClaudeReading usage(const std::filesystem::path& home, std::stop_token stop = {});
    // Ends the running request, if any, with Cancelled and stops the tool.
    void cancel();

    // Shape of the last "rate_limits" object received (member name -> kind), kept across requests.
    std::map<std::string, std::string> lastQuotaShape() const;
    // Compact JSON of the analysis members of the last "rate_limits" object of the current or last
    // request; cleared when a request starts.
    std::optional<std::string> analysisMetadata() const;

    // The tool's environment for `home` (nothing is inherited), without "USER".
    static std::map<std::string, std::string> environment(const std::filesystem::path& home);

private:
    struct Outcome;
    Outcome run(const std::string& mode, const std::filesystem::path& home, std::stop_token stop);
    void launch(std::unique_lock<std::mutex>& lock, const std::filesystem::path& executable,
        const std::filesystem::path& home, const std::filesystem::path& workspace);
    void receiveOutput(std::string_view chunk);
    void receiveDiagnostics(std::string_view chunk);
    void readLines();
    void readAnswer(const std::string& line);
    void receiveExit(int code);
    void requestUsageLater();
    // Throws when the tool cannot be written to, unless it has ended: then its exit decides.
    void sendControlRequest(const std::string& subtype);
    void deliverLoginURL();
    void finish(std::exception_ptr error, bool stopTool);
    void finish(std::string bytes);

    const std::optional<std::string> m_keychainUser;
    const Options m_options;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::map<std::string, std::string> m_lastQuotaShape;
    std::optional<std::string> m_analysisMetadata;
    std::unique_ptr<AsyncChild> m_process; // present while a request runs: the busy marker
    bool m_busy = false;
    Generation m_generation;
    std::optional<std::string> m_resultBytes;
    std::exception_ptr m_resultError;
    std::string m_buffer;
    std::string m_lines;
    std::string m_diagnostics;
    std::string m_mode;
    std::string m_requestID;
    std::string m_stage;
    bool m_confirmed = false;
    std::int64_t m_attempts = 0;
    bool m_inference = false;
    std::optional<std::vector<ClaudeWindow>> m_reading;
    std::optional<std::chrono::steady_clock::time_point> m_settleDue;
};

} // namespace tallyvane
