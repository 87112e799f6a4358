/*
 * Matches a column of keyed widgets to the sections wanted now and keeps the widgets that still
 * fit. A pass calls place for each section from top to bottom, then finish; m_placed divides the
 * slots settled in this pass from those left by the last one. Slots and layout items share their
 * indexes, so both must change together.
 */
#include "Tallyvane/Models/Page/SectionColumn.h"

#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tallyvane {

SectionColumn::SectionColumn(int spacing, bool stretch, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    if (stretch)
        m_layout->addStretch(1);
}

void SectionColumn::drop(std::size_t index)
{
    QWidget* widget = m_slots[index].widget;
    m_layout->removeWidget(widget);
    delete widget;
    m_slots.erase(m_slots.begin() + std::ptrdiff_t(index));
}

void SectionColumn::place(const std::string& key, const Section& section)
{
    // Only slots not yet settled are searched. With A, B, C in the column, placing C first deletes
    // A and B, and a later place of A builds it anew.
    const auto found = std::find_if(
        m_slots.begin() + std::ptrdiff_t(m_placed), m_slots.end(), [&](const Slot& slot) { return slot.key == key; });
    if (found != m_slots.end()) {
        // Sections between the last placed one and this one are no longer shown.
        const auto skipped = std::size_t(found - m_slots.begin()) - m_placed;
        for (std::size_t i = 0; i < skipped; ++i)
            drop(m_placed);
        Slot& slot = m_slots[m_placed];
        // Without a signature, a section is built again at each pass, even under a known key.
        if (section.signature && slot.signature == section.signature) {
            if (section.refresh)
                section.refresh(*slot.widget);
            ++m_placed;
            return;
        }
        drop(m_placed);
    }
    QWidget* widget = section.build();
    m_layout->insertWidget(int(m_placed), widget);
    // A widget added to a shown column would only be shown by a queued call; it shows at once.
    if (isVisible())
        widget->show();
    m_slots.insert(m_slots.begin() + std::ptrdiff_t(m_placed), { key, section.signature, widget });
    ++m_placed;
    ++m_built;
}

void SectionColumn::finish()
{
    while (m_slots.size() > m_placed)
        drop(m_placed);
    m_placed = 0;
    m_lastBuilt = std::exchange(m_built, 0);
}

} // namespace tallyvane
