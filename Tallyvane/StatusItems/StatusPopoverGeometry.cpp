/*
 * Records where a dropdown stands relative to its anchor and the screens, as JSON for developers.
 * record() has measure() take a snapshot of the live dropdown and desktop, then toJson() turns it
 * into raw rectangles and a few verdicts. toJson() works from the snapshot alone, so it needs no
 * open window.
 */
#include "Tallyvane/StatusItems/StatusPopoverGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "MeterCore/AppFiles.h"
#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/StatusItems/StatusDropdown.h"

namespace tallyvane::StatusPopoverGeometry {

namespace {

// Writes width and height, not QRect's right and bottom, which lie one pixel inside the edge. A
// default QRect comes out all zero.
nlohmann::json rectangle(const QRect& rect)
{
    return { { "x", rect.x() }, { "y", rect.y() }, { "width", rect.width() }, { "height", rect.height() } };
}

// The screen of the anchor, else the first that meets it.
const ScreenArea* screenOf(const Measure& measure)
{
    // The centre settles an anchor that straddles two screens: one spanning x 1910 to 1929 has its
    // centre at 1919, so a screen covering 0 to 1919 wins.
    const QPoint centre = measure.anchor.rect.center();
    for (const auto& screen : measure.screens)
        if (screen.frame.contains(centre))
            return &screen;
    for (const auto& screen : measure.screens)
        if (screen.frame.intersects(measure.anchor.rect))
            return &screen;
    // Happens when the anchor lies off every screen; both screen verdicts are then false.
    return nullptr;
}

} // namespace

nlohmann::json toJson(const Measure& measure)
{
    auto screens = nlohmann::json::array();
    for (const auto& screen : measure.screens)
        screens.push_back({ { "frame", rectangle(screen.frame) }, { "visibleFrame", rectangle(screen.available) } });
    const auto* screen = screenOf(measure);
    // A hidden popup has an empty rectangle, which must not pass as well placed, so all three
    // verdicts require this.
    const bool shown = !measure.popover.isEmpty();
    // QRect's bottom is inclusive: an anchor at y 0 and 24 high ends at 23, so a popup top of 23
    // already counts as below. The frame check likewise accepts a popup starting at x -1 on a
    // screen starting at 0.
    return {
        { "phase", measure.phase },
        { "buttonFlipped", measure.button.has_value() },
        { "button", rectangle(measure.button.value_or(QRect())) },
        { "anchor", rectangle(measure.anchor.rect) },
        // A tray item has no window of its own: the anchor is its frame.
        { "anchorWindow", rectangle(measure.anchor.rect) },
        { "popover", rectangle(measure.popover) },
        { "contentWidth", measure.content.width() },
        { "contentHeight", measure.content.height() },
        { "screens", std::move(screens) },
        { "belowAnchor", shown && measure.popover.top() >= measure.anchor.rect.bottom() },
        { "fullyOnScreen", shown && screen && screen->frame.adjusted(-1, -1, 1, 1).contains(measure.popover) },
        { "insideAvailableArea", shown && screen && screen->available.contains(measure.popover) },
        { "panelEdge", std::string(DropdownPlacement::name(measure.anchor.edge)) },
        { "event", measure.event },
        { "scrollBar", rectangle(measure.scrollBar) },
    };
}

Measure measure(const StatusDropdown& dropdown, const Opening& opening)
{
    Measure measure { .phase = opening.phase,
        .button = opening.button,
        .anchor = dropdown.anchor(),
        .popover = dropdown.isVisible() ? dropdown.frameGeometry() : QRect(),
        .content = QSize(MenuDropdown::width, dropdown.contentHeight()),
        .scrollBar = dropdown.scrollBarGeometry(),
        .screens = {},
        .event = opening.event };
    // The available area leaves out what panels and docks reserve, hence the separate verdict for
    // it.
    for (const auto* screen : QGuiApplication::screens())
        measure.screens.push_back({ screen->geometry(), screen->availableGeometry() });
    return measure;
}

void record(const StatusDropdown& dropdown, const Opening& opening, const std::filesystem::path& folder)
{
    if (!dropdown.isVisible())
        return;
    try {
        // Inside the try because dump() throws on text that is not valid UTF-8.
        const auto text = toJson(measure(dropdown, opening)).dump(2);
        // An id of "cpu" in phase "shown" gives "cpu-shown.json", so each phase has its own file
        // but a later opening uses the same path.
        AppFiles::writeBytes(text, folder / (opening.id + "-" + opening.phase + ".json"));
    } catch (const std::exception&) {
        // A developer record: nothing to tell the user.
    }
}

} // namespace tallyvane::StatusPopoverGeometry
