#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ModelsCore/ClaudeAccounts.h"
#include "Tallyvane/Model/AppModelState.h"

namespace tallyvane {

// What the accounts pane shows for each provider identity, computed from the central model's
// state. Pure; the widget lays it out in this order.
struct AccountCard {
    enum class Buttons { none, signIn, openAndCancel, signOut };

    std::string kind;
    std::string header;
    bool caveat = false; // Gemini's experimental note, in orange
    std::vector<std::pair<std::string, std::string>> values; // labelled rows, in order
    bool statusLineToggle = false; // the Claude card's two switches and own-session row
    Buttons sessionButtons = Buttons::none; // own session, or a further account's sign-in
    bool sessionSignInEnabled = true;
    std::optional<Date> lastReading;
    bool busy = false;
    std::string primaryTitle; // "Check now", "Connect Gemini" or "Reconnect"; empty while busy
    bool primaryEnabled = false;
    bool cancelSignIn = false;
    bool disconnect = false;
    std::optional<std::string> message;
    bool openModelsSettings = false;
};

struct OtherAccountRow {
    std::string id;
    std::string title; // the label with each word capitalised
    std::optional<std::string> email;
    bool connectEnabled = false;

    bool operator==(const OtherAccountRow&) const = default;
};

struct AccountsContent {
    std::vector<AccountCard> cards;
    std::vector<OtherAccountRow> others; // empty: no section

    struct Inputs {
        const AppModelState& state;
        std::function<bool(const std::string& kind)> providerEnabled;
        bool ownSession = false;
        bool claudeLoginURLKnown = false;
    };
    static AccountsContent make(const Inputs& inputs);
};

} // namespace tallyvane
