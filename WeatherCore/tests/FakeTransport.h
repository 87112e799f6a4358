/*
 * Stands in for the network under a weather client: a test queues replies, hands transport() to
 * the client and afterwards reads what was asked for. Replies are used up in the order they were
 * queued, and requests and limits grow together, so the same index in both belongs to one call.
 */
#pragma once

#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "WeatherCore/WeatherClient.h"

// Plays back scripted responses and records every request the weather client sends.
class FakeTransport {
public:
    void reply(long status, std::string body = "{}", std::vector<std::pair<std::string, std::string>> headers = {})
    {
        tallyvane::HttpResponse response;
        response.status = status;
        response.body = std::move(body);
        response.headers = std::move(headers);
        m_replies.push_back(std::move(response));
    }
    void fail() { m_failNext = true; }

    // The lambda keeps a pointer to this object, so the fake must outlive the client that holds
    // the transport and must not be moved meanwhile.
    tallyvane::WeatherClient::Transport transport()
    {
        return [this](const tallyvane::HttpRequest& request, const std::set<std::string>&, std::int64_t limit,
                   std::stop_token) {
            requests.push_back(request);
            limits.push_back(limit);
            // Checked before the queue, so a failing call leaves the queued replies for later
            // calls. The request is already recorded by then.
            if (m_failNext) {
                m_failNext = false;
                throw tallyvane::TransportError(tallyvane::TransportError::Kind::connection, "connection refused");
            }
            if (m_replies.empty())
                throw std::logic_error("unexpected request to " + request.url);
            auto response = std::move(m_replies.front());
            m_replies.pop_front();
            return response;
        };
    }

    // Compares names exactly, including case, and returns the first match. An index past the
    // recorded requests throws std::out_of_range.
    std::optional<std::string> header(std::size_t index, std::string_view name) const
    {
        for (const auto& [key, value] : requests.at(index).headers) {
            if (key == name)
                return value;
        }
        return std::nullopt;
    }

    std::vector<tallyvane::HttpRequest> requests;
    std::vector<std::int64_t> limits;

private:
    std::deque<tallyvane::HttpResponse> m_replies;
    bool m_failNext = false;
};
