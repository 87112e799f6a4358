/*
 * Keeps the page's card order and hidden set, converts them to and from JSON text, and derives the
 * sections to show. read() turns stored text into a layout that holds every card, move() and
 * toggleHidden() change it in memory, and write() gives the text to store; saving is left to the
 * caller. sections() computes the page structure afresh from the order and the hidden set on each
 * call.
 */
#include "Tallyvane/Overview/Page/OverviewLayout.h"

#include <algorithm>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tallyvane {

namespace OverviewCards {

// These texts are the stored format: changing one makes read() drop that name from layouts saved
// earlier. They are separate from the titles, so the network card is stored as "network" but shown
// as "Bandwidth".
std::string_view rawValue(OverviewCard card)
{
    switch (card) {
    case OverviewCard::attention:
        return "attention";
    case OverviewCard::models:
        return "models";
    case OverviewCard::network:
        return "network";
    case OverviewCard::system:
        return "system";
    case OverviewCard::weather:
        return "weather";
    case OverviewCard::comingUp:
        return "comingUp";
    }
    return "attention";
}

// Searches through rawValue() itself, so the two directions cannot disagree; the match is exact,
// including case.
std::optional<OverviewCard> fromRawValue(std::string_view text)
{
    for (const auto card : kAll)
        if (rawValue(card) == text)
            return card;
    return std::nullopt;
}

std::string_view title(OverviewCard card)
{
    switch (card) {
    case OverviewCard::attention:
        return "Needs attention";
    case OverviewCard::models:
        return "Models";
    case OverviewCard::network:
        return "Bandwidth";
    case OverviewCard::system:
        return "System";
    case OverviewCard::weather:
        return "Weather";
    case OverviewCard::comingUp:
        return "Coming up";
    }
    return "";
}

// Defined by exclusion, so a card added to the enum counts as a meter unless it is named here.
bool isMeter(OverviewCard card)
{
    return card != OverviewCard::attention && card != OverviewCard::comingUp;
}

} // namespace OverviewCards

namespace {

// The cards an array member names, in its order; a member that is not an array of texts names none.
std::vector<OverviewCard> layoutCards(const QJsonValue& member)
{
    std::vector<OverviewCard> cards;
    if (!member.isArray())
        return cards;
    const auto array = member.toArray();
    // One entry of another type voids the whole array, while an unknown name is merely skipped:
    // ["weather", 3] gives no cards, ["weather", "clock"] gives weather.
    for (const auto& entry : array)
        if (!entry.isString())
            return {};
    for (const auto& entry : array)
        if (const auto card = OverviewCards::fromRawValue(entry.toString().toStdString()))
            cards.push_back(*card);
    return cards;
}

QJsonArray layoutArray(const auto& cards)
{
    QJsonArray array;
    for (const auto card : cards)
        array.append(QString::fromUtf8(OverviewCards::rawValue(card)));
    return array;
}

} // namespace

OverviewLayout OverviewLayout::standard()
{
    return { std::vector(std::begin(OverviewCards::kAll), std::end(OverviewCards::kAll)), {} };
}

OverviewLayout OverviewLayout::read(std::string_view stored)
{
    const auto document = QJsonDocument::fromJson(QByteArray(stored.data(), static_cast<qsizetype>(stored.size())));
    if (!document.isObject())
        return standard();
    const auto object = document.object();
    OverviewLayout layout { .order = layoutCards(object.value("order")), .hidden = {} };
    // An order of ["weather"] becomes weather, attention, models, network, system, comingUp. An
    // unusable order member thus yields the declared order, with the hidden cards still honoured.
    for (const auto card : OverviewCards::kAll)
        if (std::ranges::find(layout.order, card) == layout.order.end())
            layout.order.push_back(card);
    for (const auto card : layoutCards(object.value("hidden")))
        layout.hidden.insert(card);
    return layout;
}

std::string OverviewLayout::write() const
{
    QJsonObject object;
    object.insert("order", layoutArray(order));
    object.insert("hidden", layoutArray(hidden));
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

void OverviewLayout::move(OverviewCard card, int step)
{
    const auto found = std::ranges::find(order, card);
    if (found == order.end())
        return;
    const auto from = static_cast<int>(found - order.begin());
    // Moving the first card earlier clamps to index 0 and swaps it with itself, which changes
    // nothing. The upper bound is valid because a found card means the order is not empty.
    const auto to = std::clamp(from + step, 0, static_cast<int>(order.size()) - 1);
    std::swap(order[static_cast<std::size_t>(from)], order[static_cast<std::size_t>(to)]);
}

void OverviewLayout::toggleHidden(OverviewCard card)
{
    // erase() returns how many entries it removed, so 0 means the card was visible and must now be
    // hidden.
    if (!hidden.erase(card))
        hidden.insert(card);
}

std::vector<OverviewLayout::Section> OverviewLayout::sections(bool editing) const
{
    std::vector<Section> sections;
    // An index rather than a reference, because push_back may move the sections; it stays right
    // since sections are only appended. The order models, attention, weather gives the grid with
    // models and weather, then attention.
    std::optional<std::size_t> grid;
    for (const auto card : order) {
        if (isHidden(card) && !editing)
            continue;
        if (!OverviewCards::isMeter(card)) {
            sections.push_back({ card, {} });
            continue;
        }
        if (!grid) {
            grid = sections.size();
            sections.push_back({ std::nullopt, {} });
        }
        sections[*grid].meters.push_back(card);
    }
    return sections;
}

int overviewColumns(double width)
{
    return width >= 860 ? 2 : 1;
}

} // namespace tallyvane
