#include "Tallyvane/Settings/AccountsPane.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ModelsCore/ClaudeStatusLine.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Settings/AccountsRedraw.h"
#include "Tallyvane/Settings/SettingsContext.h"
#include "Tallyvane/Settings/SettingsForm.h"

namespace tallyvane {

namespace {

QPushButton* accountButton(const QString& title, QWidget* parent, std::function<void()> action)
{
    auto* button = new QPushButton(title, parent);
    QObject::connect(button, &QPushButton::clicked, parent, std::move(action));
    return button;
}

QString readingTime(Date date)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(seconds), QLocale::ShortFormat);
}

} // namespace

AccountsPane::AccountsPane(const SettingsContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    AccountsRedraw::follow(m_context.model, *this, [this] { rebuild(); });
    rebuild();
}

void AccountsPane::rebuild()
{
    AppModel& model = m_context.model;
    m_content = AccountsContent::make({ .state = model.state(),
        .providerEnabled = [&model](const std::string& kind) { return model.isProviderEnabled(kind); },
        .ownSession = model.claudeOwnSession(),
        .claudeLoginURLKnown = model.claudeLoginURL().has_value() });
    clearLayout(m_layout);
    for (const AccountCard& each : m_content.cards)
        m_layout->addWidget(card(each));
    if (!m_content.others.empty())
        m_layout->addWidget(others());
}

QWidget* AccountsPane::card(const AccountCard& card)
{
    AppModel& model = m_context.model;
    const std::string kind = card.kind;
    QGroupBox* box = SettingsForm::section(QString::fromStdString(card.header), this);
    QFormLayout* rows = SettingsForm::rows(box);
    if (card.caveat) {
        QLabel* caveat = SettingsForm::footnote(
            QString::fromUtf8(ModelKind::geminiCaveat.data(), qsizetype(ModelKind::geminiCaveat.size())), box);
        caveat->setStyleSheet(QStringLiteral("color: #c77700;"));
        rows->addRow(caveat);
    }
    if (card.statusLineToggle) {
        auto* statusLine = SettingsForm::toggle(QStringLiteral("Claude Code status line"), box);
        statusLine->setChecked(ClaudeStatusLine::isInstalled());
        connect(statusLine, &QCheckBox::clicked, this, [&model](bool on) { model.setClaudeStatusLine(on); });
        rows->addRow(statusLine);
        rows->addRow(SettingsForm::footnote(
            QStringLiteral("Claude Code reports its own 5-hour and weekly limits to its status line. This adds a "
                           "small command to Claude Code's settings that saves those figures for Tallyvane, then "
                           "runs any status line you already had. It updates while Claude Code is in use."),
            box));
        auto* live = SettingsForm::toggle(QStringLiteral("Live check"), box);
        live->setChecked(model.claudeLiveCheck());
        connect(live, &QCheckBox::clicked, this, [&model](bool on) { model.setClaudeLiveCheck(on); });
        rows->addRow(live);
        rows->addRow(SettingsForm::footnote(
            QStringLiteral("Reads the sign-in Claude Code keeps in ~/.claude/.credentials.json and asks "
                           "Anthropic for your usage directly, at most every 5 minutes. It doesn't save or change "
                           "the sign-in. Anthropic's terms restrict other apps using Claude sign-ins, so this is off "
                           "unless you choose it."),
            box));
    }
    for (const auto& [label, value] : card.values) {
        rows->addRow(QString::fromStdString(label), SettingsForm::text(QString::fromStdString(value), box));
        if (label == "Account")
            rows->addRow(SettingsForm::footnote(
                QStringLiteral("Tallyvane runs your installed Claude Code with this account's own sign-in to read "
                               "its limits. It never signs you out. Local token and project history is only counted "
                               "for your main Claude account."),
                box));
        else if (label == "Source")
            rows->addRow(SettingsForm::footnote(
                QStringLiteral("Tallyvane reads the sign-in the ChatGPT app or Codex CLI already keeps on this "
                               "computer, and never changes it. If ChatGPT can't be reached it uses the limits Codex "
                               "records in its own logs."),
                box));
        else if (label == "Tallyvane sign-in")
            rows->addRow(SettingsForm::footnote(
                QStringLiteral("A fallback for when neither of the above has fresh figures, for example if you use "
                               "Claude Code only inside the Claude app. Tallyvane runs your installed Claude Code "
                               "with its own separate sign-in to read the limits."),
                box));
    }
    if (card.sessionButtons != AccountCard::Buttons::none) {
        auto* row = new QHBoxLayout;
        const bool own = kind == "claude";
        switch (card.sessionButtons) {
        case AccountCard::Buttons::signOut:
            row->addWidget(SettingsForm::destructiveButton(QStringLiteral("Sign out of Tallyvane's session"), box));
            connect(qobject_cast<QPushButton*>(row->itemAt(0)->widget()), &QPushButton::clicked, this,
                [&model] { model.signOutClaude(); });
            break;
        case AccountCard::Buttons::openAndCancel:
            row->addWidget(accountButton(
                QStringLiteral("Open sign-in page"), box, [&model, kind] { model.openSignInPage(kind); }));
            row->addWidget(accountButton(QStringLiteral("Cancel"), box, [&model, kind] { model.cancelSignIn(kind); }));
            break;
        case AccountCard::Buttons::signIn: {
            QPushButton* signIn = own
                ? accountButton(QStringLiteral("Sign in for Tallyvane\u2026"), box, [&model] { model.signInClaude(); })
                : accountButton(
                    QStringLiteral("Sign in\u2026"), box, [&model, kind] { model.signInClaudeAccount(kind); });
            signIn->setEnabled(!own || card.sessionSignInEnabled);
            row->addWidget(signIn);
            break;
        }
        case AccountCard::Buttons::none:
            break;
        }
        row->addStretch(1);
        rows->addRow(row);
    }
    if (card.lastReading)
        rows->addRow(QStringLiteral("Last reading"), SettingsForm::text(readingTime(*card.lastReading), box));
    auto* actions = new QHBoxLayout;
    if (card.busy) {
        auto* progress = new QProgressBar(box);
        progress->setRange(0, 0);
        progress->setMaximumWidth(60);
        actions->addWidget(progress);
        if (card.cancelSignIn)
            actions->addWidget(
                accountButton(QStringLiteral("Cancel sign-in"), box, [&model] { model.cancelSignIn("gemini"); }));
    } else {
        QPushButton* primary = accountButton(
            QString::fromStdString(card.primaryTitle), box, [&model, kind] { model.connectProvider(kind); });
        primary->setEnabled(card.primaryEnabled);
        actions->addWidget(primary);
    }
    actions->addStretch(1);
    if (card.disconnect) {
        QPushButton* disconnect = SettingsForm::destructiveButton(QStringLiteral("Disconnect\u2026"), box);
        connect(disconnect, &QPushButton::clicked, this, [this, kind] { emit disconnectAsked(ModelKind { kind }); });
        actions->addWidget(disconnect);
    }
    rows->addRow(actions);
    if (card.message)
        rows->addRow(SettingsForm::footnote(QString::fromStdString(*card.message), box));
    if (card.openModelsSettings) {
        auto* link = new QCommandLinkButton(QStringLiteral("Open Models settings"), box);
        connect(link, &QCommandLinkButton::clicked, this, [&model] { model.setSettingsSection("models"); });
        rows->addRow(link);
    }
    return box;
}

QWidget* AccountsPane::others()
{
    AppModel& model = m_context.model;
    QGroupBox* box = SettingsForm::section(QStringLiteral("Other Claude accounts on this computer"), this);
    QFormLayout* rows = SettingsForm::rows(box);
    for (const OtherAccountRow& other : m_content.others) {
        auto* value = new QHBoxLayout;
        if (other.email)
            value->addWidget(SettingsForm::footnote(QString::fromStdString(*other.email), box));
        const std::string id = other.id;
        QPushButton* connectButton = accountButton(QStringLiteral("Connect"), box, [&model, id] {
            for (const ClaudeAccount& account : model.state().claudeAccountsFound)
                if (account.id == id)
                    return model.connectClaudeAccount(account);
        });
        connectButton->setEnabled(other.connectEnabled);
        value->addWidget(connectButton);
        rows->addRow(SettingsForm::text(QString::fromStdString(other.title), box), value);
    }
    rows->addRow(SettingsForm::footnote(QStringLiteral("Claude Code accounts kept in their own folders. Connect one "
                                                       "to show its limits alongside your main account."),
        box));
    return box;
}

} // namespace tallyvane
