/*
 * Shows upcoming resets as a list of rows and keeps that list current without rebuilding it each
 * time. Both section and refresh derive the events from the page context and end in fillList,
 * which first makes the number of rows match and then writes each event into its row. Rows are
 * found again by object name, so the names set here are part of how the code works. Refresh
 * expects a section that contains the list made by build.
 */
#include "Tallyvane/Models/Page/ModelComingUp.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Models/Page/ComingUpTexts.h"
#include "Tallyvane/Models/Page/ProviderDot.h"

namespace tallyvane::ModelComingUp {

namespace {

// One reset: the dot in the provider's colour, what resets and its figures, the time and countdown.
class EventRow : public QWidget {
public:
    // Creates the row with empty labels and a placeholder dot colour; the texts and the provider's
    // colour arrive through set, which can run any number of times on the same row.
    explicit EventRow(QWidget* parent)
        : QWidget(parent)
    {
        // fillList counts and finds rows by this name, so a changed name must change there too.
        setObjectName(QStringLiteral("comingUpRow"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->setSpacing(10);
        // 5 points down, level with the title's first line.
        m_dot = new ProviderDot(MeterChartStyle::providerColor({}), 5, this);
        layout->addWidget(m_dot, 0, Qt::AlignTop);

        auto* what = new QWidget(this);
        auto* whatLayout = new QVBoxLayout(what);
        whatLayout->setContentsMargins(0, 0, 0, 0);
        whatLayout->setSpacing(2);
        // A title or detail wider than the column (the side column of a narrow window) goes on
        // further lines rather than being cut under the time.
        m_title = TextStyles::styledLabel({}, TextStyle::body, Tone::primary, what, QFont::DemiBold);
        m_title->setWordWrap(true);
        whatLayout->addWidget(m_title);
        m_detail = TextStyles::styledLabel({}, TextStyle::caption, Tone::secondary, what);
        m_detail->setWordWrap(true);
        whatLayout->addWidget(m_detail);
        // Stretch 1 gives this middle column all spare width, while the dot and the time column
        // keep their own.
        layout->addWidget(what, 1);

        auto* when = new QWidget(this);
        auto* whenLayout = new QVBoxLayout(when);
        whenLayout->setContentsMargins(0, 0, 0, 0);
        whenLayout->setSpacing(2);
        m_time = TextStyles::styledLabel({}, TextStyle::body, Tone::primary, when);
        m_time->setAlignment(Qt::AlignRight);
        whenLayout->addWidget(m_time);
        m_countdown = TextStyles::styledLabel({}, TextStyle::caption, Tone::secondary, when);
        m_countdown->setAlignment(Qt::AlignRight);
        whenLayout->addWidget(m_countdown);
        layout->addSpacing(8);
        layout->addWidget(when, 0, Qt::AlignTop);
    }

    void set(const ModelResetEvent& event, Date now, const ModelTimeFormat& format)
    {
        m_dot->setColor(MeterChartStyle::providerColor(event.kind.rawValue));
        setText(*m_title, event.title);
        setText(*m_detail, event.detail);
        // The same moment serves as now and as today, so "Today" means the calendar day of the
        // time the countdown is measured from.
        setText(*m_time, ComingUpTexts::resetTime(event.time, now, now, format));
        setText(*m_countdown, ComingUpTexts::countdown(event.time, now));
    }

private:
    static void setText(QLabel& label, const std::string& text)
    {
        const QString shown = QString::fromStdString(text);
        // A refresh that brings the same text leaves the label untouched.
        if (label.text() != shown)
            label.setText(shown);
    }

    ProviderDot* m_dot;
    QLabel* m_title;
    QLabel* m_detail;
    QLabel* m_time;
    QLabel* m_countdown;
};

// Sets the list's rows to the events; rows are made or dropped only when their number changes.
void fillList(QWidget& list, const std::vector<ModelResetEvent>& events, Date now, const ModelTimeFormat& format)
{
    // The cast is unchecked: the list must carry the vertical layout that build gives it.
    auto* layout = static_cast<QVBoxLayout*>(list.layout());
    // The rows are found by name: without a meta-object of its own an EventRow is no cast target.
    const auto rows = list.findChildren<QWidget*>(QStringLiteral("comingUpRow"), Qt::FindDirectChildrenOnly);
    const bool none = list.findChild<QLabel*>(QStringLiteral("comingUpNone"), Qt::FindDirectChildrenOnly);
    // Besides a changed count, this catches a notice that is missing or outdated. A new list with
    // no events has 0 rows as wanted, but no notice yet, so empty() is true while none is false
    // and the notice gets made.
    if (std::size_t(rows.size()) != events.size() || events.empty() != none) {
        // takeAt hands over the layout item but not its widget, which stays a child of the list,
        // so both are deleted. Deleting at once, not later, keeps old rows out of the search by
        // name below.
        while (auto* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (events.empty()) {
            auto* empty = TextStyles::styledLabel("No upcoming resets", TextStyle::body, Tone::secondary, &list);
            empty->setObjectName(QStringLiteral("comingUpNone"));
            layout->addWidget(empty);
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            layout->addWidget(new EventRow(&list));
            // Dividers stand only between rows: three events get two.
            if (i + 1 < events.size())
                layout->addWidget(listDivider(QStringLiteral("comingUpDivider"), &list));
        }
        // Children added to a visible parent start hidden. In a list not yet on screen they appear
        // together with it, so nothing is shown early.
        if (list.isVisible())
            for (auto* child : list.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                child->show();
    }
    // Searched again because the pointers in rows dangle after a rebuild. Children are listed in
    // the order they were created, so the row at index i belongs to event i.
    const auto shown = list.findChildren<QWidget*>(QStringLiteral("comingUpRow"), Qt::FindDirectChildrenOnly);
    // The static cast holds because EventRow is the only class here that gives its widgets this
    // name.
    for (std::size_t i = 0; i < events.size(); ++i)
        static_cast<EventRow*>(shown[qsizetype(i)])->set(events[i], now, format);
}

} // namespace

// Returns the list without a parent, so the caller has to place it under one or delete it.
QWidget* build(const std::vector<ModelResetEvent>& events, Date now, const ModelTimeFormat& format)
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("comingUpList"));
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fillList(*list, events, now, format);
    return list;
}

namespace {

// The first provider's time is preferred, with the context's own as the fallback when there are no
// providers. Section and refresh share this choice, so a refresh measures its countdowns the same
// way as the first build.
Date listNow(const ModelPageContext& context)
{
    return context.all.empty() ? context.now : context.all.front().now;
}

} // namespace

QWidget* section(const ModelPageContext& context, std::optional<QString> subtitle)
{
    const Date now = listNow(context);
    return new InsightSection(QStringLiteral("Coming up"), std::move(subtitle), std::nullopt,
        build(resetEvents(context.all), now, context.format));
}

// Changes the rows only; the section's title and subtitle stay. A widget without the named list
// inside is left as it is.
void refresh(QWidget& section, const ModelPageContext& context)
{
    if (auto* list = section.findChild<QWidget*>(QStringLiteral("comingUpList")))
        fillList(*list, resetEvents(context.all), listNow(context), context.format);
}

} // namespace tallyvane::ModelComingUp
