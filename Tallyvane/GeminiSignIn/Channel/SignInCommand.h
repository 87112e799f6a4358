#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "Tallyvane/GeminiSignIn/GeminiWebWindow.h"

namespace tallyvane {

// What the program tells its sign-in window process, one line each on the process's standard
// input. The first is `start`; the end of the input closes the window and ends the process.
struct SignInCommand {
    enum class Kind { start, present, connection };
    Kind kind = Kind::present;
    GeminiWebSettings settings; // start
    QString text; // connection: the connection line
    bool checkEnabled = false; // connection: whether "Check & Close" may be pressed

    static SignInCommand start(GeminiWebSettings settings);
    static SignInCommand present();
    static SignInCommand connection(QString text, bool checkEnabled);

    // The command as one JSON line, line feed included.
    std::string line() const;
    // None for anything but one well-formed command (unknown or missing members included).
    static std::optional<SignInCommand> read(std::string_view line);
};

} // namespace tallyvane
