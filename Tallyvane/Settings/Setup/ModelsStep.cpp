/*
 * Builds the page that connects Claude and Codex, one card for each. Nothing on a card is updated
 * in place: a change ends in rebuild(), which throws the cards away and draws them again from the
 * model's state, the probes and the Codex login's two members, m_codexSignIn and m_codexMessage.
 * Those members must therefore be set before rebuild() is called. A Codex login can finish in two
 * ways, by its process ending or by the poll finding credentials, and both lead to signedIn(). The
 * Claude actions are passed to the model instead.
 */
#include "Tallyvane/Settings/Setup/ModelsStep.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "ModelsCore/ClaudeStatusLine.h"
#include "ModelsCore/CodexUsage.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Settings/AccountsRedraw.h"
#include "Tallyvane/Settings/SettingsForm.h"
#include "Tallyvane/Settings/Setup/CodexSignIn.h"
#include "Tallyvane/Settings/Setup/ModelsStepStates.h"
#include "Tallyvane/Settings/Setup/SetupParts.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"

namespace tallyvane {

namespace {

constexpr const char* kClaudeCodePage = "https://docs.anthropic.com/en/docs/claude-code/setup";
constexpr const char* kCodexCLIPage = "https://github.com/openai/codex";

QLabel* callout(const QString& text, QWidget* parent)
{
    QLabel* label = SettingsForm::text(text, parent);
    TextStyles::applyColor(*label, Tone::secondary);
    return label;
}

} // namespace

bool ModelsStep::openInBrowser(const std::string& page)
{
    return WebLink::open(page);
}

ModelsStep::Probes ModelsStep::Probes::system()
{
    // openPage is not named here, so it keeps its default, openInBrowser. The home directory is
    // looked up on each call to locate, not once.
    return { .locate
        = [](InstalledTools::Tool tool) { return InstalledTools::locate(tool, QDir::homePath().toStdString()); },
        .codexSignedIn =
            [] {
                try {
                    // Credentials with an empty access token also count as not signed in.
                    return !CodexUsage::credentials(CodexUsage::home()).accessToken.empty();
                } catch (const std::exception&) {
                    return false; // unreadable counts as not signed in
                }
            },
        .statusLineInstalled = [] { return ClaudeStatusLine::isInstalled(); } };
}

ModelsStep::ModelsStep(AppModel& model, Probes probes, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_probes(std::move(probes))
    , m_cards(new QVBoxLayout)
{
    const StepPage page = makeStepPage(this, QStringLiteral("Connect your AI tools"),
        QStringLiteral("Tallyvane shows how much of your Claude and Codex allowances you've used and when they reset. "
                       "It uses the sign-ins you already have and never reads your prompts or conversations."));
    auto* layout = page.layout;
    makeScrollingPage(*page.scroll);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(18);
    // This must come before the first rebuild(), because m_cards->parentWidget() is null until the
    // layout belongs to a page.
    layout->addLayout(m_cards);
    layout->addStretch(1);

    // The timer runs for as long as the step exists, even with no login under way; pollTick()
    // returns early in that case.
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &ModelsStep::pollTick);
    m_poll.start();
    // Redraws come from the model through this callback; the direct call below draws the cards for
    // the first time.
    AccountsRedraw::follow(m_model, *this, [this] { rebuild(); });
    rebuild();
}

// Leaving the step ends the login it started.
ModelsStep::~ModelsStep()
{
    // The login may already be gone, and then the pointer is null. The object itself is a child of
    // the step and is deleted with it.
    if (m_codexSignIn)
        m_codexSignIn->terminate();
}

// Draws the whole page again. Widget pointers from an earlier pass must not be kept, since the
// cards and their rows are replaced each time.
void ModelsStep::rebuild()
{
    clearLayout(m_cards);
    QWidget* host = m_cards->parentWidget();
    if (!m_model.state().settings.models.collect) {
        auto* turnOn = new QPushButton(QStringLiteral("Turn on the Models meter"), host);
        connect(turnOn, &QPushButton::clicked, this, [this] {
            // The settings are copied, changed in one field and handed back whole, so the other
            // settings keep their present values.
            AppSettings settings = m_model.state().settings;
            settings.models.collect = true;
            m_model.setSettings(std::move(settings));
        });
        auto* row = new QHBoxLayout;
        row->addWidget(turnOn);
        row->addStretch(1);
        auto* holder = new QWidget(host);
        holder->setLayout(row);
        row->setContentsMargins(0, 0, 0, 0);
        m_cards->addWidget(holder);
    }
    m_cards->addWidget(claudeCard());
    m_cards->addWidget(codexCard());
}

QWidget* ModelsStep::claudeCard()
{
    const auto& state = m_model.state();
    // Both facts are read once per drawing, so the badge, the switch and the session row agree
    // with each other.
    const bool statusLine = m_probes.statusLineInstalled();
    const bool ownSession = m_model.claudeOwnSession();
    auto* card = new SetupCard(QStringLiteral("Claude"), QStringLiteral("sparkle"),
        ModelsStepStates::claudeState(state, statusLine, ownSession), m_cards->parentWidget());
    QVBoxLayout* content = card->content();
    // The sign-in row is offered only when Claude Code is found; otherwise the card holds just the
    // install link and any message.
    if (m_probes.locate(InstalledTools::Tool::claude)) {
        auto* statusLineSwitch = new CaptionedSwitch(QStringLiteral("Read limits from Claude Code (recommended)"),
            QStringLiteral("Adds a small command to Claude Code's status line that saves the limits it already "
                           "reports. Your existing status line keeps working. Updates whenever you use Claude Code."),
            2, card);
        QCheckBox* toggle = statusLineSwitch->toggle();
        toggle->setChecked(statusLine);
        // clicked is sent for the user's own action and not by setChecked(), so drawing the switch
        // from the current state never writes that state back.
        connect(toggle, &QCheckBox::clicked, this, [this](bool on) { m_model.setClaudeStatusLine(on); });
        content->addWidget(statusLineSwitch);
        content->addWidget(DashboardParts::divider(card));
        content->addLayout(ownSessionRow(card, ownSession));
    } else {
        content->addWidget(callout(QStringLiteral("Claude's limits come from Claude Code, which isn't on this "
                                                  "computer. Install Claude Code, then come back to this step."),
            card));
        addInstallLink(QStringLiteral("Get Claude Code"), kClaudeCodePage, card, content);
    }
    // The model's message for Claude goes last on the card, whichever branch was taken above.
    if (const auto message = state.modelMessages.find("claude"); message != state.modelMessages.end())
        content->addWidget(SettingsForm::footnote(QString::fromStdString(message->second), card));
    return card;
}

// "Want a reading right now?" and the program's own Claude session: signed in, signing in, or a
// button that signs in.
QHBoxLayout* ModelsStep::ownSessionRow(QWidget* card, bool ownSession)
{
    auto* sessionRow = new QHBoxLayout;
    sessionRow->addWidget(makeCaptioned(QStringLiteral("Want a reading right now?"),
                              QStringLiteral("Sign in to Claude for Tallyvane in your browser. It keeps its own "
                                             "separate sign-in."),
                              2, card),
        1);
    // An existing session wins over a busy mark: if both are present the row says "Signed in" and
    // offers no Cancel.
    if (ownSession) {
        // The text in the green that reads on the card; the symbol keeps the bright one.
        sessionRow->addWidget(makeSymbolMark(
            "checkmark.circle.fill", [] { return systemColor(SystemColor::green); }, 13, card));
        QLabel* signedIn = SettingsForm::text(QStringLiteral("Signed in"), card);
        TextStyles::applyColor(*signedIn, MeterChartStyle::green());
        sessionRow->addWidget(signedIn);
    } else if (m_model.state().modelBusy.contains("claude")) {
        sessionRow->addWidget(makeSpinner(card));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), card);
        connect(cancel, &QPushButton::clicked, this, [this] { m_model.cancelSignIn("claude"); });
        sessionRow->addWidget(cancel);
    } else {
        auto* signIn = new QPushButton(QStringLiteral("Sign In\u2026"), card);
        connect(signIn, &QPushButton::clicked, this, [this] { m_model.signInClaude(); });
        sessionRow->addWidget(signIn);
    }
    return sessionRow;
}

// The lambda keeps the bare page pointer, so callers must pass text that outlives the card, as the
// two constants above do.
void ModelsStep::addInstallLink(const QString& title, const char* page, QWidget* card, QVBoxLayout* content)
{
    auto* link = new QCommandLinkButton(title, card);
    // Without a browser Qt only writes a line to standard error: the card says it instead.
    auto* note
        = callout(QStringLiteral("No web browser opened the page. Its address: %1").arg(QLatin1String(page)), card);
    note->setObjectName(QStringLiteral("pageNotOpened"));
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note->hide();
    // The note is the connection's context object, so the connection ends when the card is
    // cleared. A later click that does open a browser hides the note again.
    connect(
        link, &QCommandLinkButton::clicked, note, [this, note, page] { note->setVisible(!m_probes.openPage(page)); });
    content->addWidget(link);
    content->addWidget(note);
}

QWidget* ModelsStep::codexCard()
{
    const bool signedIn = m_probes.codexSignedIn();
    auto* card = new SetupCard(QStringLiteral("Codex"), QStringLiteral("chevron.left.forwardslash.chevron.right"),
        ModelsStepStates::codexState(m_model.state(), signedIn), m_cards->parentWidget());
    QVBoxLayout* content = card->content();
    // Credentials are checked before the program: with a sign-in present the card asks for nothing
    // more, even if the Codex CLI is not found.
    if (signedIn) {
        content->addWidget(
            callout(QStringLiteral("Using the Codex sign-in already on this computer, read-only."), card));
    } else if (m_probes.locate(InstalledTools::Tool::codex)) {
        content->addLayout(codexSignInRow(card));
    } else {
        content->addWidget(callout(QStringLiteral("Codex's limits come from the Codex CLI, which isn't on this "
                                                  "computer. Install it, sign in, then come back to this step."),
            card));
        addInstallLink(QStringLiteral("Get the Codex CLI"), kCodexCLIPage, card, content);
    }
    // This text belongs to the step and not to the model, so it survives rebuilds but is lost when
    // the step is deleted.
    if (m_codexMessage)
        content->addWidget(SettingsForm::footnote(QString::fromStdString(*m_codexMessage), card));
    return card;
}

// Codex's sign-in: a button that starts its login, or its progress and Cancel while it runs.
QHBoxLayout* ModelsStep::codexSignInRow(QWidget* card)
{
    auto* row = new QHBoxLayout;
    row->addWidget(callout(QStringLiteral("Sign in with your ChatGPT account. Codex opens the sign-in page in "
                                          "your browser; this updates as soon as you're done."),
                       card),
        1);
    // The running login alone decides between the two forms of the row. While it runs there is no
    // Sign In button, so the page cannot start a second one.
    if (m_codexSignIn) {
        row->addWidget(makeSpinner(card));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), card);
        connect(cancel, &QPushButton::clicked, this, &ModelsStep::cancelCodexSignIn);
        row->addWidget(cancel);
    } else {
        auto* signIn = new QPushButton(QStringLiteral("Sign In\u2026"), card);
        connect(signIn, &QPushButton::clicked, this, &ModelsStep::startCodexSignIn);
        row->addWidget(signIn);
    }
    return row;
}

// Looks the program up again, as it may have been removed since the card was drawn; in that case
// nothing happens and the card stays as it is.
void ModelsStep::startCodexSignIn()
{
    const auto executable = m_probes.locate(InstalledTools::Tool::codex);
    if (!executable)
        return;
    try {
        auto* process = new CodexSignIn(*executable, this);
        // The handler carries its own process pointer so that codexSignInEnded() can tell which
        // login has ended.
        connect(process, &CodexSignIn::ended, this, [this, process] { codexSignInEnded(process); });
        // Set only once the login object exists. If its constructor throws, the catch below
        // records the reason and the redrawn row still offers Sign In.
        m_codexSignIn = process;
        m_codexMessage = "Finish signing in in your browser\u2026";
    } catch (const std::exception& error) {
        m_codexMessage = std::string("Couldn't start Codex: ") + error.what();
    }
    rebuild();
}

// With no login running this still clears the message and redraws the card.
void ModelsStep::cancelCodexSignIn()
{
    if (m_codexSignIn) {
        m_codexSignIn->terminate();
        // Deletion waits for the event loop, so the object is not destroyed while its own code may
        // still be on the call stack.
        m_codexSignIn->deleteLater();
    }
    m_codexSignIn = nullptr;
    m_codexMessage.reset();
    rebuild();
}

void ModelsStep::pollTick()
{
    // The order matters: credentials are read only while a login runs, so an idle tick costs no
    // lookup. Once they appear, the login process is no longer needed and is ended here rather
    // than waited for.
    if (!m_codexSignIn || !m_probes.codexSignedIn())
        return;
    m_codexSignIn->terminate();
    m_codexSignIn->deleteLater();
    m_codexSignIn = nullptr;
    signedIn();
}

void ModelsStep::codexSignInEnded(CodexSignIn* process)
{
    // An older login's end never clears a newer one.
    if (m_codexSignIn == process) {
        m_codexSignIn = nullptr;
        process->deleteLater();
    }
    // The credentials decide the outcome, not how the process ended: a login that closed without
    // leaving any just redraws the card with the sign-in row.
    if (m_probes.codexSignedIn())
        signedIn();
    else
        rebuild();
}

// Shared end of both routes. The message is set first because rebuild() puts it on the card, and
// the model is told to look for accounts so that it learns of the new sign-in.
void ModelsStep::signedIn()
{
    m_codexMessage = "Signed in.";
    m_model.detectAccounts(true);
    rebuild();
}

} // namespace tallyvane
