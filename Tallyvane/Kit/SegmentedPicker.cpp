/*
 * Builds one checkable button per choice and gives it the choice's index in m_choices as its id in
 * an exclusive group. Clicks, the checked value and lookups all go through that index, so the
 * buttons and m_choices have to change together. An m_width of 0 means that no width was set, and
 * the row then ends with a stretch that takes up the spare room.
 */
#include "Tallyvane/Kit/SegmentedPicker.h"

#include <algorithm>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

SegmentedPicker::SegmentedPicker(const QString& accessibleLabel, const Choices& choices, QWidget* parent)
    : QWidget(parent)
    , m_choices(choices)
    , m_group(new QButtonGroup(this))
{
    setAccessibleName(accessibleLabel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group->setExclusive(true);
    addButtons();
    // idClicked comes from clicks and not from setChecked, so setCurrent does not emit picked.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { emit picked(m_choices[std::size_t(id)].first); });
}

void SegmentedPicker::addButtons()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        auto* button = new QPushButton(TextStyles::plainButtonText(QString::fromStdString(m_choices[i].second)), this);
        button->setCheckable(true);
        TextStyles::apply(*button, TextStyle::callout);
        m_group->addButton(button, int(i));
        row->addWidget(button);
    }
    if (m_width == 0)
        row->addStretch();
    narrowButtons();
    applyWidth();
}

void SegmentedPicker::setWidth(int points)
{
    // Tested before m_width changes: once a width is set the last item is a button, not the
    // stretch.
    if (m_width == 0)
        delete layout()->takeAt(layout()->count() - 1); // the stretch after the segments
    m_width = points;
    applyWidth();
}

void SegmentedPicker::applyWidth()
{
    if (m_width == 0)
        return;
    // Narrow buttons share the width down to their titles; others keep the style's least width.
    layout()->invalidate();
    const QSize least = m_narrowButtons ? layout()->minimumSize() : layout()->sizeHint();
    // A width of 200 for segments that need 240 gives 240.
    setFixedWidth(std::max(m_width, least.width()));
}

void SegmentedPicker::allowNarrowButtons()
{
    m_narrowButtons = true;
    narrowButtons();
    applyWidth();
}

void SegmentedPicker::narrowButtons()
{
    if (!m_narrowButtons)
        return;
    // The title and the margin a button keeps around it.
    constexpr int kMargin = 16;
    for (auto* button : m_group->buttons()) {
        // An explicit minimum takes precedence over the style's own: a title 40 wide allows a
        // button of 56.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + kMargin);
        button->setSizePolicy(QSizePolicy::Preferred, button->sizePolicy().verticalPolicy());
    }
}

void SegmentedPicker::setChoices(const Choices& choices)
{
    if (choices == m_choices)
        return;
    const auto buttons = m_group->buttons();
    // Deleting a button also takes it out of the group and the layout, which leaves the stretch,
    // if there is one, at index 0.
    for (auto* button : buttons)
        delete button;
    // A picker without a width ends its row with a stretch: it goes too, and addButtons adds a new one.
    if (m_width == 0)
        delete layout()->takeAt(0);
    m_choices = choices;
    addButtons();
}

void SegmentedPicker::setCurrent(const std::string& value)
{
    // An exclusive group does not let its checked button be unchecked, so a value without a choice
    // could not clear the row.
    m_group->setExclusive(false);
    for (std::size_t i = 0; i < m_choices.size(); ++i)
        m_group->button(int(i))->setChecked(m_choices[i].first == value);
    m_group->setExclusive(true);
}

std::string SegmentedPicker::current() const
{
    const int id = m_group->checkedId();
    // checkedId is -1 while no button is checked, as after setChoices.
    return id >= 0 ? m_choices[std::size_t(id)].first : std::string();
}

QAbstractButton* SegmentedPicker::button(const std::string& value) const
{
    for (std::size_t i = 0; i < m_choices.size(); ++i)
        if (m_choices[i].first == value)
            return m_group->button(int(i));
    return nullptr;
}

} // namespace tallyvane
