/*
 * Draws one section per provider identity from a computed AccountsContent and keeps those sections
 * alive between redraws. A click calls the AppModel directly; the model's change signal later
 * brings a redraw, which computes the content afresh, pairs each account card with the widget
 * already made for that kind, and writes the new state into it. Widgets are made anew when the
 * kind is new or its rows differ, and the layout is touched just when the list of widgets changes.
 * The section of unconnected Claude accounts has no such pairing: it is thrown away and rebuilt
 * when its list changes.
 */
#include "Tallyvane/Settings/AccountsPane.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "ModelsCore/ClaudeStatusLine.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/ReadingOrder.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Settings/AccountsRedraw.h"
#include "Tallyvane/Settings/SettingsContext.h"
#include "Tallyvane/Settings/SettingsForm.h"

namespace tallyvane {

namespace {

// The parent is also the connection's context, so the action cannot run once the parent is
// destroyed. What the action captures by reference must live at least as long as the parent.
QPushButton* accountButton(const QString& title, QWidget* parent, std::function<void()> action)
{
    auto* button = new QPushButton(title, parent);
    QObject::connect(button, &QPushButton::clicked, parent, std::move(action));
    return button;
}

// Writes just a text that differs, so a redraw with the same state leaves the button alone.
void setText(QAbstractButton& button, const QString& text)
{
    if (button.text() != text)
        button.setText(text);
}

void setText(QLabel& label, const QString& text)
{
    if (label.text() != text)
        label.setText(text);
}

// A row of buttons in a form, as one widget the form can show or hide.
QWidget* buttonRow(QWidget* parent, QHBoxLayout*& layout)
{
    // The row owns the layout it hands back through `layout`; buttons added there can be hidden
    // singly, while the form hides the row as a whole.
    auto* row = new QWidget(parent);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return row;
}

// A row of `label` and a text the caller fills. The form makes the label as it takes the row, so the
// value joins the parent only then: screen readers meet the children in the order they joined.
QLabel* valueRow(QFormLayout& rows, const QString& label)
{
    QLabel* value = SettingsForm::text({});
    rows.addRow(label, value);
    return value;
}

} // namespace

// One provider identity's section. Every control it may show is made once, for its kind; each
// redraw sets their texts, states and which of them show.
class AccountsPane::Card : public QGroupBox {
public:
    Card(AccountsPane& pane, const AccountCard& card)
        : QGroupBox(QString::fromStdString(card.header), &pane)
        , m_kind(card.kind)
        , m_shape(shape(card))
    {
        AppModel& model = pane.m_context.model;
        // Copied because the click handlers run long after this constructor, when `card`, an
        // element of the pane's m_content, has been replaced by a later redraw.
        const std::string kind = card.kind;
        auto* rows = new QFormLayout(this);
        rows->setRowWrapPolicy(QFormLayout::WrapLongRows);
        rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        m_rows = rows;
        if (card.caveat) {
            QLabel* caveat = SettingsForm::footnote(
                QString::fromUtf8(ModelKind::geminiCaveat.data(), qsizetype(ModelKind::geminiCaveat.size())), this);
            // The orange that reads as text in either appearance (the bright one is pale on a light
            // pane). A footnote draws in the placeholder role, which the orange would not reach.
            caveat->setForegroundRole(QPalette::WindowText);
            TextStyles::applyColor(*caveat, MeterChartStyle::orange());
            rows->addRow(caveat);
        }
        if (card.statusLineToggle) {
            m_statusLine = SettingsForm::toggle(QStringLiteral("Claude Code status line"), this);
            // `clicked` comes from the user alone. With `toggled`, the setChecked() calls in set()
            // would write the state back to the model during a redraw.
            connect(m_statusLine, &QCheckBox::clicked, this, [&model](bool on) { model.setClaudeStatusLine(on); });
            rows->addRow(m_statusLine);
            rows->addRow(SettingsForm::footnote(
                QStringLiteral("Claude Code reports its own 5-hour and weekly limits to its status line. This adds a "
                               "small command to Claude Code's settings that saves those figures for Tallyvane, then "
                               "runs any status line you already had. It updates while Claude Code is in use."),
                this));
            m_live = SettingsForm::toggle(QStringLiteral("Live check"), this);
            connect(m_live, &QCheckBox::clicked, this, [&model](bool on) { model.setClaudeLiveCheck(on); });
            rows->addRow(m_live);
            rows->addRow(SettingsForm::footnote(
                QStringLiteral(
                    "Reads the sign-in Claude Code keeps in ~/.claude/.credentials.json and asks "
                    "Anthropic for your usage directly, at most every 5 minutes. It doesn't save or change "
                    "the sign-in. Anthropic's terms restrict other apps using Claude sign-ins, so this is off "
                    "unless you choose it."),
                this));
        }
        // m_values takes the labels in the order of card.values, and set() fills them by the same
        // index. The footnotes are chosen by the label's exact text, so a label renamed where the
        // content is made loses its footnote without any error.
        for (const auto& [label, value] : card.values) {
            m_values.push_back(valueRow(*rows, QString::fromStdString(label)));
            if (label == "Account")
                rows->addRow(SettingsForm::footnote(
                    QStringLiteral("Tallyvane runs your installed Claude Code with this account's own sign-in to read "
                                   "its limits. It never signs you out. Local token and project history is only "
                                   "counted for your main Claude account."),
                    this));
            else if (label == "Source")
                rows->addRow(SettingsForm::footnote(
                    QStringLiteral("Tallyvane reads the sign-in the Codex CLI already keeps on this "
                                   "computer, and never changes it. If ChatGPT can't be reached it uses the limits "
                                   "Codex records in its own logs."),
                    this));
            else if (label == "Tallyvane sign-in")
                rows->addRow(SettingsForm::footnote(
                    QStringLiteral("A fallback for when neither of the above has fresh figures. Tallyvane runs your "
                                   "installed Claude Code with its own separate sign-in to read the limits."),
                    this));
        }

        // All four session buttons are made now and set() picks which show, so a step in the
        // sign-in does not need a new card.
        QHBoxLayout* session = nullptr;
        m_session = buttonRow(this, session);
        m_signOut = SettingsForm::destructiveButton(QStringLiteral("Sign out of Tallyvane's session"), m_session);
        connect(m_signOut, &QPushButton::clicked, this, [&model] { model.signOutClaude(); });
        session->addWidget(m_signOut);
        m_openPage = accountButton(
            QStringLiteral("Open sign-in page"), m_session, [&model, kind] { model.openSignInPage(kind); });
        session->addWidget(m_openPage);
        m_cancel = accountButton(QStringLiteral("Cancel"), m_session, [&model, kind] { model.cancelSignIn(kind); });
        session->addWidget(m_cancel);
        // The main account has its own sign-in call without arguments; any other kind passes
        // itself along to say which account is signing in.
        m_signIn = kind == "claude" ? accountButton(
                       QStringLiteral("Sign in for Tallyvane\u2026"), m_session, [&model] { model.signInClaude(); })
                                    : accountButton(QStringLiteral("Sign in\u2026"), m_session,
                                        [&model, kind] { model.signInClaudeAccount(kind); });
        session->addWidget(m_signIn);
        session->addStretch(1);
        rows->addRow(m_session);

        m_lastReading = valueRow(*rows, QStringLiteral("Last reading"));

        QHBoxLayout* actions = nullptr;
        auto* actionRow = buttonRow(this, actions);
        m_progress = new QProgressBar(actionRow);
        // An empty range turns the bar into a busy indicator without a percentage.
        m_progress->setRange(0, 0);
        m_progress->setMaximumWidth(60);
        actions->addWidget(m_progress);
        m_cancelSignIn
            = accountButton(QStringLiteral("Cancel sign-in"), actionRow, [&model] { model.cancelSignIn("gemini"); });
        actions->addWidget(m_cancelSignIn);
        // Made without a title: set() writes primaryTitle on each redraw, and redraw() calls set()
        // right after making a card.
        m_primary = accountButton({}, actionRow, [&model, kind] { model.connectProvider(kind); });
        actions->addWidget(m_primary);
        actions->addStretch(1);
        // Added after the stretch, so it stands at the far end of the row, apart from the primary
        // button.
        m_disconnect = SettingsForm::destructiveButton(QStringLiteral("Disconnect\u2026"), actionRow);
        // The card disconnects nothing itself. It raises the pane's signal with its kind, and
        // whoever listens decides what follows.
        connect(m_disconnect, &QPushButton::clicked, &pane,
            [&pane, kind] { emit pane.disconnectAsked(ModelKind { kind }); });
        actions->addWidget(m_disconnect);
        rows->addRow(actionRow);

        m_message = SettingsForm::footnote({}, this);
        rows->addRow(m_message);
        m_openSettings = new QCommandLinkButton(QStringLiteral("Open Models settings"), this);
        connect(m_openSettings, &QCommandLinkButton::clicked, this, [&model] { model.setSettingsSection("models"); });
        rows->addRow(m_openSettings);
    }

    const std::string& kind() const { return m_kind; }
    // What decides the rows made: the same kind shows the same, except after a change of its values' labels.
    static std::string shape(const AccountCard& card)
    {
        // For kind "claude" with no caveat, the status line switches and one value labelled
        // "Account", this gives "claude||status|Account". The header and the values' texts stay
        // out of it, because set() can change those in place.
        std::string result = card.kind;
        result += card.caveat ? "|caveat" : "|";
        result += card.statusLineToggle ? "|status" : "|";
        for (const auto& [label, value] : card.values)
            result += "|" + label;
        return result;
    }
    // A match also means as many values in the same order, which set() relies on when it indexes
    // card.values.
    bool fits(const AccountCard& card) const { return shape(card) == m_shape; }

    // Call it just with a card that fits(): the rows themselves are fixed by now. It sets every
    // state anew, whatever the last redraw left, so it can be repeated freely.
    void set(const AccountCard& card, AppModel& model)
    {
        setTitle(QString::fromStdString(card.header));
        // The two switches are made together, so this one test covers m_live as well.
        if (m_statusLine) {
            // Asked of ClaudeStatusLine itself, not of the model's state. If a click did not lead
            // to an installation, the next redraw clears the tick again.
            const bool installed = ClaudeStatusLine::isInstalled();
            if (m_statusLine->isChecked() != installed)
                m_statusLine->setChecked(installed);
            if (m_live->isChecked() != model.claudeLiveCheck())
                m_live->setChecked(model.claudeLiveCheck());
        }
        for (std::size_t i = 0; i < m_values.size(); ++i)
            setText(*m_values[i], QString::fromStdString(card.values[i].second));

        using Buttons = AccountCard::Buttons;
        // Hiding the row takes its spacing with it; the lines below then choose among the buttons
        // inside. With openAndCancel, for example, "Open sign-in page" and "Cancel" show, while
        // the sign-in and sign-out buttons are hidden.
        m_rows->setRowVisible(m_session, card.sessionButtons != Buttons::none);
        m_signOut->setVisible(card.sessionButtons == Buttons::signOut);
        m_openPage->setVisible(card.sessionButtons == Buttons::openAndCancel);
        m_cancel->setVisible(card.sessionButtons == Buttons::openAndCancel);
        m_signIn->setVisible(card.sessionButtons == Buttons::signIn);
        // sessionSignInEnabled counts for the main account alone; the button of any other kind
        // stays enabled.
        m_signIn->setEnabled(m_kind != "claude" || card.sessionSignInEnabled);

        m_rows->setRowVisible(m_lastReading, card.lastReading.has_value());
        if (card.lastReading)
            setText(*m_lastReading, QString::fromStdString(ModelTimeFormat {}.abbreviatedDateTime(*card.lastReading)));

        // The bar and the primary button take turns. A busy card with cancelSignIn set shows the
        // bar and "Cancel sign-in"; once it is no longer busy, both go and the primary button
        // returns. "Disconnect…" follows its own flag throughout.
        m_progress->setVisible(card.busy);
        m_cancelSignIn->setVisible(card.busy && card.cancelSignIn);
        m_primary->setVisible(!card.busy);
        setText(*m_primary, QString::fromStdString(card.primaryTitle));
        m_primary->setEnabled(card.primaryEnabled);
        m_disconnect->setVisible(card.disconnect);

        m_rows->setRowVisible(m_message, card.message.has_value());
        // Emptied when there is no message, so the hidden label does not keep an old one.
        setText(*m_message, QString::fromStdString(card.message.value_or("")));
        m_rows->setRowVisible(m_openSettings, card.openModelsSettings);
    }

private:
    std::string m_kind;
    // Taken at construction and never updated: a card of another shape gets a new widget instead.
    std::string m_shape;
    // The card's own layout, kept because hiding a whole row goes through the form.
    QFormLayout* m_rows;
    // Null, as is m_live, on a card without the status line switches.
    QCheckBox* m_statusLine = nullptr;
    QCheckBox* m_live = nullptr;
    // In the order of card.values at construction, one label for each.
    std::vector<QLabel*> m_values;
    QWidget* m_session;
    QPushButton* m_signOut;
    QPushButton* m_openPage;
    QPushButton* m_cancel;
    QPushButton* m_signIn;
    QLabel* m_lastReading;
    QProgressBar* m_progress;
    QPushButton* m_cancelSignIn;
    QPushButton* m_primary;
    QPushButton* m_disconnect;
    QLabel* m_message;
    QCommandLinkButton* m_openSettings;
};

AccountsPane::AccountsPane(const SettingsContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Later changes arrive through the event loop, so the first drawing has to be asked for
    // directly below.
    AccountsRedraw::follow(m_context.model, *this, [this] { redraw(); });
    redraw();
}

void AccountsPane::redraw()
{
    AppModel& model = m_context.model;
    // This replaces the content the present cards were drawn from, which is why a Card keeps
    // copies and no reference into it.
    m_content = AccountsContent::make({ .state = model.state(),
        .providerEnabled = [&model](const std::string& kind) { return model.isProviderEnabled(kind); },
        .ownSession = model.claudeOwnSession(),
        .claudeLoginURLKnown = model.claudeLoginURL().has_value() });
    std::vector<Card*> cards;
    for (const AccountCard& each : m_content.cards) {
        const auto kept = std::ranges::find_if(m_cards, [&](Card* card) { return card->kind() == each.kind; });
        // A widget of the right kind but the wrong shape is passed over here and stays in m_cards,
        // to be deleted by placeCards(). A new one is already a child of the pane, but is in no
        // layout until then.
        Card* card = kept != m_cards.end() && (*kept)->fits(each) ? *kept : new Card(*this, each);
        card->set(each, model);
        cards.push_back(card);
    }
    // Compares pointers in order. Equal lists mean the same widgets in the same places, so an
    // ordinary refresh leaves layout and focus untouched.
    if (cards != m_cards)
        placeCards(cards);
    fillOthers();
}

void AccountsPane::placeCards(const std::vector<Card*>& cards)
{
    // m_cards still holds the previous list here. Deleting a widget also takes it out of the
    // layout and the pane.
    for (Card* card : m_cards)
        if (std::ranges::find(cards, card) == cards.end())
            delete card;
    // Taking the kept cards out first makes the insertion index exact. If just the other accounts'
    // section is left at 0, inserting two cards at 0 and 1 moves it to 2, so it stays last.
    for (Card* card : cards)
        m_layout->removeWidget(card);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        m_layout->insertWidget(int(i), cards[i]);
        // A child added to a parent that is already visible starts out hidden. Before the pane is
        // first shown this is not needed, as showing the pane shows its children.
        if (isVisible())
            cards[i]->show();
    }
    // Read in their order too, ahead of the other accounts' section under them.
    ReadingOrder::placeAfter({ cards.begin(), cards.end() }, nullptr);
    m_cards = cards;
}

void AccountsPane::fillOthers()
{
    // Returns when the same accounts are listed and the section exists exactly if there are any.
    // With an empty list and no section, both sides of the second test are false, so nothing is
    // done.
    if (m_content.others == m_othersShown && (m_others != nullptr) == !m_content.others.empty())
        return;
    // The section is made again: the focused "Connect" button is focused again in the new one.
    std::optional<std::string> focused;
    // Has to be read before the delete below, which destroys the focused button. The account's id
    // is kept because it still means something in the new section.
    if (m_others && m_others->isAncestorOf(focusWidget()))
        focused = focusWidget()->property("accountId").toString().toStdString();
    delete m_others;
    // Cleared at once, since an empty list returns early and the next call tests this pointer.
    m_others = nullptr;
    m_othersShown = m_content.others;
    if (m_content.others.empty())
        return;
    m_others = others();
    m_layout->addWidget(m_others);
    if (isVisible())
        m_others->show();
    // If the account is no longer listed, no button matches and the focus is not moved.
    if (focused)
        for (auto* button : m_others->findChildren<QPushButton*>())
            if (button->property("accountId").toString().toStdString() == *focused)
                button->setFocus();
}

QGroupBox* AccountsPane::others()
{
    AppModel& model = m_context.model;
    QGroupBox* box = SettingsForm::section(QStringLiteral("Other Claude accounts on this computer"), this);
    QFormLayout* rows = SettingsForm::rows(box);
    for (const OtherAccountRow& other : m_content.others) {
        // Made ahead of its e-mail and button, to be read ahead of them.
        QLabel* title = SettingsForm::text(QString::fromStdString(other.title), box);
        auto* value = new QHBoxLayout;
        if (other.email)
            value->addWidget(SettingsForm::footnote(QString::fromStdString(*other.email), box));
        const std::string id = other.id;
        // Looks the account up again at the click, because the model's list may have changed since
        // the row was drawn; an account that has gone does nothing. Returning with the call also
        // ends the loop, so the list is not walked further after the model has acted.
        QPushButton* connectButton = accountButton(QStringLiteral("Connect"), box, [&model, id] {
            for (const ClaudeAccount& account : model.state().claudeAccountsFound)
                if (account.id == id)
                    return model.connectClaudeAccount(account);
        });
        // The mark by which fillOthers() finds this button again after a rebuild.
        connectButton->setProperty("accountId", QString::fromStdString(id));
        connectButton->setEnabled(other.connectEnabled);
        value->addWidget(connectButton);
        rows->addRow(title, value);
    }
    rows->addRow(SettingsForm::footnote(QStringLiteral("Claude Code accounts kept in their own folders. Connect one "
                                                       "to show its limits alongside your main account."),
        box));
    return box;
}

} // namespace tallyvane
