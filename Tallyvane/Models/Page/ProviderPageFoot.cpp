/*
 * Builds a disclosure button above a details view or, given the box of an earlier call, only
 * refreshes the view inside it. The open flag and the chosen segment live in the caller's State:
 * they are read while the box is built and written back by the signal handlers, which hold State
 * by reference, so it must outlive the box.
 */
#include "Tallyvane/Models/Page/ProviderPageFoot.h"

#include <QVBoxLayout>

#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Models/Plots/ModelReadingDetailsView.h"

namespace tallyvane::ProviderPageFoot {

QWidget* foot(
    const ModelInsights& insights, const ModelPageContext& context, const Sources& sources, State& state, QWidget* kept)
{
    if (kept) {
        // The result is used without a null check, so `kept` must be a box built below, which
        // holds the view.
        kept->findChild<ModelReadingDetailsView*>()->refresh();
        return kept;
    }
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* toggle = new DisclosureButton(QStringLiteral("Reading details and service status"), box);
    toggle->setTitles(toggle->text(), toggle->text(), true);
    toggle->setFont(TextStyles::font(TextStyle::callout));
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    auto* details
        = new ModelReadingDetailsView({ insights.kind, context.calendar, ClockText::localeHourCycle(), context.format },
            { sources.readings, sources.recorded, sources.journal }, box);
    details->showPage(state.detailsPage);
    QObject::connect(details->picker(), &SegmentedPicker::picked, details,
        [&state](const std::string& page) { state.detailsPage = page; });
    details->setVisible(state.detailsOpen);
    // Set before the handler is connected, so restoring the state does not run it.
    toggle->setExpanded(state.detailsOpen);
    QObject::connect(toggle, &DisclosureButton::expandedChanged, details, [details, &state](bool open) {
        state.detailsOpen = open;
        details->setVisible(open);
    });
    layout->addWidget(details);
    return box;
}

} // namespace tallyvane::ProviderPageFoot
