/*
 * Turns the model state into plain data for the accounts pane: a card for each model kind and a
 * row for each Claude account found but not yet connected. For each kind, make lets addSource
 * describe the sign-in or connection, then sets the last reading, buttons and message from the
 * same state. Being busy affects both steps, as it helps choose the session buttons and takes away
 * the main button's title.
 */
#include "Tallyvane/Settings/AccountsContent.h"

#include "Tallyvane/Model/ModelKind.h"

namespace tallyvane {

namespace {

void addSource(AccountCard& card, const ModelKind& kind, const AccountsContent::Inputs& inputs, bool mayCollect)
{
    const AppModelState& state = inputs.state;
    const bool busy = state.modelBusy.contains(card.kind);
    if (kind.isClaudeAccount()) {
        card.values.emplace_back("Account", kind.planName());
        // Session buttons appear here only while the account needs a sign-in. Open and cancel also
        // require a sign-in under way with a known URL; otherwise a new one is offered.
        if (state.claudeAccountsNeedingSignIn.contains(card.kind))
            card.sessionButtons = busy && state.claudeAccountLoginURLs.contains(card.kind)
                ? AccountCard::Buttons::openAndCancel
                : AccountCard::Buttons::signIn;
    } else if (card.kind == "codex") {
        card.values.emplace_back("Source", "Your Codex sign-in");
    } else if (card.kind == "claude") {
        card.statusLineToggle = true;
        card.values.emplace_back("Tallyvane sign-in", inputs.ownSession ? "Signed in" : "Not signed in");
        // An existing session comes first, so sign-out is offered even while the card is busy.
        if (inputs.ownSession)
            card.sessionButtons = AccountCard::Buttons::signOut;
        else if (busy && inputs.claudeLoginURLKnown)
            card.sessionButtons = AccountCard::Buttons::openAndCancel;
        else
            card.sessionButtons = AccountCard::Buttons::signIn;
        card.sessionSignInEnabled = mayCollect;
    } else {
        card.values.emplace_back("Connection", state.connected.contains(card.kind) ? "Connected" : "Not connected");
    }
}

} // namespace

AccountsContent AccountsContent::make(const Inputs& inputs)
{
    const AppModelState& state = inputs.state;
    AccountsContent content;
    for (const ModelKind& kind : ModelKind::all()) {
        AccountCard card;
        card.kind = kind.rawValue;
        const bool gemini = card.kind == "gemini";
        const bool connected = state.connected.contains(card.kind);
        // Both the general switch and the provider's own must be on. If either is off, the main
        // button is disabled and the card offers the models settings instead.
        const bool mayCollect = state.settings.models.collect && inputs.providerEnabled(card.kind);
        card.header = gemini ? "Gemini \u00b7 Experimental" : kind.displayName();
        card.caveat = gemini;
        addSource(card, kind, inputs, mayCollect);
        if (const auto reading = state.modelReadings.find(card.kind); reading != state.modelReadings.end())
            card.lastReading = reading->second.observed;
        card.busy = state.modelBusy.contains(card.kind);
        // The main title stays empty while busy. Only a Gemini card that is not yet connected can
        // be cancelled here; Claude sign-ins are cancelled through the session buttons.
        if (card.busy)
            card.cancelSignIn = gemini && !connected;
        else
            card.primaryTitle = gemini ? (connected ? "Reconnect" : "Connect Gemini") : "Check now";
        card.primaryEnabled = mayCollect;
        card.disconnect = (gemini || kind.isClaudeAccount()) && connected;
        if (const auto message = state.modelMessages.find(card.kind); message != state.modelMessages.end())
            card.message = message->second;
        card.openModelsSettings = !mayCollect;
        content.cards.push_back(std::move(card));
    }
    for (const ClaudeAccount& account : state.claudeAccountsFound) {
        // Connections are stored under a prefixed id, so an account with the id work is looked up
        // as claude.work. Skipping it keeps a connected account from being offered again.
        if (state.connected.contains("claude." + account.id))
            continue;
        content.others.push_back({ .id = account.id,
            .title = ModelKind::capitalized(account.label),
            .email = account.email,
            .connectEnabled = state.settings.models.collect });
    }
    return content;
}

} // namespace tallyvane
