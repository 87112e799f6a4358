/*
 * Replaces the network in weather tests with prepared replies and failures. A test registers them,
 * hands transport() to a client and then reads urls. The returned function points back to this
 * object, which must outlive it. Registration takes no lock, so it belongs before the first
 * request.
 */
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "WeatherCore/WeatherClient.h"

// Answers by URL prefix, the longest matching prefix first, and records every URL asked for. A
// URL without a route is answered 404. `beforeReply` runs inside the request, as a slow network
// would leave room for a cancellation.
class RoutedTransport {
public:
    void on(std::string prefix, long status, std::string body = "{}")
    {
        tallyvane::HttpResponse response;
        response.status = status;
        response.body = std::move(body);
        m_routes.emplace_back(std::move(prefix), std::move(response));
    }
    void failOn(std::string prefix) { m_failing.push_back(std::move(prefix)); }

    tallyvane::WeatherClient::Transport transport()
    {
        return
            [this](const tallyvane::HttpRequest& request, const std::set<std::string>&, std::int64_t, std::stop_token) {
                // Held for the whole call, so requests from several threads run one after another.
                // A beforeReply that calls the transport again would block on this lock.
                std::lock_guard lock(m_mutex);
                urls.push_back(request.url);
                if (beforeReply)
                    beforeReply(request.url);
                // Failures are looked at before routes, so a failing prefix wins even over a
                // longer route. The URL has already been recorded by then.
                for (const auto& prefix : m_failing) {
                    if (request.url.starts_with(prefix))
                        throw tallyvane::TransportError(
                            tallyvane::TransportError::Kind::connection, "connect to 127.0.0.1 failed: refused");
                }
                const tallyvane::HttpResponse* best = nullptr;
                std::size_t bestLength = 0;
                for (const auto& [prefix, response] : m_routes) {
                    // Equal lengths count as better, so registering a prefix again replaces its
                    // earlier reply.
                    if (request.url.starts_with(prefix) && prefix.size() >= bestLength) {
                        best = &response;
                        bestLength = prefix.size();
                    }
                }
                if (best)
                    return *best;
                tallyvane::HttpResponse missing;
                missing.status = 404;
                return missing;
            };
    }

    std::vector<std::string> urls;
    std::function<void(const std::string& url)> beforeReply;

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::string, tallyvane::HttpResponse>> m_routes;
    std::vector<std::string> m_failing;
};
