#include "Tallyvane/Weather/Widgets/HourStripAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <map>
#include <optional>
#include <utility>

#include "Tallyvane/Weather/Widgets/HourStripView.h"

namespace tallyvane::HourStripAccessible {

namespace {

using Part = HourStripView::Part;

class StripElement;

// An hour of the strip (`part` empty) or one of its parts. It holds no text of its own: it reads
// the strip's current cells, so an update never leaves it telling an old value.
class HourElement final : public QAccessibleInterface {
public:
    HourElement(HourStripView* strip, int cell, std::optional<Part> part)
        : m_strip(strip)
        , m_cell(cell)
        , m_part(part)
    {
    }

    bool isValid() const override { return m_strip && m_cell < m_strip->cellCount(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override { return m_part ? 0 : HourStripView::kParts; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (child(i)->rect().contains(x, y))
                return child(i);
        return nullptr;
    }
    void setText(QAccessible::Text, const QString&) override { }
    // An hour is a plain group, as the column of labels was; its icon is a graphic, the rest text.
    QAccessible::Role role() const override
    {
        if (!m_part)
            return QAccessible::Client;
        return *m_part == Part::condition ? QAccessible::Graphic : QAccessible::StaticText;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || !m_part || kind != QAccessible::Name)
            return {};
        return m_strip->partText(m_cell, *m_part);
    }
    // Where it is drawn, also while it is scrolled out of the strip's area.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_part ? m_strip->partRect(m_cell, *m_part) : m_strip->cellRect(m_cell);
        return { m_strip->mapToGlobal(local.topLeft()), local.size() };
    }
    // An hour scrolled out of the strip's area is there but off the screen, its parts with it.
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_strip->isVisible();
        state.offscreen = !state.invisible && !m_strip->showsCell(m_cell);
        return state;
    }

private:
    StripElement* strip() const;

    QPointer<HourStripView> m_strip;
    int m_cell;
    std::optional<Part> m_part;
};

// The strip: no child widgets, one element per hour.
class StripElement final : public QAccessibleWidget {
public:
    explicit StripElement(HourStripView* strip)
        : QAccessibleWidget(strip, QAccessible::Client)
    {
    }
    ~StripElement() override
    {
        for (const auto& [key, id] : m_elements)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return view()->cellCount(); }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? element(index, std::nullopt) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (element(i, std::nullopt) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = view()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (view()->cellRect(i).contains(local))
                return child(i);
        return nullptr;
    }

    // Made when first asked for, registered with Qt's accessibility cache and ended with this one.
    QAccessibleInterface* element(int cell, std::optional<Part> part) const
    {
        const std::pair key(cell, part ? int(*part) : -1);
        auto found = m_elements.find(key);
        if (found == m_elements.end())
            found
                = m_elements.emplace(key, QAccessible::registerAccessibleInterface(new HourElement(view(), cell, part)))
                      .first;
        return QAccessible::accessibleInterface(found->second);
    }

private:
    HourStripView* view() const { return static_cast<HourStripView*>(widget()); }

    mutable std::map<std::pair<int, int>, QAccessible::Id> m_elements;
};

StripElement* HourElement::strip() const
{
    return m_strip ? static_cast<StripElement*>(QAccessible::queryAccessibleInterface(m_strip.data())) : nullptr;
}

QAccessibleInterface* HourElement::parent() const
{
    auto* element = strip();
    if (!element || !m_part)
        return element;
    return element->element(m_cell, std::nullopt);
}

QAccessibleInterface* HourElement::child(int index) const
{
    auto* element = strip();
    if (!element || index < 0 || index >= childCount())
        return nullptr;
    return element->element(m_cell, Part(index));
}

} // namespace

void tellShown(HourStripView& strip, int cell, bool shown)
{
    auto* element = static_cast<StripElement*>(QAccessible::queryAccessibleInterface(&strip));
    for (int part = -1; part < HourStripView::kParts; ++part) {
        QAccessibleEvent event(element->element(cell, part < 0 ? std::nullopt : std::optional(Part(part))),
            shown ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&event);
    }
}

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            auto* strip = dynamic_cast<HourStripView*>(object);
            return strip ? new StripElement(strip) : nullptr;
        });
        return true;
    }();
    (void)installed;
}

} // namespace tallyvane::HourStripAccessible
