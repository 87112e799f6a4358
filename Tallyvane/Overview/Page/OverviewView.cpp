/*
 * Shows the briefing as a column of cards and keeps it current while the page is visible. The
 * timers, the show event and fresh probe results lead to readBriefing(), which compares
 * structure() with m_built and either hands the briefing to the cards in m_cards or replaces
 * m_sections whole. Layout changes are written to the defaults store and read back from there for
 * the rebuild. Edit mode rests on two flags: m_editing is the mode asked for, while m_framed says
 * that the edit frames exist and stays set until the outgoing spring has ended.
 */
#include "Tallyvane/Overview/Page/OverviewView.h"

#include <algorithm>
#include <cmath>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/SpringCurve.h"
#include "Tallyvane/Overview/Page/AttentionCard.h"
#include "Tallyvane/Overview/Page/ComingUpCard.h"
#include "Tallyvane/Overview/Page/MeterPanel.h"
#include "Tallyvane/Overview/Page/OverviewEditFrame.h"
#include "Tallyvane/Overview/Page/OverviewSectionTexts.h"

namespace tallyvane {

namespace {

QWidget* placeholder(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setMinimumHeight(200);
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    auto* bar = new QProgressBar(box);
    // A range of 0 to 0 turns the bar into a busy indicator, as there is no share of progress to
    // show.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(240);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    auto* label = TextStyles::plainLabel(QStringLiteral("Reading your meters\u2026"), box);
    TextStyles::apply(*label, TextStyle::body, Tone::secondary);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

QWidget* editBar(const std::function<void()>& reset, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* mark = new QLabel(bar);
    Symbols::showTinted(*mark, "info.circle", QSizeF(16, 16), [] { return TextStyles::color(Tone::secondary); });
    row->addWidget(mark);
    auto* text = TextStyles::plainLabel(
        QStringLiteral("Reorder sections with the arrows, or hide the ones you don't need."), bar);
    TextStyles::apply(*text, TextStyle::callout, Tone::secondary);
    row->addWidget(text);
    row->addStretch(1);
    auto* button = new QPushButton(QStringLiteral("Reset Layout"), bar);
    // The reset rebuilds the page, this bar included: run it after the click returns.
    QObject::connect(button, &QPushButton::clicked, bar,
        [bar, reset] { QMetaObject::invokeMethod(bar, reset, Qt::QueuedConnection); });
    row->addWidget(button);
    return bar;
}

} // namespace

OverviewView::OverviewView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    // Owned, so that a stall report names the page that ran them.
    m_tick.setParent(this);
    m_settle.setParent(this);
    m_tick.setInterval(kTickMilliseconds);
    m_settle.setInterval(kSettleMilliseconds);
    // Fires once per start; showEvent() starts it anew at each appearance.
    m_settle.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &OverviewView::refresh);
    connect(&m_settle, &QTimer::timeout, this, &OverviewView::readBriefing);

    // The spring runs on the animation's clock: its progress is the time since the flip, and it
    // pulls the presence from where it stood then to where the flip sends it.
    const SpringCurve spring(kEditSpringResponse, kEditSpringDamping);
    m_editAnimation = new QVariantAnimation(this);
    m_editAnimation->setStartValue(0.0);
    m_editAnimation->setEndValue(1.0);
    // Rounded up so that the run does not end before the spring has settled: 0.4321 s becomes 433
    // ms.
    m_editAnimation->setDuration(static_cast<int>(std::ceil(spring.settleSeconds() * 1000)));
    connect(m_editAnimation, &QVariantAnimation::valueChanged, this, [this, spring](const QVariant& value) {
        // The value runs evenly from 0 to 1, so it gives back the elapsed time: 0.5 of a 400 ms
        // run is 0.2 s.
        const double seconds = value.toDouble() * m_editAnimation->duration() / 1000.0;
        // Blends between the two ends: from 0.4 to 0 with the spring at 0.5, the presence is 0.2.
        applyEditPresence(m_editFrom + (m_editTo - m_editFrom) * spring.at(seconds));
    });
    connect(m_editAnimation, &QVariantAnimation::finished, this, &OverviewView::editAnimationEnded);

    m_column = new QVBoxLayout(this);
    m_column->setSpacing(16);
    // This stretch stays last. rebuildSections() inserts the sections at index 0, above it, so
    // spare height gathers below them.
    m_column->addStretch(1);
    // No briefing has been read yet, so this first build shows the placeholder.
    rebuildSections();
}

MeterPageActions OverviewView::actions()
{
    MeterPageActions actions;
    // The label is fixed when this is called, but the click flips whatever mode holds by then.
    // setEditing() emits actionsChanged() so that the label can be fetched again. The QPointer
    // makes a click after the page's end do nothing.
    actions.primary
        = MeterPageActions::Primary { m_editing ? "Done" : "Edit Overview", [view = QPointer<OverviewView>(this)] {
                                         if (view)
                                             view->setEditing(!view->m_editing);
                                     } };
    return actions;
}

void OverviewView::refresh()
{
    readBriefing();
    // The briefing is read either way; a tick that comes while an earlier probe wait is still
    // running does not start a second one.
    if (!m_services.probes || m_probeTask.running())
        return;
    m_probeTask.start([this](std::stop_token stop) { return awaitProbes(LoopGuard<OverviewView>(stop, this)); });
}

// Static, with the page reached only through the guard, because the page can go away during the
// wait. The pointer taken before co_await must not be used after it without asking the guard
// again.
QCoro::Task<> OverviewView::awaitProbes(LoopGuard<OverviewView> guard)
{
    OverviewView* view = guard.live();
    if (!view)
        co_return;
    // Kept in the coroutine's own frame: the services belong to the page, and the probes may also
    // end during the wait.
    QPointer<OverviewProbes> probes = view->m_services.probes;
    if (!probes)
        co_return;
    const bool fresh = co_await probes->refresh();
    view = guard.live();
    // Without new results the briefing read at the start of refresh() stands.
    if (!view || !fresh || !probes)
        co_return;
    view->readBriefing();
}

void OverviewView::readBriefing()
{
    // Handed over before the briefing is asked for; the other way round, new results would wait
    // for the next read.
    if (OverviewProbes* probes = m_services.probes)
        m_services.keeper.setProbeResults(probes->providers(), probes->path());
    m_brief = m_services.keeper.briefing();
    // The structure holds whether there is a briefing, not what it says. The first one turns
    // briefed from false to true and so replaces the placeholder; later ones with the same layout
    // only update the cards.
    if (structure() == m_built)
        updateCards();
    else
        rebuildSections();
}

std::string OverviewView::layoutData() const
{
    return m_services.defaults.data(OverviewLayout::kDefaultsKey).value_or(std::string());
}

OverviewLayout OverviewView::layout() const
{
    return OverviewLayout::read(layoutData());
}

void OverviewView::storeLayout(const OverviewLayout& layout)
{
    m_services.defaults.set(
        std::string(OverviewLayout::kDefaultsKey), DefaultsValue { DefaultsData { layout.write() } });
    // Rebuilds from the briefing already held; a layout change does not read a new one.
    rebuildSections();
}

void OverviewView::move(OverviewCard card, int step)
{
    auto current = layout();
    current.move(card, step);
    storeLayout(current);
}

void OverviewView::toggleHidden(OverviewCard card)
{
    auto current = layout();
    current.toggleHidden(card);
    storeLayout(current);
}

void OverviewView::resetLayout()
{
    m_services.defaults.remove(std::string(OverviewLayout::kDefaultsKey));
    rebuildSections();
}

void OverviewView::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    // Coming in from rest, the outlines, controls and edit bar are built unseen and spring in;
    // going out they spring away and the sections are built without them at the end. A flip while
    // the spring runs turns it back from where it stands.
    m_editAnimation->stop();
    // Only coming in from rest. A flip back while edit mode is going out finds the frames still
    // there and keeps their presence. The flag and the presence are set ahead of the rebuild
    // because the new frames and bar are built from them.
    if (editing && !m_framed) {
        m_framed = true;
        m_editPresence = 0;
        rebuildSections();
    }
    // Both ends are set before start(), since each value is worked out from them. Turned back at
    // 0.6, the run goes from 0.6 to 0. Stopping a run midway does not raise finished(), so
    // editAnimationEnded() is not called for the abandoned one.
    m_editFrom = m_editPresence;
    m_editTo = editing ? 1 : 0;
    // Searched for after the possible rebuild, so that frames just built are aimed too.
    for (auto* frame : m_sections->findChildren<OverviewEditFrame*>())
        frame->aim(editing);
    m_editAnimation->start();
    emit actionsChanged();
}

void OverviewView::editAnimationEnded()
{
    // Lands exactly on 0 or 1, which the spring's last value need not do.
    applyEditPresence(m_editTo);
    if (m_editing)
        return;
    // Cleared before the rebuild, which reads it to decide whether to build frames.
    m_framed = false;
    rebuildSections();
}

void OverviewView::applyEditPresence(double presence)
{
    // Stored ahead of the check because frames and bar built later start from it.
    m_editPresence = presence;
    if (!m_framed)
        return;
    for (auto* frame : m_sections->findChildren<OverviewEditFrame*>())
        frame->setPresence(presence);
    // The spring is damped below 1 and can pass its target, say to 1.02 or -0.02. The frames get
    // that raw value, while the bar's fade is held within 0 to 1.
    if (m_editBar)
        OverviewEditFrame::fade(*m_editBar, std::clamp(presence, 0.0, 1.0));
}

void OverviewView::act(const OverviewBriefing::Attention::Action& action)
{
    using Kind = OverviewBriefing::Attention::Action::Kind;
    switch (action.kind) {
    case Kind::open:
        if (m_services.select)
            m_services.select(action.target);
        return;
    case Kind::link:
        if (m_services.openLink)
            m_services.openLink(action.target);
        return;
    case Kind::quit:
        break;
    }
    // The target is the process group; the question names the application as the cards do.
    const auto& group = action.target;
    // Without a way to ask, nothing is quit: both callbacks have to be set.
    if (!m_services.confirm || !m_services.quitApplication)
        return;
    const auto name = m_services.appName ? m_services.appName(group) : group;
    const bool go = m_services.confirm(OverviewSectionTexts::quitTitle(name), OverviewSectionTexts::quitMessage(),
        OverviewSectionTexts::quitButton(name));
    // The quit goes to the group; the shown name serves only the question.
    if (go)
        m_services.quitApplication(group);
}

void OverviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // With both timers started afresh here, a page that stays shown reads its briefing at 0, 12,
    // 30 and 60 s, then every 30 s.
    refresh();
    m_settle.start();
    m_tick.start();
}

void OverviewView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Stopping the timers does not end a probe wait under way, which may still read the briefing
    // once while the page is hidden.
    m_tick.stop();
    m_settle.stop();
}

void OverviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_width = width();
    // Compares the column count alone: dragging the window's edge sends many resize events, and
    // structure() would read the stored layout for each.
    if (overviewColumns(m_width) != m_columns)
        rebuildSections();
}

MeterCardContent OverviewView::meterPanel(
    OverviewCard card, const OverviewBriefing& brief, const MeterCardContext& context)
{
    switch (card) {
    case OverviewCard::models:
        return MeterCards::modelsPanel(brief, context);
    case OverviewCard::network:
        return MeterCards::networkPanel(brief, context);
    case OverviewCard::system:
        return MeterCards::systemPanel(brief, context);
    // Attention and coming-up would land here too, so callers handle those two cards before
    // calling.
    default:
        return MeterCards::weatherPanel(brief, context);
    }
}

OverviewView::Structure OverviewView::structure() const
{
    // With only the placeholder on show, the sections stay empty here, so a changed layout does
    // not count as a difference.
    if (!m_brief)
        return {
            .briefed = false, .editing = m_framed, .columns = overviewColumns(m_width), .sections = {}, .hidden = {}
        };
    const auto current = layout();
    // The hidden set matters only to the edit frames. Without them it is left empty, so that it
    // cannot cause a rebuild by itself.
    return { .briefed = true,
        .editing = m_framed,
        .columns = overviewColumns(m_width),
        .sections = current.sections(m_framed),
        .hidden = m_framed ? current.hidden : std::set<OverviewCard> {} };
}

void OverviewView::updateCards()
{
    const auto context = m_services.cardContext ? m_services.cardContext() : MeterCardContext {};
    // While there is no briefing the placeholder is up and m_cards is empty, so the loop body does
    // not reach *m_brief.
    for (const auto& [card, widget] : m_cards) {
        if (!widget)
            continue;
        // The casts rely on sectionWidget() having chosen the widget's type by the same card; a
        // new kind of card has to be added in both places.
        if (card == OverviewCard::attention)
            static_cast<AttentionCard*>(widget.data())->setBrief(*m_brief, context.time);
        else if (card == OverviewCard::comingUp)
            static_cast<ComingUpCard*>(widget.data())->setBrief(*m_brief);
        else
            static_cast<MeterPanel*>(widget.data())->setContent(meterPanel(card, *m_brief, context));
    }
}

void OverviewView::rebuildSections()
{
    // Recorded as the sections are built, so that the next readBriefing() compares against what is
    // on show.
    m_built = structure();
    m_columns = m_built.columns;
    m_cards.clear();
    // Every handler that leads here from inside the sections runs queued, so they can go at once.
    delete m_sections;
    m_sections = new QWidget(this);
    auto* stack = new QVBoxLayout(m_sections);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    if (!m_brief) {
        stack->addWidget(placeholder(m_sections));
    } else {
        if (m_framed) {
            m_editBar = editBar([this] { resetLayout(); }, m_sections);
            OverviewEditFrame::fade(*m_editBar, std::clamp(m_editPresence, 0.0, 1.0));
            stack->addWidget(m_editBar);
        }
        const auto context = m_services.cardContext ? m_services.cardContext() : MeterCardContext {};
        // A section either names one card, which takes the full width, or carries the meters that
        // share a grid.
        for (const auto& section : layout().sections(m_framed)) {
            if (section.card)
                stack->addWidget(sectionWidget(*section.card, context));
            else
                stack->addWidget(meterGrid(section.meters, context));
        }
    }
    m_column->insertWidget(0, m_sections);
    // A layout shows a widget added to a shown page only a turn later; laid out before that, the
    // page would be empty for a moment and its scroll area would go back to the top.
    if (isVisible())
        m_sections->show();
}

QWidget* OverviewView::sectionWidget(OverviewCard card, const MeterCardContext& context)
{
    QWidget* widget = nullptr;
    if (card == OverviewCard::attention)
        widget = new AttentionCard(*m_brief, context.time, [this](const OverviewBriefing::Attention::Action& action) {
            // The action may replace this page's sections; run it after the click returns.
            QMetaObject::invokeMethod(
                this, [this, action] { act(action); }, Qt::QueuedConnection);
        });
    else if (card == OverviewCard::comingUp)
        widget = new ComingUpCard(*m_brief);
    else {
        // The click handler takes its page key from this first content. updateCards() later
        // replaces the content but not the handler, so a card's meter has to stay the same.
        const auto content = meterPanel(card, *m_brief, context);
        widget = new MeterPanel(
            content,
            [this, page = MeterCards::pageKey(content.meter)] {
                if (m_services.select)
                    m_services.select(page);
            },
            m_services.icons);
    }
    // Keeps the card itself rather than its frame, so that updateCards() reaches it with or
    // without edit mode.
    m_cards.emplace_back(card, widget);
    return wrapped(widget, card);
}

QWidget* OverviewView::wrapped(QWidget* card, OverviewCard which)
{
    if (!m_framed) {
        card->setParent(m_sections);
        return card;
    }
    const OverviewEditFrame::Controls controls { [this](OverviewCard target, int step) { move(target, step); },
        [this](OverviewCard target) { toggleHidden(target); } };
    auto* frame = new OverviewEditFrame(card, which, layout().isHidden(which), controls, m_sections);
    // A frame built while the spring runs joins at the presence reached, and applyEditPresence()
    // moves it on from there.
    frame->setPresence(m_editPresence);
    // A rebuild can fall while edit mode is going out, for instance when the column count changes.
    // The new frame missed the aim() call in setEditing(), so it is made up for here.
    if (!m_editing)
        frame->aim(false);
    return frame;
}

QWidget* OverviewView::meterGrid(const std::vector<OverviewCard>& cards, const MeterCardContext& context)
{
    auto* grid = new QWidget(m_sections);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (int column = 0; column < m_columns; ++column)
        layout->setColumnStretch(column, 1);
    for (std::size_t index = 0; index < cards.size(); ++index) {
        // A card keeps its own height at the top of its cell; a taller neighbour sets the row's
        // height without stretching it. The holder's column gives the card the height its width
        // needs, which an aligned grid cell would not.
        auto* holder = new QWidget(grid);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QWidget* cell = sectionWidget(cards[index], context);
        // Moves the card or its frame out of m_sections, where wrapped() put it.
        cell->setParent(holder);
        column->addWidget(cell);
        column->addStretch(1);
        // Filled row by row. With two columns, index 3 lands in row 1, column 1; of three cards
        // the last lands in row 1, column 0, and the empty widget below takes column 1.
        layout->addWidget(holder, static_cast<int>(index) / m_columns, static_cast<int>(index) % m_columns);
    }
    // A lone card in the last row keeps one column's width.
    if (m_columns == 2 && cards.size() % 2 == 1)
        layout->addWidget(new QWidget(grid), static_cast<int>(cards.size()) / 2, 1);
    return grid;
}

} // namespace tallyvane
