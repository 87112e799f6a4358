#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelsCore/HttpCookie.h"

namespace tallyvane {

// What the sign-in window process tells the program, one line each on its standard output.
struct SignInEvent {
    enum class Kind {
        // "Check & Close" was pressed.
        check,
        // The window closed (by hand or at the end of the input); the process ends next.
        closed,
        // The profile's Google session cookies changed; `cookies` holds all of them now.
        cookies,
        // The window could not be made; `text` says why.
        failed,
    };
    Kind kind = Kind::closed;
    std::vector<HttpCookie> cookies;
    std::string text;

    // More cookies than a session ever holds: a message with more is refused.
    static constexpr std::size_t kCookieLimit = 64;

    bool operator==(const SignInEvent&) const = default;

    static SignInEvent check() { return { Kind::check, {}, {} }; }
    static SignInEvent closed() { return { Kind::closed, {}, {} }; }
    static SignInEvent sessionCookies(std::vector<HttpCookie> cookies)
    {
        return { Kind::cookies, std::move(cookies), {} };
    }
    static SignInEvent failed(std::string text) { return { Kind::failed, {}, std::move(text) }; }

    // The event as one JSON line, line feed included.
    std::string line() const;
    // None for anything but one well-formed event (unknown or missing members, a non-finite
    // expiry and too many cookies included).
    static std::optional<SignInEvent> read(std::string_view line);
};

} // namespace tallyvane
